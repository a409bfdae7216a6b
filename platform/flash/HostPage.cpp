/*
 * Builds the HTML page each control loads and serves its scripts under /host/. settings.js is
 * generated from the engine's limits and the CJK font, while host-fetch.js and host-page.js are
 * read from Qt resources. The page loads qwebchannel, host-fetch, settings and then ruffle in its
 * head, and host-page in its body. This order means the settings globals exist before Ruffle and
 * the host script read them. probePage is a smaller page that carries only the Ruffle
 * configuration inline.
 */
#include "platform/flash/HostPage.h"

#include "platform/flash/RuffleEngine.h"
#include "platform/flash/RuffleRuntime.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace qv::flash {

namespace {

QByteArray resource(const QString &name) {
    QFile file(QStringLiteral(":/flash/") + name);
    // A missing resource is logged and yields an empty array, so the page gets an empty script
    // rather than an error.
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("flash: the host page's script %s is not in the resources", qPrintable(name));
        return {};
    }
    return file.readAll();
}

QByteArray json(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// What the page's scripts start with: where the engine's files are, the CJK font, and how much one player
// holds before it gives way to a new one (and how the scheme says a file is over that).
QByteArray settingsScript() {
    // With no CJK family, both the font sources and the families are empty arrays, so no font file
    // is requested.
    const QString family = cjkFontFamily();
    const QJsonArray sources =
        family.isEmpty() ? QJsonArray()
                         : QJsonArray{QStringLiteral("%1/font/cjk.ttf").arg(QLatin1String(kOrigin))};
    const QJsonObject fonts{
        {QStringLiteral("sources"), sources},
        {QStringLiteral("families"), family.isEmpty() ? QJsonArray() : QJsonArray{family}}};
    // These values come from RuffleEngine, so the page's per-player bounds match the checks the
    // engine makes before loading.
    const QJsonObject limits{{QStringLiteral("bytesPerPlayer"), RuffleEngine::kMaxMovieBytes},
                             {QStringLiteral("moviesPerPlayer"), RuffleEngine::kMoviesPerPlayer},
                             {QStringLiteral("overBoundType"), QLatin1String(kOverBoundType)}};
    const QJsonObject ruffle{
        {QStringLiteral("config"),
         QJsonObject{{QStringLiteral("publicPath"), QStringLiteral("%1/ruffle/").arg(QLatin1String(kOrigin))},
                     {QStringLiteral("polyfills"), false}}}};
    // The result is three global assignments, e.g. window.RufflePlayer = {"config":{...}};, then
    // window.qvFonts and window.qvLimits.
    return "window.RufflePlayer = " + json(ruffle) + ";\nwindow.qvFonts = " + json(fonts) +
           ";\nwindow.qvLimits = " + json(limits) + ";\n";
}

} // namespace

QString hostPage() {
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                          "<style>html,body{margin:0;padding:0;width:100%;height:100%;overflow:hidden}"
                          "ruffle-player{display:block;width:100%;height:100%}</style>"
                          "<script src=\"/qwebchannel.js\"></script>"
                          "<script src=\"/host/host-fetch.js\"></script>"
                          "<script src=\"/host/settings.js\"></script>"
                          "<script src=\"/ruffle/ruffle.js\"></script></head>"
                          "<body><script src=\"/host/host-page.js\"></script></body></html>");
}

QByteArray hostFile(const QString &name) {
    // settings.js is built anew on every request.
    if (name == QLatin1String("settings.js"))
        return settingsScript();
    if (name == QLatin1String("host-fetch.js") || name == QLatin1String("host-page.js")) {
        // The scripts never change during a run: read them once.
        static const QByteArray fetch = resource(QStringLiteral("host-fetch.js"));
        static const QByteArray page = resource(QStringLiteral("host-page.js"));
        return name == QLatin1String("host-fetch.js") ? fetch : page;
    }
    // Any other name gets an empty array.
    return {};
}

QString probePage() {
    // publicPath points Ruffle at the program's scheme for its own files, and polyfills are off so
    // the probe only loads the script.
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
               "<script>window.RufflePlayer={config:{publicPath:\"%1/ruffle/\",polyfills:false}};</script>"
               "<script src=\"/ruffle/ruffle.js\"></script></head><body></body></html>")
        .arg(QLatin1String(kOrigin));
}

} // namespace qv::flash
