/*
 * Tests where the program folder comes from and how programPath joins names to it. The first test
 * starts a copy of the probe in a folder whose name has a space. While the probe runs, the test
 * renames a new copy over its executable or deletes it, then has the probe print programFolder().
 * The second test sets the folder directly and checks which backslashes turn into slashes.
 */
#include "platform/os/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

// The in-place updater replaces the running program's file; the program goes on using its folder.
TEST(ProgramFolder, HoldsAfterTheRunningProgramsFileIsReplacedOrDeleted) {
    enum class Change { Replace, Delete };
    for (const Change change : {Change::Replace, Change::Delete}) {
        SCOPED_TRACE(change == Change::Replace ? "replaced" : "deleted");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // canonicalPath resolves links in the temporary path, so the expected output can be
        // compared as plain text with what the probe prints.
        const QString folder = QDir(dir.path()).canonicalPath() + QStringLiteral("/quor vane");
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString program = folder + QStringLiteral("/probe");
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUORVANE_PROBE_EXE), program));

        QProcess probe;
        probe.start(program, {});
        ASSERT_TRUE(probe.waitForStarted(10000));
        ASSERT_TRUE(probe.waitForReadyRead(10000));
        // The probe prints ready only once it is running, so the change below happens to a program
        // that is already loaded.
        ASSERT_EQ(probe.readLine().trimmed(), QByteArray("ready"));

        if (change == Change::Replace) {
            const QString next = folder + QStringLiteral("/probe.new");
            ASSERT_TRUE(QFile::copy(QStringLiteral(QUORVANE_PROBE_EXE), next));
            ASSERT_EQ(
                std::rename(QFile::encodeName(next).constData(), QFile::encodeName(program).constData()), 0);
        } else {
            ASSERT_TRUE(QFile::remove(program));
        }
        // On Linux the exe link of a process gets the " (deleted)" suffix once its file has been
        // renamed over or removed, which proves the change reached the running image.
        ASSERT_TRUE(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(probe.processId()))
                        .endsWith(QStringLiteral(" (deleted)")));

        probe.write("go\n");
        probe.closeWriteChannel();
        ASSERT_TRUE(probe.waitForFinished(10000));
        // The printed folder ends with a slash.
        EXPECT_EQ(probe.readAll().trimmed().toStdString(), (folder + QLatin1Char('/')).toStdString());
    }
}

TEST(ProgramFolder, OnlyTheRelativeNamesBackslashesBecomeSlashes) {
    const struct {
        QString folder, name, path;
    } cases[] = {
        {"/opt/quor\\vane/", "data\\main.swf", "/opt/quor\\vane/data/main.swf"},
        {"/opt/quor\\vane/", "/opt/quor\\vane/data\\sub\\q1.swf", "/opt/quor\\vane/data/sub/q1.swf"},
        {"/opt/quor\\vane", "/opt/quor\\vane/data\\main.swf", "/opt/quor\\vane/data/main.swf"},
        {"/opt/quorvane/", "data/main.swf", "/opt/quorvane/data/main.swf"},
        {"/opt/quorvane/", "/tmp/a\\b.swf", "/tmp/a/b.swf"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Backslashes inside the folder itself stay as they are, as in the first three cases;
        // those after it turn into slashes. In the last case the name is absolute and outside the
        // folder, so every backslash turns.
        qv::os::setProgramFolder(c.folder);
        EXPECT_EQ(qv::os::programPath(c.name).toStdString(), c.path.toStdString());
    }
    // Clears the folder set here so that later tests in the process do not inherit it.
    qv::os::setProgramFolder({});
}

} // namespace
