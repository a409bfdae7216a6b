/*
 * Plays movies in a QWebEngineView whose host page drives Ruffle; every command is a script
 * string, queued in m_pending until the page has loaded. Each setMovie increments m_load, and the
 * page's failure notices carry that number, so notices about an older movie are ignored. refuse
 * reports at most one failure per movie. Calls and variable reads block in nested event loops:
 * poll re-runs a page query until it answers, and restarts its stall clock whenever the bridge
 * signals progress. After a renderer crash the page is reloaded, and the last presentation and
 * movie scripts are replayed.
 */
#include "platform/flash/RuffleEngine.h"

#include "platform/Error.h"
#include "platform/flash/ExternalInterface.h"
#include "platform/flash/FlashErrors.h"
#include "platform/flash/RuffleRuntime.h"
#include "platform/flash/SwfInfo.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>
#include <utility>

namespace qv::flash {

namespace {

// Encodes text as a one-element JSON array and strips the brackets, giving a quoted and escaped
// JavaScript string literal; e.g. a"b becomes "a\"b".
QString js(const QString &text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString js(const QJsonObject &object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

class HostPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    // Only the host page may load in the main frame; subframe navigations are allowed.
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override {
        return !isMainFrame || url == QUrl(QStringLiteral("%1/host.html").arg(QLatin1String(kOrigin)));
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int line,
                                  const QString &source) override {
        // Page console output is printed only while this environment variable is set.
        if (qEnvironmentVariableIsSet("QUORVANE_FLASH_DEBUG"))
            qInfo("flash: %s (%s:%d)", qPrintable(message), qPrintable(source), line);
    }
};

// Indexed by ScaleMode's numeric value, so the order must match the enum's 0 to 3.
const char *const kScaleNames[] = {"showAll", "noBorder", "exactFit", "noScale"};

// A process-wide switch that shellFor reads for every movie.
bool &shellSetting() {
    static bool enabled = true;
    return enabled;
}

} // namespace

RuffleEngine::RuffleEngine(QWidget *parent) {
    m_view = new QWebEngineView(parent);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_view->setFocusPolicy(Qt::StrongFocus);
    // The page is parented to the view, so it is destroyed with the view.
    auto *page = new HostPage(engineProfile(), m_view);
    m_view->setPage(page);
    m_bridge = new HostBridge(this);
    m_bridge->onCommand = [this](const QString &command, const QString &args) { sendCommand(command, args); };
    m_bridge->onChanged = [this] { progressed(); };
    m_bridge->onFailed = [this](int load) { refuseIfCurrent(load); };
    m_bridge->onOverBound = [this](int load) {
        // Its file has grown past the bound since the movie was set, or the files it loads itself take it
        // there.
        if (load != m_load)
            return;
        const qint64 size = QFileInfo(m_loadFile).size();
        // If the file itself is now past the bound, its size is reported; otherwise the files the
        // movie loads took it there.
        refuse(size > kMaxMovieBytes ? fileTooLargeReason(size, kMaxMovieBytes)
                                     : loadsTooLargeReason(kMaxMovieBytes));
    };
    m_channel = new QWebChannel(this);
    m_channel->registerObject(QStringLiteral("host"), m_bridge);
    page->setWebChannel(m_channel);
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (!ok)
            return;
        m_pageReady = true;
        // Scripts queued while loading run in their order; exchange empties the queue, so none
        // runs twice.
        for (const QString &script : std::exchange(m_pending, {}))
            m_view->page()->runJavaScript(script);
        // progressed wakes any poll waiting for the page.
        progressed();
    });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                // Start a new page and give it back what the control showed, unless its movie has brought the
                // page down before. A hidden control's movie is paused: a crash there came from another page
                // of the same renderer.
                if (status != QWebEnginePage::NormalTerminationStatus && m_shown && !m_loadFile.isEmpty() &&
                    !m_loadFailed && ++m_loadCrashes >= 2) {
                    refuse(crashedReason());
                    m_movieScript = QStringLiteral("qvHost.setMovie(null)");
                }
                // loadHost clears m_pending, so the replayed scripts are appended after it, behind
                // its hidden-state script.
                loadHost();
                if (!m_presentationScript.isEmpty())
                    m_pending.append(m_presentationScript);
                if (!m_movieScript.isEmpty())
                    m_pending.append(m_movieScript);
                progressed();
            });
    // The filter drops input while input is disabled and extends itself to children added later.
    m_view->installEventFilter(this);
    loadHost();
}

void RuffleEngine::setShellEnabled(bool enabled) {
    shellSetting() = enabled;
}
bool RuffleEngine::shellEnabled() {
    return shellSetting();
}

RuffleEngine::~RuffleEngine() {
    // The view belongs to the widget parent, not to the engine, so it is deleted here; m_view is a
    // QPointer and reads null if the parent already deleted it.
    delete m_view.data();
}

QWidget *RuffleEngine::view() {
    return m_view;
}

void RuffleEngine::loadHost() {
    m_pageReady = false;
    // Scripts queued for the old page are dropped; callers re-queue what the new page must replay.
    m_pending.clear();
    if (!m_shown)
        m_pending.append(QStringLiteral("qvHost.setShown(false)"));
    m_view->page()->load(QUrl(QStringLiteral("%1/host.html").arg(QLatin1String(kOrigin))));
}

void RuffleEngine::post(const QString &script) {
    if (m_pageReady)
        m_view->page()->runJavaScript(script);
    else
        m_pending.append(script);
}

// The shell drives ActionScript 2 movies only; the stage takes the shell's size, rate and colour.
QString RuffleEngine::shellFor(const SwfInfo &info) {
    // No shell is used for an unreadable header, a disabled shell, an ActionScript 3 movie or an
    // LZMA-packed movie.
    if (!info.valid || !shellSetting() || info.actionScript3 || info.compressedLzma)
        return {};
    return shellUrl(info.width, info.height, info.frameRate, info.background);
}

namespace {

// Whether the file holds its whole movie, remembered while the file stays as it is: a revisit of a large
// packed movie need not unpack it again.
bool completeFile(const QFileInfo &file) {
    struct Seen {
        qint64 size;
        QDateTime modified;
        bool complete;
    };
    static QHash<QString, Seen> seen;
    const QString path = file.absoluteFilePath();
    const auto it = seen.constFind(path);
    // A cached answer is reused only while the file's size and modification time match.
    if (it != seen.constEnd() && it->size == file.size() && it->modified == file.lastModified())
        return it->complete;
    // Past 1000 entries, the whole cache is cleared rather than evicting single entries.
    if (seen.size() > 1000)
        seen.clear();
    const bool complete = swfFileComplete(path);
    seen.insert(path, {file.size(), file.lastModified(), complete});
    return complete;
}

} // namespace

void RuffleEngine::setMovie(const QString &, const QString &file) {
    // A new load number; the page's replies and notices for this movie carry it.
    ++m_load;
    m_loadFile = file;
    m_loadFailed = false;
    // The crash count is per movie, so a new movie starts with a clean record.
    m_loadCrashes = 0;
    const QString url = file.isEmpty() ? QString() : movieUrl(file);
    const SwfInfo info = url.isEmpty() ? SwfInfo() : readSwfInfoFile(file);
    const QFileInfo fileInfo(file);
    // The default clears the player; only the final branch replaces it with a real movie.
    m_movieScript = QStringLiteral("qvHost.setMovie(null)");
    if (file.isEmpty()) {
        // A name of no file leaves the control empty, and is no failure.
    } else if (url.isEmpty()) {
        refuse(outsideProgramReason());
    } else if (!info.valid) {
        refuse(notAMovieReason());
    } else if (info.length > kMaxMovieBytes) {
        refuse(tooLargeReason(info.length, kMaxMovieBytes));
    } else if (fileInfo.size() > kMaxMovieBytes) {
        // The engine reads the whole file, whatever the header declares.
        refuse(fileTooLargeReason(fileInfo.size(), kMaxMovieBytes));
    } else if (!completeFile(fileInfo)) {
        refuse(notAMovieReason());
    } else {
        // What the player holds of it: the file as read, or the movie unpacked.
        const qint64 held = qMax<qint64>(info.length, fileInfo.size());
        QJsonObject desc{
            {QStringLiteral("url"), url}, {QStringLiteral("load"), m_load}, {QStringLiteral("length"), held}};
        const QString shell = shellFor(info);
        if (!shell.isEmpty())
            desc.insert(QStringLiteral("shell"), shell);
        m_movieScript = QStringLiteral("qvHost.setMovie(%1)").arg(js(desc));
    }
    // This is posted even after a refusal, so the player drops the previous movie.
    post(m_movieScript);
}

void RuffleEngine::refuse(const QString &reason) {
    // A second reason for the same movie is not reported.
    if (m_loadFailed)
        return;
    m_loadFailed = true;
    reportFailure(m_loadFile, reason);
}

void RuffleEngine::refuseIfCurrent(int load) {
    if (load == m_load)
        refuse(engineRefusedReason());
}

// Posts only when a shell applies to the file; otherwise prepare does nothing.
void RuffleEngine::prepare(const QString &file) {
    const QString url = file.isEmpty() ? QString() : movieUrl(file);
    const QString shell = url.isEmpty() ? QString() : shellFor(readSwfInfoFile(file));
    if (!shell.isEmpty())
        post(QStringLiteral("qvHost.prepare(%1)").arg(js(QJsonObject{{QStringLiteral("shell"), shell}})));
}

void RuffleEngine::setShown(bool shown) {
    m_shown = shown;
    post(QStringLiteral("qvHost.setShown(%1)").arg(shown ? QStringLiteral("true") : QStringLiteral("false")));
}

void RuffleEngine::setPresentation(const Presentation &presentation) {
    const QJsonObject p{
        {QStringLiteral("scale"), QLatin1String(kScaleNames[static_cast<int>(presentation.scale)])},
        {QStringLiteral("align"), presentation.align},
        {QStringLiteral("quality"), presentation.quality},
        {QStringLiteral("wmode"), presentation.wmode}};
    // Kept so a reloaded page after a crash gets the same presentation.
    m_presentationScript = QStringLiteral("qvHost.presentation(%1)").arg(js(p));
    post(m_presentationScript);
}

namespace {
// What a nested event loop returns when the application has been told to exit: it runs no more events, so a
// wait for the page would only spin until its time-out.
constexpr int kLoopRefused = -1;
} // namespace

// Runs script and blocks until its callback or the time-out; on a time-out the result is an empty
// QVariant.
QVariant RuffleEngine::evaluate(const QString &script, int timeoutMs, const QString &what) {
    struct Result {
        bool done = false;
        QVariant value;
        // A QPointer, so a callback arriving after the loop has ended finds it null.
        QPointer<QEventLoop> loop;
    };
    auto result = std::make_shared<Result>();
    m_view->page()->runJavaScript(script, [result](const QVariant &value) {
        result->done = true;
        result->value = value;
        if (result->loop)
            result->loop->quit();
    });
    // The loop is needed only if the callback has not already run.
    if (!result->done) {
        QEventLoop loop;
        result->loop = &loop;
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        // An exit code of -1 means the application is quitting, so the wait is abandoned with an
        // error.
        if (loop.exec(QEventLoop::ExcludeUserInputEvents) == kLoopRefused)
            throw Error(endingMessage(what));
    }
    return result->value;
}

void RuffleEngine::progressed() {
    ++m_progress;
    // Every registered wait is ended, so a waiting poll re-queries the page at once.
    for (const QPointer<QEventLoop> &loop : std::as_const(m_waiters)) {
        if (loop)
            loop->quit();
    }
}

bool RuffleEngine::waitForProgress(int timeoutMs) {
    QEventLoop loop;
    m_waiters.append(&loop);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    const int code = loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Entries for loops that have already ended are purged along with this one.
    m_waiters.removeAll(QPointer<QEventLoop>());
    m_waiters.removeAll(&loop);
    return code != kLoopRefused;
}

QVariantMap RuffleEngine::poll(const QString &script, const QString &what) {
    // Loading runs in the engine: wait until the page says the movie has run its first frame or failed. The
    // clock restarts at every step the page takes, so a slow machine only makes the wait longer.
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    quint64 seen = m_progress;
    for (;;) {
        bool retrySoon = false;
        if (m_pageReady) {
            // An empty reply or a wait status means not yet; the loop keeps polling.
            const QVariantMap reply = evaluate(script, kStallTimeoutMs, what).toMap();
            if (!reply.isEmpty() && reply.value(QStringLiteral("s")) != QLatin1String("wait"))
                return reply;
            // The page's retry flag shortens the next wait to 20 ms.
            retrySoon = reply.value(QStringLiteral("retry")).toBool();
        }
        // Any progress restarts the stall clock and polls again at once.
        if (m_progress != seen) {
            seen = m_progress;
            sinceProgress.restart();
            continue;
        }
        const qint64 left = kStallTimeoutMs - sinceProgress.elapsed();
        if (left <= 0)
            throw Error(noAnswerMessage(what));
        // Change notices wake the wait; the timer only covers a notice lost with a page that was replaced.
        if (!waitForProgress(int(qMin<qint64>(left, retrySoon ? 20 : 1000))))
            throw Error(endingMessage(what));
    }
}

QString RuffleEngine::callFunction(const QString &name, const QString &argument) {
    const QVariantMap reply = poll(QStringLiteral("qvHost.call(%1,%2)").arg(js(name), js(argument)), name);
    const QString status = reply.value(QStringLiteral("s")).toString();
    // A failed movie is refused only if it is still the current load, and the call then throws the
    // no-movie error.
    if (status == QLatin1String("failed"))
        refuseIfCurrent(reply.value(QStringLiteral("load")).toInt());
    if (status == QLatin1String("nomovie") || status == QLatin1String("failed"))
        throw Error(noMovieMessage(name));
    if (status == QLatin1String("nofunc"))
        throw NoFunctionError(noFunctionMessage(name));
    if (status != QLatin1String("ok"))
        throw Error(noAnswerMessage(name));
    const QString type = reply.value(QStringLiteral("t")).toString();
    const QVariant value = reply.value(QStringLiteral("v"));
    // The page's JavaScript type picks the QVariant kind; a number always goes through double.
    if (type == QLatin1String("undefined"))
        return replyXml(QVariant());
    if (type == QLatin1String("null"))
        return replyXml(QVariant::fromValue(nullptr));
    if (type == QLatin1String("boolean"))
        return replyXml(value.toBool());
    if (type == QLatin1String("number"))
        return replyXml(value.toDouble());
    return replyXml(value.toString());
}

QString RuffleEngine::getVariable(const QString &name) {
    const QVariantMap reply = poll(QStringLiteral("qvHost.get(%1)").arg(js(name)), name);
    // A failed read refuses the movie when it is current; any status other than ok throws.
    if (reply.value(QStringLiteral("s")) == QLatin1String("failed"))
        refuseIfCurrent(reply.value(QStringLiteral("load")).toInt());
    if (reply.value(QStringLiteral("s")) != QLatin1String("ok"))
        throw Error(noVariableMessage(name));
    return reply.value(QStringLiteral("v")).toString();
}

void RuffleEngine::setInputEnabled(bool enabled) {
    m_inputEnabled = enabled;
    // The filter on the view's children must be in place before input is switched off.
    guardChildren();
    const QString script =
        QStringLiteral("qvHost.setInput(%1)").arg(enabled ? QStringLiteral("true") : QStringLiteral("false"));
    // Disabling, or a page not yet ready, needs no wait; the script is posted as usual.
    if (!enabled || !m_pageReady) {
        post(script);
        return;
    }
    // Input that follows at once must find the page taking it again, so wait until the page has run this.
    auto done = std::make_shared<bool>(false);
    QEventLoop loop;
    QPointer<QEventLoop> guard(&loop);
    m_view->page()->runJavaScript(script, [done, guard](const QVariant &) {
        *done = true;
        // The guard becomes null if the loop has gone, so a late callback quits nothing.
        if (guard)
            guard->quit();
    });
    // If the page does not answer within the stall time-out, input proceeds without the
    // acknowledgement.
    if (!*done) {
        QTimer::singleShot(kStallTimeoutMs, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

void RuffleEngine::guardChildren() {
    // The web view's render widget takes events even when it is disabled; filter them ourselves.
    for (QWidget *child : m_view->findChildren<QWidget *>())
        child->installEventFilter(this);
}

bool RuffleEngine::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
        // Children the view creates later get the filter too.
        if (watched == m_view)
            guardChildren();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::HoverMove:
    case QEvent::ContextMenu:
        // While input is off, these events are swallowed before the page sees them.
        if (!m_inputEnabled)
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qv::flash
