#pragma once

#include <QString>

namespace qv::os {

// The folder of the running executable, ending with "/". It is read when the program starts, so it holds
// after the executable's file has been replaced or deleted (as the in-place updater does).
QString programFolder();
// Tests may fix another folder; an empty folder returns to the executable's.
void setProgramFolder(const QString &folder);

// A file name as the documents write it, relative to the program folder with "\" between its parts, or
// already joined to programFolder(): the relative part's backslashes become "/", the folder is kept as it is.
QString programPath(const QString &name);

} // namespace qv::os
