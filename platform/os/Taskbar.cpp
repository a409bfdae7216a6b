/*
 * Records the last taskbar request in one process-wide State, starting at Untouched.
 */
#include "platform/os/Taskbar.h"

namespace qv::os {

namespace {
Taskbar::State &current() {
    static Taskbar::State state = Taskbar::State::Untouched;
    return state;
}
} // namespace

void Taskbar::show() {
    current() = State::Shown;
}

void Taskbar::hide() {
    current() = State::Hidden;
}

Taskbar::State Taskbar::state() {
    return current();
}

void Taskbar::reset() {
    // Returns to the start value, so a test can tell whether anything asked for show or hide
    // since.
    current() = State::Untouched;
}

} // namespace qv::os
