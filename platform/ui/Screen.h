#pragma once

#include <QSize>

namespace qv::ui {

// The primary screen, read at every call (the whole screen, the taskbar included).
class Screen {
public:
    Screen() = delete;

    static QSize size();
    static int width() { return size().width(); }
    static int height() { return size().height(); }

    // Tests fix the size the whole program sees; an invalid size returns to the real screen.
    static void setSize(const QSize &size);
};

} // namespace qv::ui
