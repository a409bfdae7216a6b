/*
 * Matches running processes and program files by their bare executable name, with ASCII case
 * ignored and an optional ".exe". killProcessesByExe walks /proc and compares each readable
 * executable link through exeNameMatches. findProgram looks in the given folder before the search
 * path, and startProgram starts whatever findProgram returns in its own folder.
 */
#include "platform/os/Processes.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace qv::os {

namespace {
// Folds only ASCII A–Z to lower case by adding 32, so other letters must match exactly; strings of
// different length never match.
bool equalsAsciiNoCase(const QString &a, const QString &b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char16_t>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char16_t>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

QString withoutExe(const QString &name) {
    // The length must exceed 4, so a bare ".exe" keeps its text; "Tool.EXE" gives "Tool".
    if (name.size() > 4 && equalsAsciiNoCase(name.right(4), QStringLiteral(".exe")))
        return name.left(name.size() - 4);
    return name;
}
} // namespace

bool exeNameMatches(const QString &executablePath, const QString &exeName) {
    const QString fileName = executablePath.section(QLatin1Char('/'), -1);
    if (fileName.isEmpty() || exeName.isEmpty())
        return false;
    // Compares the file name in three ways: as given, then with ".exe" removed from both sides,
    // then the whole path against exeName. For example "/usr/bin/Foo" matches "foo.exe" by the
    // second test.
    return equalsAsciiNoCase(fileName, exeName) ||
           equalsAsciiNoCase(withoutExe(fileName), withoutExe(exeName)) ||
           equalsAsciiNoCase(executablePath, exeName);
}

void killProcessesByExe(const QString &exeName) {
    const pid_t self = getpid();
    const QDir proc(QStringLiteral("/proc"));
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        // Only the numeric entries under /proc are processes; the caller's own pid is skipped so
        // it never kills itself.
        const pid_t pid = static_cast<pid_t>(entry.toInt(&isPid));
        if (!isPid || pid == self)
            continue;
        // A process of another user, or one that ended meanwhile, has no readable link: passed over.
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget();
        if (exe.isEmpty())
            continue;
        QString path = exe;
        // The link of a replaced or deleted executable ends in " (deleted)"; those 10 characters
        // are removed so such a process still matches its name.
        if (path.endsWith(QStringLiteral(" (deleted)")))
            path.chop(10);
        if (exeNameMatches(path, exeName))
            ::kill(pid, SIGKILL);
    }
}

QString findProgram(const QString &bareName, const QString &folder) {
    // Only a bare name is accepted: any name with either kind of slash gives an empty result.
    if (bareName.isEmpty() || bareName.contains(QLatin1Char('/')) || bareName.contains(QLatin1Char('\\')))
        return {};
    // "tool.exe" is tried as "tool.exe" and then "tool"; a name without ".exe" is tried once.
    QStringList names{bareName};
    const QString stem = withoutExe(bareName);
    if (stem != bareName)
        names.append(stem);
    for (const QString &name : names) {
        const QFileInfo candidate(QDir(folder).filePath(name));
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath();
    }
    for (const QString &name : names) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

bool startProgram(const QString &bareName, const QString &folder, const QStringList &arguments) {
    const QString program = findProgram(bareName, folder);
    if (program.isEmpty())
        return false;
    // The program's own folder becomes the working directory of the started process.
    return QProcess::startDetached(program, arguments, QFileInfo(program).absolutePath());
}

} // namespace qv::os
