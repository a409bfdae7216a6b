#pragma once

#include <QByteArray>
#include <QString>

namespace qv::os {

// An exclusive lock on "<path>.lock", held while the object lives. The file at path is replaced by a
// rename, so its own inode cannot carry a lock from one writer to the next. Throws qv::Error naming path.
class FileLock {
public:
    explicit FileLock(const QString &path);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

private:
    int m_fd = -1;
};

// An exclusive lock on a folder itself, taken only when nobody holds it (no waiting, no file made); held
// while the object lives.
class FolderLock {
public:
    explicit FolderLock(const QString &folder);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;
    bool locked() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// The whole content of the file at path. False with an empty reason when there is no such file, false
// with the system's reason when it exists but cannot be read.
bool readWholeFile(const QString &path, QByteArray &bytes, QString &reason);

// Puts bytes in place of the file at path in one step: they go to a new file in the same folder, which
// reaches the disk before it is renamed over path. On any failure the old file stays as it was and
// qv::Error names path. permissions < 0 keeps those of the old file (a new one gets the umask's).
void replaceFile(const QString &path, const QByteArray &bytes, int permissions = -1);

// Copies the file at source to a new file at path, which must not exist yet, with the given permission
// bits, through to the disk. On any failure nothing stays at path and qv::Error names the file at fault.
void copyToNewFile(const QString &source, const QString &path, int permissions);

// Makes the names of the files just made or renamed in folder durable; a failure is only logged, as the
// files are in place already.
void syncFolder(const QString &folder);

// Makes the file or folder at path, as it stands, reach the disk: a file's content, a folder's names. Raises
// qv::Error naming path when it cannot.
void syncToDisk(const QString &path);

} // namespace qv::os
