#pragma once

#include <QRect>

class QCloseEvent;
class QKeyEvent;
class QWidget;
class TBitmapButton;

namespace qv::ui {

// The virtual-key code of F4, as the key handlers of the tool windows compare it.
inline constexpr int VkF4 = 115;

// The virtual-key code of a key, for the keys the windows tell apart (F1-F24, digits, letters); 0 otherwise.
int virtualKey(const QKeyEvent *event);

// Restores every minimised visible window of the program and makes the tool window owned by nobody, so it
// neither follows another window nor hides with it.
void keepFront(QWidget *toolWindow);

// A picture button named for its handlers, drawn from a four-picture strip, at its place.
TBitmapButton *pictureButton(QWidget *parent, const char *name, const char *strip, const QRect &bounds);

// Refuses a close that the desktop sends by itself (Alt+F4, its close command) and says so; the program's own
// close() is let through. For windows whose closing would leave the candidate without a window to act on.
bool refuseDesktopClose(QCloseEvent *event);

} // namespace qv::ui
