#pragma once

#include "platform/flash/FlashEngine.h"
#include "platform/flash/FlashErrors.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <functional>

class TShockwaveFlash;

namespace qv::flash {

// An engine for tests: records what the program asks of the movie, answers the functions and variables a
// test declares, and lets the test send the movie's fscommands.
class ScriptedEngine : public Engine {
public:
    using Function = std::function<QString(const QString &argument)>;

    struct Request {
        QString movie; // the Movie name loaded when the request came
        QString name;
        QString argument;
    };

    // Makes every control created from now on use a scripted engine.
    static void install();
    // The scripted engine of a control, or null when it plays on another engine.
    static ScriptedEngine *of(const TShockwaveFlash *control);

    QWidget *view() override { return nullptr; }
    void setMovie(const QString &name, const QString &file) override;
    void play() override { ++m_plays; }
    void stop() override { ++m_stops; }
    void setPresentation(const Presentation &presentation) override { m_presentation = presentation; }
    QString callFunction(const QString &name, const QString &argument) override;
    QString getVariable(const QString &name) override;
    void setInputEnabled(bool enabled) override { m_inputEnabled = enabled; }

    // Functions and variables that every movie loaded into this control offers.
    void offerFunction(const QString &name, Function function) {
        m_functions.insert(name, std::move(function));
    }
    void withdrawFunction(const QString &name) { m_functions.remove(name); }
    void setVariable(const QString &name, const QString &value) { m_variables.insert(name, value); }
    // As if the loaded movie sent an fscommand; it reaches the control's FSCommand from the event loop.
    void sendCommand(const QString &command, const QString &args = QString());
    // As if the engine could not play the loaded movie: the control reports MovieFailed for its file from the
    // event loop and is empty from then on, until the next Movie.
    void failLoad(const QString &reason = notAMovieReason());
    // As if the engine could not play this file: every load of it fails at once.
    void refuseFile(const QString &file, const QString &reason = notAMovieReason()) {
        m_refused.insert(file, reason);
    }

    const QStringList &movies() const { return m_movies; } // every Movie name set, in order
    const QList<Request> &requests() const { return m_requests; }
    bool loaded() const { return !m_file.isEmpty() && !m_failed; }
    QString loadedFile() const { return m_file; }
    bool inputEnabled() const { return m_inputEnabled; }
    int plays() const { return m_plays; }
    int stops() const { return m_stops; }
    const Presentation &presentation() const { return m_presentation; }
    void clearRecords();

private:
    QStringList m_movies;
    QList<Request> m_requests;
    QHash<QString, Function> m_functions;
    QHash<QString, QString> m_variables;
    QHash<QString, QString> m_refused;
    QString m_name;
    QString m_file;
    Presentation m_presentation;
    bool m_inputEnabled = true;
    bool m_failed = false;
    int m_plays = 0;
    int m_stops = 0;
};

} // namespace qv::flash
