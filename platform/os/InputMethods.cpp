/*
 * Keeps the installed input methods, the active one and the English-mode flag in one process-wide
 * State. Every call reads or changes that shared state, and setInstalledForTesting is the only way
 * to fill the list.
 */
#include "platform/os/InputMethods.h"

namespace qv::os {

namespace {
struct State {
    QStringList installed;
    QString active;
    bool english = false;
};

State &state() {
    static State s;
    return s;
}
} // namespace

QStringList InputMethods::installed() {
    return state().installed;
}

void InputMethods::activate(const QString &description) {
    // An empty list returns here before the lookup, so the active description stays as it was.
    if (description.isEmpty() || state().installed.isEmpty())
        return;
    if (state().installed.contains(description))
        state().active = description;
}

QString InputMethods::active() {
    return state().active;
}

void InputMethods::toggleMode() {
    // With no active input method the English flag keeps its value.
    if (!state().active.isEmpty())
        state().english = !state().english;
}

bool InputMethods::isEnglishMode() {
    return state().english;
}

void InputMethods::setInstalledForTesting(const QStringList &descriptions) {
    // Replacing the whole State also clears the active description and resets English mode to off.
    state() = State{descriptions, QString(), false};
}

} // namespace qv::os
