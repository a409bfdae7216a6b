#pragma once

namespace qv::os {

// Stands in for the desktop's taskbar: there is none to hide here, so the calls are only recorded and tests
// can see what the system asked for.
class Taskbar {
public:
    enum class State { Untouched, Shown, Hidden };

    Taskbar() = delete;

    static void show();
    static void hide();
    static State state();
    static bool isHidden() { return state() == State::Hidden; }
    static void reset();
};

} // namespace qv::os
