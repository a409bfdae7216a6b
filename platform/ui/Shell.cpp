#include "platform/ui/Shell.h"

#include "engine/Kelv.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace qv::ui {

bool openDocument(const QString &urlOrPath) {
    const QString text = urlOrPath.trimmed();
    if (text.isEmpty())
        return false;
    const QUrl url(text, QUrl::StrictMode);
    // A one-letter scheme is a drive letter of a Windows-style path, not an address.
    if (url.isValid() && url.scheme().size() > 1)
        return QDesktopServices::openUrl(url);
    QString path = QDir::fromNativeSeparators(QString(text).replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (QDir::isRelativePath(path))
        path = TKelv::ProgramFolder() + path;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::cleanPath(path)));
}

} // namespace qv::ui
