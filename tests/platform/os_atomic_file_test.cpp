#include "platform/Error.h"
#include "platform/os/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QStringList entries(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

TEST(AtomicFile, ReplacesWholeAndLeavesOnlyTheTarget) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a.ini"));
    qv::os::replaceFile(path, "one", 0640);
    qv::os::replaceFile(path, "two");
    QByteArray bytes;
    QString reason;
    ASSERT_TRUE(qv::os::readWholeFile(path, bytes, reason));
    EXPECT_EQ(bytes, "two");
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("a.ini")});
}

// The last step is the rename over the target; when it fails, the caller hears of it, the old entry stays
// and the new bytes leave nothing behind.
TEST(AtomicFile, FailedFinalRenameRaisesAndLeavesNoTemporary) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("target"));
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
    EXPECT_THROW(qv::os::replaceFile(path, "new"), qv::Error);
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("/inside")));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("target")});
}

// A file or folder that cannot reach the disk is an error its caller hears of, naming it.
TEST(AtomicFile, SyncToDiskTakesFilesAndFoldersAndRaisesForWhatIsNotThere) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a.bin"));
    qv::os::replaceFile(path, "one");
    EXPECT_NO_THROW(qv::os::syncToDisk(path));
    EXPECT_NO_THROW(qv::os::syncToDisk(dir.path()));
    try {
        qv::os::syncToDisk(dir.filePath(QStringLiteral("gone")));
        ADD_FAILURE() << "no error";
    } catch (const qv::Error &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(dir.filePath(QStringLiteral("gone"))));
    }
}

} // namespace
