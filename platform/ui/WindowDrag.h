#pragma once

class QWidget;

namespace qv::ui {

// Lets the system move the widget's window with the mouse as if its caption bar were dragged; call it from a
// mouse-press handler. Where the platform refuses (no window manager), the window follows the mouse until a
// button is released.
void startWindowDrag(QWidget *widget);

} // namespace qv::ui
