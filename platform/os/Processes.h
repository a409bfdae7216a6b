#pragma once

#include <QString>
#include <QStringList>

namespace qv::os {

// True when a running executable's file name is exeName, compared with and without ".exe" and
// without regard to the case of ASCII letters.
bool exeNameMatches(const QString &executablePath, const QString &exeName);

// Ends every process whose executable matches exeName, except the caller; does not wait.
void killProcessesByExe(const QString &exeName);

// The executable for a program named by its bare file name: the given folder first, the name as
// given or without ".exe", then the search path. Empty when none is found.
QString findProgram(const QString &bareName, const QString &folder);

// Starts a program by its bare file name as a process of its own; false when it cannot start.
bool startProgram(const QString &bareName, const QString &folder, const QStringList &arguments = {});

} // namespace qv::os
