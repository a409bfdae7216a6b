#include "platform/flash/HostPage.h"

#include "platform/flash/RuffleRuntime.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace qv::flash {

namespace {

// The page's scripts are resources of the program (host-fetch.js, host-page.js): read them once.
QString script(const QString &name) {
    static QHash<QString, QString> cache;
    const auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return it.value();
    QFile file(QStringLiteral(":/flash/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qWarning("flash: the host page's script %s is not in the resources", qPrintable(name));
    const QString text = QString::fromUtf8(file.readAll());
    cache.insert(name, text);
    return text;
}

} // namespace

QString hostPage() {
    const QString family = cjkFontFamily();
    const QJsonArray sources =
        family.isEmpty() ? QJsonArray()
                         : QJsonArray{QStringLiteral("%1/font/cjk.ttf").arg(QLatin1String(kOrigin))};
    const QJsonObject fonts{
        {QStringLiteral("sources"), sources},
        {QStringLiteral("families"), family.isEmpty() ? QJsonArray() : QJsonArray{family}}};
    QString page =
        QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                       "<style>html,body{margin:0;padding:0;width:100%;height:100%;overflow:hidden}"
                       "ruffle-player{display:block;width:100%;height:100%}</style>"
                       "<script src=\"/qwebchannel.js\"></script><script>");
    page += script(QStringLiteral("host-fetch.js"));
    page += QStringLiteral(
                "</script><script>window.RufflePlayer={config:{publicPath:\"%1/ruffle/\",polyfills:false}};"
                "</script><script src=\"/ruffle/ruffle.js\"></script></head><body><script>window.qvFonts=%2;"
                "</script><script>")
                .arg(QLatin1String(kOrigin),
                     QString::fromUtf8(QJsonDocument(fonts).toJson(QJsonDocument::Compact)));
    page += script(QStringLiteral("host-page.js"));
    page += QStringLiteral("</script></body></html>");
    return page;
}

QString probePage() {
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
               "<script>window.RufflePlayer={config:{publicPath:\"%1/ruffle/\",polyfills:false}};</script>"
               "<script src=\"/ruffle/ruffle.js\"></script></head><body></body></html>")
        .arg(QLatin1String(kOrigin));
}

} // namespace qv::flash
