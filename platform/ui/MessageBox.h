#pragma once

#include <QString>

namespace qv::ui {

enum class Icon { None, Information, Warning, Error, Question };

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

// The button that closed a box; the values are the modal results the windows compare with.
enum Button : int { NoButton = 0, Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// Every application message box goes through here: a real modal box with its own message loop, so timers
// keep ticking while it is open. An empty caption means the application title. A box closed without one of
// its buttons answers Cancel.
int messageBox(const QString &caption, const QString &text, Icon icon, Buttons buttons);

} // namespace qv::ui
