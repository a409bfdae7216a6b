/*
 * Checks that the Ruffle engine can start, and throws EngineMissingError at the first check that
 * fails. Its script, a .wasm file and a core.ruffle.*.js file must be in the engine folder. A page
 * of the program's profile must then finish loading within 15 seconds. That page's script must
 * also report WebAssembly and the Ruffle player as present within 5 seconds.
 */
#include "platform/flash/FlashProbe.h"

#include "platform/flash/FlashErrors.h"
#include "platform/flash/RuffleRuntime.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <QWebEnginePage>
#include <memory>

namespace qv::flash {

namespace {

[[noreturn]] void missing(const QString &why) {
    throw EngineMissingError(QStringLiteral("Flash engine cannot start: %1").arg(why));
}

} // namespace

void FlashProbe() {
    const QDir folder(ruffleFolder());
    if (!QFileInfo(folder.filePath(QStringLiteral("ruffle.js"))).isFile())
        missing(folder.filePath(QStringLiteral("ruffle.js")));
    // Both file patterns must match at least one file.
    if (folder.entryList({QStringLiteral("*.wasm")}, QDir::Files).isEmpty() ||
        folder.entryList({QStringLiteral("core.ruffle.*.js")}, QDir::Files).isEmpty())
        missing(folder.path());

    initializeEngine();
    QWebEnginePage page(engineProfile());
    QEventLoop loop;
    bool loaded = false;
    QObject::connect(&page, &QWebEnginePage::loadFinished, &loop, [&](bool ok) {
        loaded = ok;
        loop.quit();
    });
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    page.load(QUrl(QStringLiteral("%1/probe.html").arg(QLatin1String(kOrigin))));
    // User input is excluded, so nothing the user does runs while the probe waits.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!loaded)
        missing(QStringLiteral("the web engine did not come up"));

    // The answer lives in a shared value held by the callback, so it remains valid for the
    // callback to write.
    auto answer = std::make_shared<QVariant>();
    QEventLoop wait;
    page.runJavaScript(
        QStringLiteral("typeof WebAssembly === 'object' && typeof window.RufflePlayer === 'object' && "
                       "typeof window.RufflePlayer.newest === 'function'"),
        [answer, &wait](const QVariant &value) {
            *answer = value;
            wait.quit();
        });
    QTimer::singleShot(5000, &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    // A time-out leaves answer invalid; toBool then gives false, so no answer counts as a failure.
    if (!answer->toBool())
        missing(QStringLiteral("the engine's script does not run"));
}

} // namespace qv::flash
