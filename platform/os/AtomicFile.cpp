/*
 * Wraps POSIX calls so that files are read, replaced, copied and flushed with the failure
 * behaviour the header promises, and turns each errno into a qv::Error through cannotWrite.
 * Descriptor closes whatever descriptor a throw leaves open. writeAll loops until every byte is
 * out. replaceFile writes a fresh sibling file, fsyncs it, closes it, renames it over the target
 * and then syncs the folder, in that order, so a crash leaves either the old content or the new.
 * FileLock serialises such a read-then-replace across processes through a separate lock file.
 * FolderLock only tries a folder lock, without waiting.
 */
#include "platform/os/AtomicFile.h"

#include "platform/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::os {

namespace {

Q_LOGGING_CATEGORY(lcFiles, "quorvane.files")

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void cannotWrite(const QString &path, int error) {
    throw Error(QStringLiteral("无法写入文件 %1：%2").arg(path, systemReason(error)));
}

// Closes a descriptor once; close() is not retried after EINTR on Linux, the descriptor is gone either way.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
    // Hands the descriptor to the caller and leaves -1 behind, so the destructor will not close it
    // a second time.
    int release() {
        const int f = fd;
        fd = -1;
        return f;
    }
};

// write() may put out fewer bytes than asked, so this loops; for example, 10000 bytes written as
// 4096 and then 5904 take two passes. EINTR retries the same chunk. Any other error returns false
// and leaves errno for the caller to report.
bool writeAll(int fd, const QByteArray &bytes) {
    const char *at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        at += n;
        left -= n;
    }
    return true;
}

void syncFolderNamed(const QByteArray &folder) {
    Descriptor dir{::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    // The new file is in place already; a folder that cannot be synced only delays its durability.
    if (dir.fd < 0 || ::fsync(dir.fd) != 0)
        qCWarning(lcFiles) << "cannot sync the folder" << folder << systemReason(errno);
}

} // namespace

FileLock::FileLock(const QString &path) {
    const QByteArray lockPath = QFile::encodeName(path + QStringLiteral(".lock"));
    // Read-only is enough for flock, so every user who may read the lock file may also lock it.
    m_fd = ::open(lockPath.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    // flock blocks while another holder has the lock, and a signal that interrupts the wait just
    // waits again. The descriptor is closed by hand before the throw, because a throwing
    // constructor never runs the destructor.
    if (m_fd < 0)
        cannotWrite(path, errno);
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            const int error = errno;
            ::close(m_fd);
            cannotWrite(path, error);
        }
    }
}

FileLock::~FileLock() {
    ::close(m_fd);
}

FolderLock::FolderLock(const QString &folder) {
    m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened leaves m_fd at -1, so locked() reports false, the same as
    // when someone else holds the lock.
    if (m_fd < 0)
        return;
    int result = 0;
    // With LOCK_NB a lock held elsewhere fails at once with an error other than EINTR; only an
    // interrupted call is retried.
    while ((result = ::flock(m_fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

FolderLock::~FolderLock() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool readWholeFile(const QString &path, QByteArray &bytes, QString &reason) {
    bytes.clear();
    reason.clear();
    Descriptor file{::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) {
        // ENOENT is the one failure that leaves reason empty, which callers read as "no file yet".
        if (errno != ENOENT)
            reason = systemReason(errno);
        return false;
    }
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            reason = systemReason(errno);
            // A read error drops what was read so far, so bytes never holds part of a file when
            // false is returned.
            bytes.clear();
            return false;
        }
        bytes.append(buffer, n);
    }
}

void replaceFile(const QString &path, const QByteArray &bytes, int permissions) {
    const QByteArray target = QFile::encodeName(path);
    mode_t mode = 0;
    bool setMode = permissions >= 0;
    // With no permissions given, the existing file's permission, setuid, setgid and sticky bits
    // are kept. A missing file leaves setMode false, and any other stat failure aborts before
    // anything is made.
    if (setMode) {
        mode = static_cast<mode_t>(permissions);
    } else {
        struct stat old {};
        if (::stat(target.constData(), &old) == 0) {
            mode = old.st_mode & 07777;
            setMode = true;
        } else if (errno != ENOENT) {
            cannotWrite(path, errno);
        }
    }

    // A new file is made private and given its mode before anything is written, so a secret never lies
    // in a file that others may read; without a mode to keep, the umask decides as for any new file.
    Descriptor out;
    QByteArray temporary;
    // O_EXCL refuses a name that exists, so a new random suffix is drawn on EEXIST. Attempts 0 to
    // 10 try at most eleven names before giving up.
    for (int attempt = 0; out.fd < 0; ++attempt) {
        temporary = target + ".new" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        out.fd =
            ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, setMode ? 0600 : 0666);
        if (out.fd < 0 && (errno != EEXIST || attempt == 10))
            cannotWrite(path, errno);
    }
    // The descriptor, when still open, closes as the error leaves.
    const auto fail = [&](int error) {
        ::unlink(temporary.constData());
        cannotWrite(path, error);
    };
    if (setMode && ::fchmod(out.fd, mode) != 0)
        fail(errno);
    // The fsync comes before the rename, so the new content is on disk before its name replaces
    // the old file. A failing close is raised like any other error.
    if (!writeAll(out.fd, bytes) || ::fsync(out.fd) != 0)
        fail(errno);
    if (::close(out.release()) != 0)
        fail(errno);
    // The temporary file sits in the same folder, so the rename swaps the names in one step.
    if (::rename(temporary.constData(), target.constData()) != 0)
        fail(errno);
    // The folder is synced only after the rename, to make the new name durable; a failure there is
    // only logged.
    syncFolderNamed(QFile::encodeName(QFileInfo(path).absolutePath()));
}

void copyToNewFile(const QString &source, const QString &path, int permissions) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取文件 %1：%2").arg(source, in.errorString()));
    const QByteArray target = QFile::encodeName(path);
    // O_EXCL turns an existing path into an error before anything is written. Mode 0600 keeps the
    // copy private until fchmod sets the requested bits.
    Descriptor out{::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
    if (out.fd < 0)
        cannotWrite(path, errno);
    const auto fail = [&](int error) {
        ::unlink(target.constData());
        cannotWrite(path, error);
    };
    if (::fchmod(out.fd, static_cast<mode_t>(permissions)) != 0)
        fail(errno);
    QByteArray buffer;
    // read() returns an empty array both at the end and on error, so the loop stops either way.
    // in.error() tells the two apart afterwards, and EIO stands in for an errno that QFile does
    // not give.
    while (!(buffer = in.read(1 << 16)).isEmpty()) {
        if (!writeAll(out.fd, buffer))
            fail(errno);
    }
    if (in.error() != QFileDevice::NoError)
        fail(EIO);
    if (::fsync(out.fd) != 0)
        fail(errno);
    if (::close(out.release()) != 0)
        fail(errno);
}

void syncFolder(const QString &folder) {
    syncFolderNamed(QFile::encodeName(folder));
}

void syncToDisk(const QString &path) {
    // A read-only descriptor is enough for fsync, and a folder could not be opened for writing
    // anyway.
    Descriptor file{::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0 || ::fsync(file.fd) != 0)
        cannotWrite(path, errno);
}

} // namespace qv::os
