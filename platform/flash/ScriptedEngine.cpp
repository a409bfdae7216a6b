/*
 * Carries out the test engine's answers. Each setMovie records the name and clears the failure,
 * and a file the test refused fails at once through reportFailure. Calls and variable reads answer
 * only while a file is loaded and not failed. A call is added to requests before any check, so a
 * call that throws is still recorded.
 */
#include "platform/flash/ScriptedEngine.h"

#include "platform/Error.h"
#include "platform/flash/ExternalInterface.h"
#include "platform/flash/FlashErrors.h"
#include "platform/flash/ShockwaveFlash.h"

namespace qv::flash {

void ScriptedEngine::install() {
    setEngineFactory([](QWidget *) { return std::make_unique<ScriptedEngine>(); });
}

ScriptedEngine *ScriptedEngine::of(const TShockwaveFlash *control) {
    return control ? dynamic_cast<ScriptedEngine *>(control->engine()) : nullptr;
}

void ScriptedEngine::setMovie(const QString &name, const QString &file) {
    m_movies.append(name);
    m_name = name;
    m_file = file;
    m_failed = false;
    // The refused file fails in this same call, after m_failed was cleared, so failLoad reports it
    // for this load.
    const auto refused = m_refused.constFind(file);
    if (refused != m_refused.constEnd())
        failLoad(refused.value());
}

void ScriptedEngine::failLoad(const QString &reason) {
    // An empty file, or a failure already told for this load, reports nothing more; only the next
    // setMovie clears m_failed.
    if (m_file.isEmpty() || m_failed)
        return;
    m_failed = true;
    reportFailure(m_file, reason);
}

QString ScriptedEngine::callFunction(const QString &name, const QString &argument) {
    m_requests.append({m_name, name, argument});
    if (!loaded())
        throw Error(noMovieMessage(name));
    const auto it = m_functions.constFind(name);
    if (it == m_functions.constEnd())
        throw NoFunctionError(noFunctionMessage(name));
    // A function offered as an empty std::function answers with an empty string, still wrapped by
    // replyXml.
    return replyXml(it.value() ? it.value()(argument) : QString());
}

QString ScriptedEngine::getVariable(const QString &name) {
    const auto it = m_variables.constFind(name);
    if (!loaded() || it == m_variables.constEnd())
        throw Error(noVariableMessage(name));
    return it.value();
}

void ScriptedEngine::sendCommand(const QString &command, const QString &args) {
    Engine::sendCommand(command, args);
}

void ScriptedEngine::clearRecords() {
    m_movies.clear();
    m_requests.clear();
    m_plays = m_stops = 0;
}

} // namespace qv::flash
