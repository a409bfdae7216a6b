#pragma once

#include <QString>

namespace qv::ui {

// Opens a web address or a file with the desktop's choice of program, as the shell's "open" verb does.
// A relative file name is taken from the program folder. Returns whether the desktop accepted it.
bool openDocument(const QString &urlOrPath);

} // namespace qv::ui
