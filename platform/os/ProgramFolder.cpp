/*
 * Finds the running executable's folder from the /proc/self/exe link, which is read once at static
 * initialisation. programFolder prefers a folder fixed by setProgramFolder and always ends its
 * result with "/". programPath joins document-style relative names to that folder.
 */
#include "platform/os/ProgramFolder.h"

#include <QDir>
#include <QFile>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::os {

namespace {

std::string readExecutableLink() {
    std::string target(4096, '\0');
    for (;;) {
        // readlink does not terminate the name, and a result that fills the buffer may be cut
        // short, so the buffer doubles from 4096 until the name fits.
        const ssize_t n = ::readlink("/proc/self/exe", target.data(), target.size());
        if (n < 0)
            return {};
        if (static_cast<size_t>(n) < target.size()) {
            target.resize(static_cast<size_t>(n));
            break;
        }
        target.resize(target.size() * 2);
    }
    // Once the file is replaced or deleted, the kernel appends this to the name it had.
    static const std::string deleted = " (deleted)";
    struct stat st {};
    // The suffix is removed only when no file carries the full name. For example, "/opt/qv/app
    // (deleted)" becomes "/opt/qv/app".
    if (target.size() > deleted.size() &&
        target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0 &&
        ::lstat(target.c_str(), &st) != 0)
        target.resize(target.size() - deleted.size());
    return target;
}

QString folderOf(const std::string &executable) {
    const auto slash = executable.rfind('/');
    if (slash == std::string::npos)
        return {};
    // The result keeps the trailing slash; a name without any slash gives an empty folder.
    return QFile::decodeName(QByteArray(executable.data(), static_cast<qsizetype>(slash + 1)));
}

// Read before main(), while the executable's file is surely the one that runs.
const std::string startExecutable = readExecutableLink();

QString &fixedFolder() {
    static QString folder;
    return folder;
}

} // namespace

QString programFolder() {
    QString folder = fixedFolder();
    if (folder.isEmpty())
        folder = folderOf(startExecutable.empty() ? readExecutableLink() : startExecutable);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void setProgramFolder(const QString &folder) {
    fixedFolder() = folder;
}

QString programPath(const QString &name) {
    const QString folder = programFolder();
    // A name that already starts with the folder keeps that prefix unchanged, and only the rest
    // has its backslashes turned to "/".
    if (name.startsWith(folder))
        return folder + QString(name.mid(folder.size())).replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString path = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // For example, "data\\a.ini" with folder "/opt/qv/" becomes "/opt/qv/data/a.ini", while an
    // absolute path is returned with "/" only.
    if (QDir::isRelativePath(path))
        path = folder + path;
    return path;
}

} // namespace qv::os
