#pragma once

#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace qv::flash {

// The control's ScaleMode numbers.
enum class ScaleMode { ShowAll = 0, NoBorder = 1, ExactFit = 2, NoScale = 3 };

struct Presentation {
    ScaleMode scale = ScaleMode::ShowAll;
    QString align; // "", "T", "L", "TR", ... as the control's SAlign
    QString quality = QStringLiteral("High");
    QString wmode = QStringLiteral("Window");
};

// What plays the movies of one control. The control resolves names and parses requests; an engine loads
// files, answers calls and reports the movie's fscommands through the sink.
class Engine {
public:
    using CommandSink = std::function<void(const QString &command, const QString &args)>;
    // file: the absolute path of the movie that cannot be played; reason: why, as the candidate reads it.
    using FailureSink = std::function<void(const QString &file, const QString &reason)>;

    virtual ~Engine() = default;

    // The widget that shows the movie, owned by the engine's parent; null when the engine draws nothing.
    virtual QWidget *view() = 0;
    // file is the movie's absolute path, empty when the name names no file: the control is then empty.
    virtual void setMovie(const QString &name, const QString &file) = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual void setPresentation(const Presentation &presentation) = 0;
    // Raises qv::Error when no movie is loaded, NoFunctionError when it offers no such function; returns the
    // reply as XML.
    virtual QString callFunction(const QString &name, const QString &argument) = 0;
    // Raises qv::Error when the variable cannot be read.
    virtual QString getVariable(const QString &name) = 0;
    virtual void setInputEnabled(bool enabled) = 0;
    // Gets ready to play movies like file (same stage), so that a later setMovie of it starts quickly.
    virtual void prepare(const QString &file) { Q_UNUSED(file); }
    // Whether the control is on screen; a hidden control's movie need not be drawn.
    virtual void setShown(bool shown) { Q_UNUSED(shown); }

    void setCommandSink(CommandSink sink) { m_sink = std::move(sink); }
    void setFailureSink(FailureSink sink) { m_failureSink = std::move(sink); }

protected:
    void sendCommand(const QString &command, const QString &args) {
        if (m_sink)
            m_sink(command, args);
    }
    // Once per setMovie whose file cannot be played; a name of no file is no failure.
    void reportFailure(const QString &file, const QString &reason) {
        if (m_failureSink)
            m_failureSink(file, reason);
    }

private:
    CommandSink m_sink;
    FailureSink m_failureSink;
};

using EngineFactory = std::function<std::unique_ptr<Engine>(QWidget *parent)>;

// Chooses the engine of the controls created from now on; an empty factory means the Ruffle engine.
void setEngineFactory(EngineFactory factory);
std::unique_ptr<Engine> createEngine(QWidget *parent);

} // namespace qv::flash
