/*
 * Runs a control's movie on an engine taken from the engine factory, and embeds the engine's view
 * when it has one. The engine's fscommands and load failures become notices in one queue. Every
 * call that may run the event loop goes through whileWaiting, which counts nesting in m_busy.
 * Notices are emitted as FSCommand or MovieFailed only from a zero-delay timer and only while no
 * call waits, so handlers never run inside an engine call. Each presentation setter keeps
 * m_presentation and hands all of it to the engine.
 */
#include "platform/flash/ShockwaveFlash.h"

#include "platform/Error.h"
#include "platform/flash/ExternalInterface.h"
#include "platform/flash/FlashErrors.h"
#include "platform/os/ProgramFolder.h"

#include <QEvent>
#include <QFileInfo>
#include <QTimer>
#include <QVBoxLayout>

TShockwaveFlash::TShockwaveFlash(QWidget *parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    m_engine = qv::flash::createEngine(this);
    m_engine->setCommandSink([this](const QString &command, const QString &args) {
        // Queued rather than emitted, so the command reaches FSCommand from the event loop and not
        // inside the engine's call.
        queueNotice({false, command, args});
    });
    m_engine->setFailureSink(
        [this](const QString &file, const QString &reason) { movieFailedNow(file, reason); });
    if (QWidget *view = m_engine->view()) {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        setFocusProxy(view);
    }
    // The engine gets the default presentation at once, before any setter runs.
    m_engine->setPresentation(m_presentation);
}

TShockwaveFlash::~TShockwaveFlash() = default;

template <typename F> auto TShockwaveFlash::whileWaiting(F &&call) {
    // An engine may run the event loop while it waits for the movie; commands wait until it is done.
    struct Busy {
        TShockwaveFlash *self;
        explicit Busy(TShockwaveFlash *s) : self(s) { ++self->m_busy; }
        ~Busy() {
            // Only the outermost wait schedules delivery, because nested calls leave m_busy above
            // zero. m_deliveryQueued keeps a single timer pending at a time.
            if (--self->m_busy == 0 && !self->m_commands.isEmpty() && !self->m_deliveryQueued) {
                self->m_deliveryQueued = true;
                QTimer::singleShot(0, self, &TShockwaveFlash::deliverCommands);
            }
        }
    } busy(this);
    return call();
}

QString TShockwaveFlash::resolveMovie(const QString &name) {
    const QString given = name.trimmed();
    if (given.isEmpty())
        return {};
    // A name that is not a readable file gives an empty file, and the engine is still handed that
    // empty file.
    const QFileInfo info(qv::os::programPath(given));
    if (!info.isFile() || !info.isReadable())
        return {};
    return info.absoluteFilePath();
}

void TShockwaveFlash::setMovie(const QString &name) {
    m_movie = name;
    // m_loads numbers each Movie, so CallFunction can tell whether another Movie was set while its
    // call waited.
    ++m_loads;
    const QString file = resolveMovie(name);
    m_file = file;
    // Loading another file forgets the told failure, so a later failure of the former file is told
    // again. An empty file keeps it.
    if (!file.isEmpty() && file != m_toldFailure)
        m_toldFailure.clear();
    // Reloaded in the showing that reported it: the engine plays what it can, and the movie is asked nothing.
    m_movieFailed = !file.isEmpty() && file == m_toldFailure;
    whileWaiting([&] {
        m_engine->setMovie(name, file);
        return 0;
    });
}

void TShockwaveFlash::prepare(const QString &name) {
    const QString file = resolveMovie(name);
    if (!file.isEmpty())
        m_engine->prepare(file);
}

void TShockwaveFlash::Play() {
    whileWaiting([&] {
        m_engine->play();
        return 0;
    });
}

void TShockwaveFlash::Stop() {
    whileWaiting([&] {
        m_engine->stop();
        return 0;
    });
}

void TShockwaveFlash::setWMode(const QString &mode) {
    m_presentation.wmode = mode;
    m_engine->setPresentation(m_presentation);
}

void TShockwaveFlash::setQuality(const QString &quality) {
    m_presentation.quality = quality;
    m_engine->setPresentation(m_presentation);
}

void TShockwaveFlash::setScaleMode(int mode) {
    // Anything but 0 to 3 is ignored and leaves the presentation as it was.
    if (mode < 0 || mode > 3)
        return;
    m_presentation.scale = static_cast<qv::flash::ScaleMode>(mode);
    m_engine->setPresentation(m_presentation);
}

void TShockwaveFlash::setScale(const QString &scale) {
    // The match ignores case, so "exactfit" matches index 2 and sets mode 2. An unknown name
    // changes nothing.
    static const char *const names[] = {"ShowAll", "NoBorder", "ExactFit", "NoScale"};
    for (int i = 0; i < 4; ++i) {
        if (scale.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            setScaleMode(i);
    }
}

void TShockwaveFlash::setSAlign(const QString &align) {
    // The control writes the vertical side first: "TR", "BL".
    const QString upper = align.toUpper();
    QString normal;
    // The letters' order does not matter: "lt" becomes "TL". T wins over B and L over R when both
    // appear. A string with none of them gives an empty alignment.
    if (upper.contains(QLatin1Char('T')))
        normal += QLatin1Char('T');
    else if (upper.contains(QLatin1Char('B')))
        normal += QLatin1Char('B');
    if (upper.contains(QLatin1Char('L')))
        normal += QLatin1Char('L');
    else if (upper.contains(QLatin1Char('R')))
        normal += QLatin1Char('R');
    m_presentation.align = normal;
    m_engine->setPresentation(m_presentation);
}

QString TShockwaveFlash::GetVariable(const QString &name) {
    return whileWaiting([&] { return m_engine->getVariable(name); });
}

QString TShockwaveFlash::CallFunction(const QString &request) {
    const qv::flash::InvokeRequest invoke = qv::flash::parseInvokeRequest(request);
    // A failed movie is asked nothing: the call answers empty without reaching the engine.
    if (m_movieFailed)
        return {};
    const quint64 load = m_loads;
    try {
        return whileWaiting([&] { return m_engine->callFunction(invoke.name, invoke.argument); });
    } catch (const qv::flash::NoFunctionError &) {
        // Without its interface the movie is of no use to the question; its file is named, and the wait is
        // not made again. A Movie set while the call waited is not the one that was asked.
        if (load == m_loads)
            movieFailedNow(m_file, qv::flash::noFunctionReason(invoke.name));
        return {};
    } catch (const qv::Error &) {
        // The engine found out while the call waited for the movie, and has reported it.
        if (m_movieFailed)
            return {};
        throw;
    }
}

void TShockwaveFlash::beginShowing() {
    m_toldFailure.clear();
}

void TShockwaveFlash::failMovie(const QString &file, const QString &reason) {
    // Once the load has failed, later failures are dropped without a notice.
    if (!m_movieFailed)
        movieFailedNow(file, reason);
}

void TShockwaveFlash::movieFailedNow(const QString &file, const QString &reason) {
    m_movieFailed = true;
    // A file is told only once until beginShowing or a load of another file clears m_toldFailure.
    // Each call still marks the movie failed.
    if (file == m_toldFailure)
        return;
    m_toldFailure = file;
    queueNotice({true, file, reason});
}

void TShockwaveFlash::changeEvent(QEvent *event) {
    // Enabling or disabling the widget turns the engine's input on or off to match.
    if (event->type() == QEvent::EnabledChange)
        m_engine->setInputEnabled(isEnabled());
    QWidget::changeEvent(event);
}

void TShockwaveFlash::showEvent(QShowEvent *event) {
    m_engine->setShown(true);
    QWidget::showEvent(event);
}

void TShockwaveFlash::hideEvent(QHideEvent *event) {
    m_engine->setShown(false);
    QWidget::hideEvent(event);
}

void TShockwaveFlash::queueNotice(Notice notice) {
    m_commands.append(std::move(notice));
    // While a call waits, the notice stays queued, and the Busy guard schedules delivery when the
    // last wait ends.
    if (m_busy == 0 && !m_deliveryQueued) {
        m_deliveryQueued = true;
        QTimer::singleShot(0, this, &TShockwaveFlash::deliverCommands);
    }
}

void TShockwaveFlash::deliverCommands() {
    m_deliveryQueued = false;
    // A timer that fires while an engine call runs the event loop finds m_busy above zero and
    // emits nothing. The Busy guard schedules delivery again when that call ends.
    while (!m_commands.isEmpty() && m_busy == 0) {
        const Notice notice = m_commands.takeFirst();
        if (notice.failure)
            emit MovieFailed(notice.first, notice.second);
        else
            emit FSCommand(notice.first, notice.second);
    }
}
