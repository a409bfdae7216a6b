#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qv::testing {

// Runs body in a forked child and gives its return value, or -1 when the child did not exit normally.
// A child cannot report a GoogleTest failure, so bodies return a code that the parent checks.
template <typename Body> int runInChild(Body body) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        int rc = 99;
        try {
            rc = body();
        } catch (...) {
            rc = 98;
        }
        _exit(rc);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Mounts a tmpfs with the given options on folder inside a mount namespace private to this test
// process, so the mount can neither leak to the machine nor outlive the process. False without the
// privileges for it.
inline bool mountPrivateTmpfs(const QString &folder, const char *options) {
    static const bool privateNamespace =
        unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return privateNamespace && mount("none", folder.toLocal8Bit().constData(), "tmpfs", 0, options) == 0;
}

inline bool remountReadOnly(const QString &folder) {
    return mount(nullptr, folder.toLocal8Bit().constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

inline void unmount(const QString &folder) {
    umount2(folder.toLocal8Bit().constData(), MNT_DETACH);
}

} // namespace qv::testing
