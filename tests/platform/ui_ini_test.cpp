/*
 * Tests how IniFile reads and writes a settings file. It must give defaults for anything absent,
 * keep untouched bytes, ignore case in names, cache nothing, keep permissions and lose no key when
 * several processes write at once. Failure tests block a write with a full or read-only tmpfs, no
 * free inode, a file-size limit or missing permissions. Each expects a qv::Error that names the
 * file, the old contents intact, and no file left beside it except the lock file. Tests that
 * change limits or the user run in a child process and report back through writeAndTell's result.
 */
#include "platform/Error.h"
#include "platform/os/IniFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using qv::os::IniFile;

using qv::testing::contents;
using qv::testing::store;

struct Ini : testing::Test {
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("profile.ini")); }
};

TEST_F(Ini, MissingFileSectionOrKeyReadsTheDefault) {
    IniFile ini(path());
    // Reading a missing file gives the default and creates nothing.
    EXPECT_EQ(ini.readString("operate", "examViewKind", "0"), "0");
    EXPECT_FALSE(QFile::exists(path()));

    store(path(), "[other]\nexamViewKind=1\n[operate]\nerrorOpeKind=1\n");
    EXPECT_EQ(ini.readString("operate", "examViewKind", "0"), "0");
    EXPECT_EQ(ini.readString("missing", "errorOpeKind", "0"), "0");
}

TEST_F(Ini, FirstWriteCreatesTheFileWithThatKeyOnly) {
    IniFile ini(path());
    ini.writeString("operate", "examViewKind", "1");
    ASSERT_TRUE(QFile::exists(path()));
    EXPECT_EQ(ini.readString("operate", "examViewKind", "0"), "1");
    EXPECT_EQ(ini.readString("operate", "errorOpeKind", "0"), "0");
    const QByteArray text = contents(path());
    EXPECT_TRUE(text.contains("[operate]"));
    // A single "=" shows that only the written key went in.
    EXPECT_EQ(text.count('='), 1);
}

TEST_F(Ini, WriteChangesOnlyItsKeyAndKeepsEverythingElse) {
    store(path(),
          "; settings\r\n[operate]\r\nexamViewKind=0\r\nerrorOpeKind=1\r\n\r\n[window]\r\nleft=10\r\n");
    IniFile ini(path());
    ini.writeString("operate", "examViewKind", "1");
    const QByteArray text = contents(path());
    EXPECT_TRUE(text.contains("; settings"));
    EXPECT_TRUE(text.contains("[window]"));
    EXPECT_EQ(ini.readString("window", "left", ""), "10");
    EXPECT_EQ(ini.readString("operate", "errorOpeKind", "0"), "1");
    EXPECT_EQ(ini.readString("operate", "examViewKind", "0"), "1");
    // The key changed in place; no second copy was appended.
    EXPECT_EQ(text.count("examViewKind"), 1);

    // A new key in an existing section must leave that section's other key alone.
    ini.writeString("window", "top", "5");
    EXPECT_EQ(ini.readString("window", "top", ""), "5");
    EXPECT_EQ(ini.readString("window", "left", ""), "10");
}

TEST_F(Ini, SectionAndKeyNamesIgnoreCase) {
    store(path(), "[OPERATE]\nExamViewKind=1\n");
    IniFile ini(path());
    EXPECT_EQ(ini.readString("operate", "examviewkind", "0"), "1");
    ini.writeString("Operate", "EXAMVIEWKIND", "0");
    EXPECT_EQ(ini.readString("OPERATE", "ExamViewKind", "1"), "0");
    // One lowercase match shows the write found the existing key despite its case and did not add
    // another.
    EXPECT_EQ(contents(path()).toLower().count("examviewkind"), 1);
}

TEST_F(Ini, NothingIsCached) {
    IniFile ini(path());
    ini.writeString("operate", "errorOpeKind", "1");
    // The file is rewritten behind the object's back, and the read must see the new value.
    store(path(), "[operate]\nerrorOpeKind=0\n");
    EXPECT_EQ(ini.readString("operate", "errorOpeKind", "1"), "0");
}

TEST(IniWrite, AWriteThatCannotHappenRaises) {
    // Not even root can create a file there.
    IniFile ini(QStringLiteral("/proc/self/profile.ini"));
    EXPECT_THROW(ini.writeString("operate", "examViewKind", "1"), qv::Error);
    // The failed write leaves nothing that reads back.
    EXPECT_EQ(ini.readString("operate", "examViewKind", "0"), "0");
}

// The outcome of a write in a child process, for the parent to check.
enum WriteOutcome { Raised = 0, Succeeded = 1, RaisedWithoutTheFileName = 2 };

int writeAndTell(const QString &path, const QString &key, const QString &value) {
    try {
        IniFile(path).writeString("operate", key, value);
    } catch (const qv::Error &e) {
        // An error counts as Raised only when its message names the file, so an unnamed error
        // stands apart.
        return e.message().contains(path) ? Raised : RaisedWithoutTheFileName;
    }
    return Succeeded;
}

// Files that a write left beside the settings file, its lock file apart.
QStringList leftovers(const QString &folder) {
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.removeAll(QStringLiteral("profile.ini"));
    // A write may leave the lock file behind; filler is the full-disk test's own file.
    names.removeAll(QStringLiteral("profile.ini.lock"));
    names.removeAll(QStringLiteral("filler"));
    return names;
}

const QByteArray Original = "[operate]\r\nexamViewKind=0\r\nerrorOpeKind=1\r\n\r\n[window]\r\nleft=10\r\n";

struct SmallDisk : testing::Test {
    QTemporaryDir dir;
    QString folder;
    QString path;
    // Each call mounts a fresh private tmpfs with the given options and stores Original there.
    // Without the privilege the test is skipped, so callers must check IsSkipped.
    void mountDisk(const char *options) {
        folder = dir.filePath(QStringLiteral("disk"));
        ASSERT_TRUE(QDir().mkpath(folder));
        if (!qv::testing::mountPrivateTmpfs(folder, options)) {
            GTEST_SKIP() << "no privileges for a private tmpfs";
        }
        path = folder + QStringLiteral("/profile.ini");
        store(path, Original);
    }
    // Unmounts whatever is still mounted. The loop test clears folder after its own unmount, so
    // nothing is unmounted twice.
    void TearDown() override {
        if (!folder.isEmpty())
            qv::testing::unmount(folder);
    }
};

TEST_F(SmallDisk, OnAFullDiskTheWriteRaisesAndTheOldFileStays) {
    mountDisk("size=64k");
    if (IsSkipped())
        return;
    QFile filler(folder + QStringLiteral("/filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'x');
    // Writes 4 KiB blocks until one comes up short, which leaves the 64k disk full. Unbuffered
    // makes each write reach the filesystem at once.
    while (filler.write(block) == block.size()) {
    }
    filler.close();

    EXPECT_EQ(writeAndTell(path, "examViewKind", "1"), Raised);
    EXPECT_EQ(contents(path), Original);
    EXPECT_EQ(leftovers(folder), QStringList());
}

// A folder that cannot take a new file: no inode left (with and without the lock file made by an
// earlier write) or mounted read-only. The file itself could still be written in place.
TEST_F(SmallDisk, AFolderThatCannotTakeANewFileRaisesAndTheOldFileStays) {
    struct Case {
        const char *name;
        const char *options;
        bool lockFileThere;
        bool readOnly;
    };
    // By the case names, the inode count covers the root folder and profile.ini. So 2 leaves none
    // for a new file, and 3 leaves just the one the lock file takes.
    const Case cases[] = {
        {"no inode left", "size=64k,nr_inodes=2", false, false},
        {"no inode left, lock file there", "size=64k,nr_inodes=3", true, false},
        {"read-only", "size=64k", false, true},
        {"read-only, lock file there", "size=64k", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        mountDisk(c.options);
        if (IsSkipped())
            return;
        // The lock file is made before the read-only remount, so it is there as it would be after
        // an earlier write.
        if (c.lockFileThere)
            store(path + QStringLiteral(".lock"), {});
        if (c.readOnly) {
            ASSERT_TRUE(qv::testing::remountReadOnly(folder));
        }
        EXPECT_EQ(writeAndTell(path, "examViewKind", "1"), Raised);
        EXPECT_EQ(contents(path), Original);
        EXPECT_EQ(leftovers(folder), QStringList());
        // Each case unmounts its own disk and clears folder, so the next mountDisk starts fresh
        // and TearDown finds nothing left.
        qv::testing::unmount(folder);
        folder.clear();
    }
}

TEST_F(Ini, AWriteBeyondTheFileSizeLimitRaisesAndTheOldFileStays) {
    store(path(), Original);
    const int outcome = qv::testing::runInChild([&] {
        // Writing past RLIMIT_FSIZE sends SIGXFSZ, which would kill the child; ignoring it makes
        // the write fail with an error instead. The 16-byte limit is below the size of Original,
        // so the new file cannot be written whole.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16, 16};
        // A return value apart from the three outcomes, so a failed setup is not taken for a
        // result.
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 97;
        return writeAndTell(path(), "examViewKind", "1");
    });
    EXPECT_EQ(outcome, Raised);
    EXPECT_EQ(contents(path()), Original);
    EXPECT_EQ(leftovers(dir.path()), QStringList());
}

// Root reads and creates files everywhere, so there the writer runs as nobody, owner of file and folder.
TEST_F(Ini, AFileThatCannotBeReadOrAFolderThatCannotBeWrittenRaisesAndTheOldFileStays) {
    struct Case {
        const char *name;
        mode_t fileMode;
        mode_t folderMode;
    };
    const Case cases[] = {
        {"file that cannot be read", S_IWUSR, S_IRWXU},
        {"folder that takes no new file", S_IRUSR | S_IWUSR, S_IRUSR | S_IXUSR},
    };
    // Root would pass both permission checks. So as root, the file and folder are given to the
    // unprivileged user and the child switches to it, group first, since setgid fails once the
    // user ID is no longer root.
    const bool asRoot = geteuid() == 0;
    const QByteArray folder = dir.path().toLocal8Bit();
    const QByteArray file = path().toLocal8Bit();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store(path(), Original);
        if (asRoot) {
            ASSERT_EQ(chown(folder.constData(), 65534, 65534), 0);
            ASSERT_EQ(chown(file.constData(), 65534, 65534), 0);
        }
        ASSERT_EQ(chmod(file.constData(), c.fileMode), 0);
        ASSERT_EQ(chmod(folder.constData(), c.folderMode), 0);
        const int outcome = qv::testing::runInChild([&] {
            if (asRoot && (setgid(65534) != 0 || setuid(65534) != 0))
                return 97;
            return writeAndTell(path(), "examViewKind", "1");
        });
        // Permissions are restored before the checks so contents and leftovers can be read and the
        // next case can store again.
        ASSERT_EQ(chmod(folder.constData(), S_IRWXU), 0);
        ASSERT_EQ(chmod(file.constData(), S_IRUSR | S_IWUSR), 0);
        EXPECT_EQ(outcome, Raised);
        EXPECT_EQ(contents(path()), Original);
        EXPECT_EQ(leftovers(dir.path()), QStringList());
    }
}

TEST_F(Ini, LinesTheWriteDoesNotTouchKeepTheirBytes) {
    struct Case {
        const char *name;
        QByteArray before;
        const char *section;
        const char *key;
        QString value;
        QByteArray after;
    };
    // "\\x81\\x5D" is one GBK character whose second byte is "]".
    const Case cases[] = {
        {"bytes that are no code page 936 around the changed key",
         "; \xFF\x80 note\n[operate]\nname=\x80\xFF\xFE\nexamViewKind=0\nother=\xA1\n", "operate",
         "examViewKind", "1", "; \xFF\x80 note\n[operate]\nname=\x80\xFF\xFE\nexamViewKind=1\nother=\xA1\n"},
        {"a new key keeps the line ends of the file", "[operate]\nerrorOpeKind=1\n\n[x\x81\x5D]\nleft=\xFF\n",
         "operate", "examViewKind", "1",
         "[operate]\nerrorOpeKind=1\nexamViewKind=1\n\n[x\x81\x5D]\nleft=\xFF\n"},
        {"a GBK section name that holds the byte of a bracket", "[x\x81\x5D]\r\nleft=\xFF\r\n",
         "x\xE4\xB9\x9A", "left", "\xE4\xB8\xAD", "[x\x81\x5D]\r\nleft=\xD6\xD0\r\n"},
        {"a new section after a last line without its line end", "[window]\r\nleft=\xFE", "operate",
         "examViewKind", "1", "[window]\r\nleft=\xFE\r\n[operate]\r\nexamViewKind=1\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store(path(), c.before);
        // The section comes in as UTF-8. In the expected bytes only the changed or added line
        // differs. An added line takes the line end the file already uses, and a missing final
        // line end is supplied first.
        IniFile(path()).writeString(QString::fromUtf8(c.section), c.key, c.value);
        EXPECT_EQ(contents(path()), c.after);
    }
}

TEST_F(Ini, AWriteKeepsTheFilesPermissions) {
    for (const mode_t mode : {0600, 0640, 0644}) {
        store(path(), Original);
        ASSERT_EQ(chmod(path().toLocal8Bit().constData(), mode), 0);
        IniFile(path()).writeString("operate", "examViewKind", "1");
        struct stat st {};
        ASSERT_EQ(stat(path().toLocal8Bit().constData(), &st), 0);
        // Masking with 07777 compares only the permission bits, not the file type.
        EXPECT_EQ(st.st_mode & 07777, mode);
    }
}

TEST_F(Ini, WritersInOtherProcessesLoseNoKey) {
    store(path(), "[window]\r\nleft=10\r\n");
    // With 300 writes each, the processes' read-modify-write cycles overlap; a lost update would
    // leave a writer's key missing or stale.
    constexpr int Writes = 300;
    const QString writers[] = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    QList<pid_t> children;
    for (const QString &writer : writers) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // The child stops at its first failed write and reports it through its exit status. _exit
        // skips the exit handlers the forked copy inherited from the parent.
        if (pid == 0) {
            int rc = 0;
            for (int i = 0; i < Writes && rc == 0; ++i)
                rc = writeAndTell(path(), writer, writer + QString::number(i)) == Succeeded ? 0 : 1;
            _exit(rc);
        }
        children.append(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    IniFile ini(path());
    for (const QString &writer : writers)
        EXPECT_EQ(ini.readString("operate", writer, "none"), writer + QString::number(Writes - 1));
    EXPECT_EQ(ini.readString("window", "left", ""), "10");
}

} // namespace
