#include "platform/ui/Shell.h"

#include "platform/os/ProgramFolder.h"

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
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::cleanPath(qv::os::programPath(text))));
}

} // namespace qv::ui
