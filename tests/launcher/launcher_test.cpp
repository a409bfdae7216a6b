/*
 * Checks the launcher that sits next to the main program. A copy is run from an unrelated working
 * folder, and the program beside it, a shell script written by placeProgram, records its argument
 * count and arguments in started.txt. runLauncher runs first; waitForMarker then polls for that
 * file, because the launched program can still be running after the launcher has exited.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// A copy of the launcher in a folder of its own, with (or without) a stand-in main program beside it that
// writes its arguments and its current folder into a marker file.
class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_elsewhere.isValid());
        m_start = m_dir.filePath(QStringLiteral("start"));
        // The copy sits alone in a temporary folder, so the only program beside it is whatever
        // placeProgram writes.
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUORVANE_BINARY_DIR "/bin/start"), m_start));
        m_marker = m_dir.filePath(QStringLiteral("started.txt"));
    }

    void placeProgram() {
        const QString program = m_dir.filePath(QStringLiteral("quorvane"));
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Writing to started.tmp and then renaming it makes started.txt appear complete, so the
        // poll never reads a half-written line.
        f.write("#!/bin/sh\necho \"args:$#:$*\" > \"$(dirname \"$0\")/started.tmp\"\n"
                "mv \"$(dirname \"$0\")/started.tmp\" \"$(dirname \"$0\")/started.txt\"\n");
        f.close();
        // Without the owner execute bit the launcher could not start the script.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }

    int runLauncher(const QStringList &arguments) {
        QProcess p;
        // Running from another folder proves the launcher finds the program by its own location,
        // not by the current folder.
        p.setWorkingDirectory(m_elsewhere.path());
        p.start(m_start, arguments);
        EXPECT_TRUE(p.waitForFinished(20000));
        m_stderr = p.readAllStandardError();
        // A crash or kill reads as -1, so it can never pass as exit code 0.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QByteArray waitForMarker() {
        QElapsedTimer timer;
        timer.start();
        while (!QFile::exists(m_marker) && timer.elapsed() < 5000)
            QThread::msleep(20);
        QFile f(m_marker);
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("<not started>");
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_elsewhere;
    QString m_start;
    QString m_marker;
    QByteArray m_stderr;
};

TEST_F(LauncherTest, StartsTheProgramBesideItFromAnyFolderWithoutArguments) {
    placeProgram();
    EXPECT_EQ(runLauncher({QStringLiteral("--flag"), QStringLiteral("file.txt")}), 0);
    // "args:0:" means $# was 0, so the arguments given to the launcher are not passed on.
    EXPECT_EQ(waitForMarker(), QByteArray("args:0:"));
}

TEST_F(LauncherTest, MissingProgramEndsSilently) {
    EXPECT_EQ(runLauncher({}), 0);
    EXPECT_FALSE(m_stderr.contains("quorvane")) << m_stderr.constData();
    // Gives a wrongly started program time to write the marker before its absence is checked.
    QThread::msleep(200);
    EXPECT_FALSE(QFile::exists(m_marker));
}

} // namespace
