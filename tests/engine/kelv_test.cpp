/*
 * Tests the static TKelv helpers: sorting a screen size into a fit class against two threshold
 * tables, splitting text, MD5 over code page 936 bytes, a chained MD5, the program folder, and
 * ending processes by executable name. The screen-size and program-folder tests set overrides and
 * pass an empty value before returning. The kill tests start real children from copies of
 * /bin/sleep under unique names. The fixture records each child, and TearDown kills and reaps any
 * child a test has not reaped itself.
 */
#include "engine/Kelv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct FitCase {
    int tid, width, height, expected;
};

// Each row pins one size to one result, and the pairs of rows that differ by one pixel, such as
// 800x600 and 799x600 in class 1 or 1024x768 and 1000x768 in class 2, mark where one result ends
// and the next begins.
TEST(KelvTest, ScreenFitFollowsBothThresholdTables) {
    const FitCase cases[] = {
        // class 1
        {1, 800, 600, FitFullScreen},
        {1, 1024, 600, FitCompact},
        {1, 799, 600, FitTooSmall},
        {1, 800, 599, FitTooSmall},
        {1, 1024, 768, FitFramed},
        {1, 1280, 1024, FitFramed},
        {1, 640, 800, FitFramed},
        // class 2
        {2, 1024, 768, FitFullScreen},
        {2, 1366, 768, FitCompact},
        {2, 1280, 800, FitCompact},
        {2, 1152, 864, FitFullScreen},
        {2, 1279, 899, FitFullScreen},
        {2, 1440, 900, FitFramed},
        {2, 1280, 1024, FitFramed},
        {2, 1280, 720, FitTooSmall},
        {2, 1000, 768, FitTooSmall},
    };
    for (const FitCase &c : cases) {
        TKelv::SetScreenSize(QSize(c.width, c.height));
        // The streamed message names the class and size, so a failing row can be told apart from
        // the fifteen others.
        EXPECT_EQ(TKelv::ScreenFit(c.tid), c.expected)
            << "class " << c.tid << " " << c.width << "x" << c.height;
    }
    TKelv::SetScreenSize({});
}

TEST(KelvTest, ScreenFitReadsTheScreenAtEveryCall) {
    QSize screen(800, 600);
    // The source is a callback that captures screen by reference, so changing screen between the
    // two calls must change the result: 800x600 gives FitFullScreen and then 1280x1024 gives
    // FitFramed.
    TKelv::SetScreenSizeSource([&] { return screen; });
    EXPECT_EQ(TKelv::ScreenFit(1), FitFullScreen);
    screen = QSize(1280, 1024);
    EXPECT_EQ(TKelv::ScreenFit(1), FitFramed);
    TKelv::SetScreenSizeSource({});
}

// Empty pieces are kept at the start, middle and end, and no piece is trimmed. A text without the
// separator gives one piece, and the empty text gives one empty piece rather than none.
TEST(KelvTest, SplitKeepsEveryPiece) {
    const struct {
        QString text, sep;
        QStringList pieces;
    } cases[] = {
        {"3.5|a|b", "|", {"3.5", "a", "b"}},
        {"2.1", "|", {"2.1"}},
        {"", "|", {""}},
        {"|", "|", {"", ""}},
        {"1-2,,3-4", ",", {"1-2", "", "3-4"}},
        {"1-2,", ",", {"1-2", ""}},
        {" a , b ", ",", {" a ", " b "}},
        {"中文|考试", "|", {"中文", "考试"}},
        {"億|亅", "|", {"億", "亅"}}, // in code page 936 both end with the byte of "|"
    };
    for (const auto &c : cases)
        EXPECT_EQ(TKelv::Split(c.text, c.sep), c.pieces) << c.text.toStdString();
}

TEST(KelvTest, Md5HashesTheCodePage936Bytes) {
    // The digests are upper-case hex, and the empty string hashes as zero bytes, giving the
    // well-known MD5 of empty input.
    EXPECT_EQ(TKelv::Md5Hex(QString()), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_EQ(TKelv::Md5Hex(QStringLiteral("中文")), QStringLiteral("BCCE109775E8E1972E9F5FCDA3E12895"));
    // Besides the right digest, the test pins the digest it must not give, so a UTF-8 encoding
    // shows up as its own failure message.
    EXPECT_NE(TKelv::Md5Hex(QStringLiteral("中文")), QStringLiteral("A7BAC2239FCDCB3A067903D8077C4A07"))
        << "hashed as UTF-8";
}

TEST(KelvTest, Md5ChainHashesTheInnerHashAfterA) {
    // The three rows include an empty third argument and an empty first argument, and the fixed
    // digests pin the exact order and encoding in which the parts are combined.
    EXPECT_EQ(TKelv::Md5Chain(QStringLiteral("SignText123456789"), QStringLiteral("中文Excel"),
                              QStringLiteral("2.5")),
              QStringLiteral("651E6CFBFE063097B22A7027D289C891"));
    EXPECT_EQ(TKelv::Md5Chain(QStringLiteral("x"), QStringLiteral("abc"), QString()),
              QStringLiteral("D6A10B385DC93EE93B983D9834B74F89"));
    EXPECT_EQ(TKelv::Md5Chain(QString(), QStringLiteral("b"), QStringLiteral("c")),
              QStringLiteral("EA68CDCA25CC128BF3DB3A1FD00942D1"));
}

TEST(KelvTest, ProgramFolderIsTheExecutablesFolderWithASlash) {
    // The canonical path resolves /proc/self/exe to the real file of the running test binary, so
    // the expected folder is where that binary lives and carries a trailing slash.
    const QString own = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    EXPECT_EQ(TKelv::ProgramFolder(), QFileInfo(own).absolutePath() + QLatin1Char('/'));
    // The override has no trailing slash, and ProgramFolder is expected to add one.
    TKelv::SetProgramFolder(QStringLiteral("/opt/q"));
    EXPECT_EQ(TKelv::ProgramFolder(), QStringLiteral("/opt/q/"));
    TKelv::SetProgramFolder({});
}

// A name no other process on the machine has: the kills below end every process of the name.
QString uniqueName(const QString &prefix) {
    // The pid keeps names from parallel runs apart, and the random 32-bit value, written as 8
    // zero-padded hex digits, keeps names apart within one run.
    return QStringLiteral("%1-%2-%3")
        .arg(prefix)
        .arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

// Real child processes started from copies of /bin/sleep under chosen names.
class KillTest : public ::testing::Test {
protected:
    pid_t spawn(const QString &name) {
        const QString exe = dir.filePath(name);
        // Two spawns under one name share one copy, so the copy is made only the first time.
        if (!QFile::exists(exe)) {
            EXPECT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), exe));
        }
        const QByteArray path = exe.toLocal8Bit();
        const pid_t pid = fork();
        // In the child, the copy runs with the argument 30, so it sleeps for 30 seconds. If exec
        // fails, _exit(127) ends the child at once so it never goes on to run the test code.
        if (pid == 0) {
            execl(path.constData(), path.constData(), "30", static_cast<char *>(nullptr));
            _exit(127);
        }
        // The pid is recorded before the wait, so TearDown still kills and reaps the child if the
        // wait below runs out.
        children.push_back(pid);
        // Until exec has happened the child's exe is still ours.
        for (int i = 0; i < 200; ++i) {
            if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == exe)
                break;
            usleep(5000);
        }
        return pid;
    }
    // True when the child ended by a signal within a second.
    bool killed(pid_t pid) {
        // The loop polls without blocking for about one second. A child that is still running, or
        // one that exited on its own, gives false.
        for (int i = 0; i < 200; ++i) {
            int status = 0;
            const pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                // A reaped pid is dropped from children, so TearDown never signals or waits on a
                // pid the system may have given to another process.
                std::erase(children, pid);
                return WIFSIGNALED(status);
            }
            usleep(5000);
        }
        return false;
    }
    void TearDown() override {
        for (pid_t pid : children) {
            ::kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    QTemporaryDir dir;
    std::vector<pid_t> children;
};

TEST_F(KillTest, EndsEveryProcessOfTheNameInAnyLetterCase) {
    const QString stem = uniqueName(QStringLiteral("upDateDown"));
    // a and b share a name, bare is the same stem in upper case without ".exe", and other only
    // starts with the stem, so the expectations require a match that ignores case and the suffix
    // but is not a prefix match.
    const pid_t a = spawn(stem + QStringLiteral(".exe"));
    const pid_t b = spawn(stem + QStringLiteral(".exe"));
    const pid_t bare = spawn(stem.toUpper());
    const pid_t other = spawn(stem + QStringLiteral("New.exe"));
    QString mixed = stem + QStringLiteral(".exe");
    // This flips the case of every second character, for example "upDate…" becomes "UpdAtE…", so
    // the name passed matches none of the spawned names letter for letter.
    for (qsizetype i = 0; i < mixed.size(); i += 2)
        mixed[i] = mixed.at(i).isUpper() ? mixed.at(i).toLower() : mixed.at(i).toUpper();
    TKelv::KillProcessByExe(mixed);
    EXPECT_TRUE(killed(a));
    EXPECT_TRUE(killed(b));
    EXPECT_TRUE(killed(bare));
    // To pass, other must still be running after the whole one-second wait.
    EXPECT_FALSE(killed(other));
}

// Set in the copy of this test program that the test below runs under a name of its own.
constexpr char CallerVariable[] = "QV_KELV_TEST_CALLER";

TEST_F(KillTest, NeverEndsTheCaller) {
    // This branch runs only in the copied test binary. Its twin is a sleeper with exactly the
    // caller's own file name, so killing by that name must end the twin but spare the calling
    // process.
    if (qEnvironmentVariableIsSet(CallerVariable)) {
        const QString own =
            QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), -1);
        const pid_t twin = spawn(own);
        TKelv::KillProcessByExe(own);
        EXPECT_TRUE(killed(twin));
        // A name that no process has must return without ending or failing the caller.
        TKelv::KillProcessByExe(uniqueName(QStringLiteral("no-such-program")) + QStringLiteral(".exe"));
        return; // still running: the exit code tells the parent
    }
    // The parent copies its own test binary under a unique name and runs only this test in it,
    // with the variable set so the copy takes the branch above.
    const QString caller = dir.filePath(uniqueName(QStringLiteral("kelvCaller")));
    ASSERT_TRUE(QFile::copy(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(), caller));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(CallerVariable), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    // Merged channels put the child's gtest output and its errors into the one buffer printed on
    // failure.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(caller, {QStringLiteral("--gtest_filter=KillTest.NeverEndsTheCaller")});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QByteArray output = process.readAll();
    // If KillProcessByExe had ended the caller, the child would end by a signal, and the exit
    // status, the exit code and the missing PASSED line would each show it.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << output.constData();
    EXPECT_EQ(process.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}

} // namespace
