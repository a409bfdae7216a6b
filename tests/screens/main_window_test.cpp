/*
 * Drives the main window of the question-bank program against a test bank from ProgramFixture. It
 * covers the command names its movie sends, the lists those commands open, update offers, updater
 * replacement, the ini helpers, window closing and the start-up check. Each test gets fresh
 * start-up windows from CreateStartupWindows in SetUp, which DestroyStartupWindows tears down
 * again, while Ctl, MainForm and the other forms are globals shared with the code under test.
 * Commands enter through the ScriptedEngine behind MainForm->ShockwaveFlash1. Message boxes must
 * be answered in advance through uitest::answerNextBox, because they are modal. A test that asks
 * the application to end leaves that state behind, so flushTermination clears it before the next
 * case or test.
 */
#include "engine/Kelv.h"
#include "engine/ctlModel.h"
#include "engine/dbModel.h"
#include "platform/Error.h"
#include "platform/flash/ScriptedEngine.h"
#include "platform/os/Taskbar.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/testing/UiTesting.h"
#include "screens/AppMain.h"
#include "screens/Chapter.h"
#include "screens/ChapterB.h"
#include "screens/ExamineB.h"
#include "screens/Main.h"
#include "screens/loading.h"
#include "screens/login.h"
#include "screens/reRemWarn.h"
#include "screens/scoreCount.h"
#include "screens/setting.h"
#include "tests/screens/ProgramFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestBank.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QShowEvent>
#include <QSpontaneKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using qv::flash::ScriptedEngine;
namespace uitest = qv::ui::testing;

namespace {

// The predicate is polled between 20 ms slices of event processing until the deadline passes. The
// last call decides the result, so a condition that turns true just at the deadline still counts.
template <typename P> bool waitUntil(P predicate, int ms = 3000) {
    QDeadlineTimer deadline(ms);
    while (!predicate() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return predicate();
}

// A request to terminate leaves every later loop ending at once; a short run of the application's own loop
// takes the request and clears that state, so the next case's message boxes work again.
void flushTermination() {
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    QCoreApplication::exec();
}

// True once the process has ended (a zombie counts: Qt may be the one to reap it).
bool ended(pid_t pid) {
    // If the /proc entry cannot be opened, the process is gone and reaped, which also counts as
    // ended.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The state field comes after the last ')', because the command name in parentheses may itself
    // hold ')' or spaces. In "812 (sleep) Z 1 ...", the byte two places after that ')' is 'Z', a
    // zombie.
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.size() > close + 2 && text.at(close + 2) == 'Z';
}

class MainWindowTest : public ::testing::Test {
protected:
    explicit MainWindowTest(ProgramFixture::Options options = {}) : fixture(options) {}

    void SetUp() override {
        // The practices that start here lay out their frame.
        for (const char *name : {"data/lx_A.jpg", "data/lx2_A.jpg", "data/lx_B.jpg", "data/lx2_B.jpg"}) {
            QImage frame(64, 48, QImage::Format_RGB32);
            frame.fill(Qt::darkCyan);
            frame.save(fixture.path(QLatin1String(name)), "JPG");
        }
        uitest::reset();
        // UpdateOfferAnswered is a global that an earlier test may have set, and the update tests
        // read it.
        UpdateOfferAnswered = false;
        qv::ui::Application::instance()->setTitle(ProgramFixture::title());
        // At 1280x1024 the screen is above both minimum resolutions the bank classes use (800x600
        // and 1024x768), so the start-up windows come up normally.
        qv::ui::Screen::setSize(QSize(1280, 1024));
        CreateStartupWindows();
        loadingForm->Timer2->stop(); // the splash's own tick is another test's matter
        ASSERT_NE(Ctl, nullptr);
        Ctl->FTid = 1; // as the start-up check reads it from the test bank
        MainForm->show();
    }
    void TearDown() override {
        DestroyStartupWindows();
        delete Ctl;
        // Ctl is nulled after deletion so that no dangling pointer carries into the next test's
        // SetUp check.
        Ctl = nullptr;
        qv::ui::Screen::setSize({});
        uitest::reset();
        // This runs last, so a termination requested anywhere in the test, or by the window
        // destruction, cannot cut short the next test's loops.
        flushTermination();
    }

    ScriptedEngine *mainMovie() const { return ScriptedEngine::of(MainForm->ShockwaveFlash1); }
    void send(const QString &command) {
        // Events are processed twice so that work queued while handling the first round also runs
        // before the caller checks the outcome.
        mainMovie()->sendCommand(command);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    void exec(const QString &sql) {
        qv::data::Query q(dbForm->UniConnection1);
        TdbCtl::RunStatement(q, sql);
    }

    ProgramFixture fixture;
};

TEST_F(MainWindowTest, CreationCountsAndBuildsTheCommandNames) {
    // The test bank holds eight chapters and two exam rooms, and the command names are built from
    // those counts: jhq_zhang1_ks to jhq_zhang8_ks, and jhq_gdkc1_ks and jhq_gdkc2_ks.
    EXPECT_EQ(ChapterCount, 8);
    EXPECT_EQ(ExamRoomCount, 2);
    EXPECT_EQ(ChapterCommands.first(), QStringLiteral("jhq_zhang1_ks"));
    EXPECT_EQ(ChapterCommands.last(), QStringLiteral("jhq_zhang8_ks"));
    EXPECT_EQ(ExamRoomCommands, (QStringList{"jhq_gdkc1_ks", "jhq_gdkc2_ks"}));
    // Every show loads the main movie again and plays it, and gives the taskbar back.
    EXPECT_EQ(mainMovie()->movies().last(), TKelv::ProgramFolder() + QStringLiteral("data\\main.swf"));
    EXPECT_TRUE(mainMovie()->loaded());
    EXPECT_GE(mainMovie()->plays(), 1);
    EXPECT_EQ(qv::os::Taskbar::state(), qv::os::Taskbar::State::Shown);
    EXPECT_EQ(MainForm->size(), QSize(1000, 700));
    EXPECT_EQ(mainMovie()->presentation().scale, qv::flash::ScaleMode::ExactFit);
}

TEST_F(MainWindowTest, ChapterCommandsOfEveryChapterStartItsPractice) {
    for (int i = 1; i <= 8; ++i) {
        SCOPED_TRACE(i);
        // Starting a practice hides the main window, so it is shown again before each chapter's
        // command.
        MainForm->show();
        send(QStringLiteral("jhq_zhang%1_ks").arg(i));
        EXPECT_EQ(Ctl->FMode, 1);
        EXPECT_FALSE(MainForm->isVisible());
        // Chapter i gives the test bank's two questions Qi1 and Qi2, for example Q31 and Q32 for
        // chapter 3, and the practice starts at position 1.
        EXPECT_EQ(Ctl->FQids, (QStringList{QStringLiteral("Q%1%2").arg(i).arg(1),
                                           QStringLiteral("Q%1%2").arg(i).arg(2)}));
        EXPECT_EQ(Ctl->FPos, 1);
    }
}

TEST_F(MainWindowTest, NamesNoListHoldsDoNothing) {
    // Matching is exact and case-sensitive. Numbers beyond the counts (9, or exam room 3), a
    // leading zero, a trailing space and the empty name match nothing; none of them may show a box
    // or end the program.
    for (const char *command :
         {"jhq_zhang9_ks", "jhq_zhang01_ks", "JHQ_ZHANG1_KS", "jhq_gdkc3_ks", "Quit", "quit ", ""}) {
        SCOPED_TRACE(command);
        Ctl->FMode = 0;
        send(QString::fromLatin1(command));
        EXPECT_EQ(Ctl->FMode, 0);
        EXPECT_TRUE(MainForm->isVisible());
    }
    EXPECT_TRUE(uitest::shownBoxes().isEmpty());
    EXPECT_FALSE(qv::ui::Application::instance()->isTerminated());
}

TEST_F(MainWindowTest, EmptyListsAreReportedAndTheMainWindowStays) {
    // The exam table is replaced by a single row, which is what the fixed exam room case below
    // reports as empty.
    exec(QStringLiteral("delete from exam; insert into exam values(1, '9-99')"));
    const struct {
        const char *command;
        int mode;
        QString text;
    } cases[] = {
        {"ctfx_ks", 2,
         QStringLiteral("没有可复习的错题，使用固定考场和随机考场时，未得分的试题会进入错题复习列表中")},
        {"collection_ks", 3, QStringLiteral("收藏夹为空，可将练习时遇到的难题收藏，便于加强复习")},
        {"jhq_gdkc1_ks", 4, QStringLiteral("考场为空")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        // The answer is queued before the command because the box is modal and would otherwise
        // block send. waitForAnswers confirms that a box actually consumed it.
        uitest::answerNextBox(qv::ui::Ok);
        send(QString::fromLatin1(c.command));
        ASSERT_TRUE(uitest::waitForAnswers());
        const uitest::ShownBox box = uitest::lastBox();
        EXPECT_EQ(box.caption, QStringLiteral("温馨提示"));
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.icon, qv::ui::Icon::Information);
        // The mode is still set to the command's list (2, 3 or 4) even though its count stays 0
        // and the main window remains.
        EXPECT_EQ(Ctl->FMode, c.mode);
        EXPECT_EQ(Ctl->FCount, 0);
        EXPECT_TRUE(MainForm->isVisible());
    }
}

// A bank held by another program or with damaged pages is a failure of the command, never "empty".
TEST_F(MainWindowTest, ABankThatCannotBeReadIsReportedNotShownAsAnEmptyList) {
    // A second connection to the bank file, with the same key, holds an exclusive transaction in
    // the "locked" cases.
    qv::data::Connection holder;
    holder.setDatabase(fixture.bankPath());
    holder.setEncryptionKey(qv::testing::TestKey);
    // With a 100 ms busy timeout, the program's connection gives up quickly on the held lock
    // instead of waiting.
    dbForm->UniConnection1.setBusyTimeoutMs(100);
    const QString away = fixture.bankPath() + QStringLiteral(".away");
    const struct {
        const char *bank;
        const char *command;
        const char *text;
    } cases[] = {
        {"locked", "jhq_zhang1_ks", "无法打开练习：database is locked"},
        {"locked", "ctfx_ks", "无法打开错题复习：database is locked"},
        {"locked", "collection_ks", "无法打开收藏夹：database is locked"},
        {"locked", "mnkc_ks", "无法打开考试：database is locked"},
        {"missing", "jhq_zhang1_ks", "无法打开练习：unable to open database file"},
        {"missing", "collection_ks", "无法打开收藏夹：unable to open database file"},
        {"damaged", "ctfx_ks", "无法打开错题复习：database disk image is malformed"},
        {"damaged", "collection_ks", "无法打开收藏夹：database disk image is malformed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.bank) + " " + c.command);
        const bool locked = std::string(c.bank) == "locked";
        const bool missing = std::string(c.bank) == "missing";
        if (locked) {
            holder.executeDirect(QStringLiteral("begin exclusive;"));
        } else if (missing) {
            dbForm->UniConnection1.close();
            ASSERT_TRUE(QFile::rename(fixture.bankPath(), away));
        } else {
            dbForm->UniConnection1.close();
            QFile file(fixture.bankPath());
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            // Every 4096-byte block after the first is overwritten with 'Z', which leaves the
            // first block, where SQLite keeps its header, intact. The file then opens, but reading
            // the pages fails as malformed.
            for (qint64 offset = 4096; offset < file.size(); offset += 4096) {
                file.seek(offset);
                file.write(QByteArray(4096, 'Z'));
            }
        }
        // Resetting before each case lets the check below require exactly one box for this
        // command.
        uitest::reset();
        uitest::answerNextBox(qv::ui::Ok);
        send(QString::fromLatin1(c.command));
        ASSERT_TRUE(uitest::waitForAnswers());
        // The lock is released only after the box has been answered, so the failure happens while
        // it is held and the next case starts unlocked.
        if (locked)
            holder.rollback();
        if (missing) {
            ASSERT_TRUE(QFile::rename(away, fixture.bankPath()));
        }
        // The failures use the program title as caption and the Error icon, unlike the "温馨提示"
        // information boxes for lists that are simply empty.
        ASSERT_EQ(uitest::shownBoxes().size(), 1);
        const uitest::ShownBox box = uitest::lastBox();
        EXPECT_EQ(box.caption, ProgramFixture::title());
        EXPECT_EQ(box.icon, qv::ui::Icon::Error);
        EXPECT_EQ(box.text, QString::fromUtf8(c.text));
        EXPECT_TRUE(MainForm->isVisible());
    }
}

TEST_F(MainWindowTest, ListsThatHoldQuestionsCloseTheMainWindow) {
    // coll=1 on Q32 puts exactly one question in the collection. examRorW="1" on chapter 5 marks
    // Q51 and Q52, which the ctfx_ks list then holds.
    exec(QStringLiteral(
        "update QuesCont set coll=1 where QID=\"Q32\"; update QuesCont set examRorW=\"1\" where "
        "CID=5"));
    const struct {
        const char *command;
        int mode;
        QStringList qids;
    } cases[] = {
        {"collection_ks", 3, {"Q32"}},
        {"ctfx_ks", 2, {"Q51", "Q52"}},
        {"jhq_gdkc2_ks", 4, {"Q11", "Q22"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        MainForm->show();
        send(QString::fromLatin1(c.command));
        EXPECT_EQ(Ctl->FMode, c.mode);
        EXPECT_EQ(Ctl->FQids, c.qids);
        EXPECT_FALSE(MainForm->isVisible());
        // An exam goes on to the candidate login.
        EXPECT_EQ(loginForm->isVisible(), c.mode >= 4);
        loginForm->hide();
    }
    MainForm->show();
    send(QStringLiteral("mnkc_ks"));
    EXPECT_EQ(Ctl->FMode, 5);
    // mnkc_ks sets mode 5 and counts 16 questions from the test bank before going to the login
    // form.
    EXPECT_EQ(Ctl->FCount, 16);
    EXPECT_FALSE(MainForm->isVisible());
    EXPECT_TRUE(loginForm->isVisible());
    loginForm->hide();
    EXPECT_TRUE(uitest::shownBoxes().isEmpty());
}

TEST_F(MainWindowTest, AChapterWithoutQuestionsBringsTheMainWindowBack) {
    // With chapter 4 emptied, its practice counts 0 questions and gives the main window back
    // instead of starting.
    exec(QStringLiteral("delete from QuesCont where CID=4"));
    send(QStringLiteral("jhq_zhang4_ks"));
    EXPECT_EQ(Ctl->FCount, 0);
    EXPECT_TRUE(MainForm->isVisible());
}

// The screen made smaller than the bank's minimum after start-up: no practice starts, the main menu stays.
TEST_F(MainWindowTest, APracticeOnAScreenWithoutALayoutSaysWhyAndTheMainWindowStays) {
    exec(QStringLiteral(
        "update QuesCont set coll=1 where QID=\"Q32\"; update QuesCont set examRorW=\"1\" where "
        "CID=5"));
    const QString class1 = QStringLiteral("软件运行所需的最低分辨率为800*600,请设置分辨率后再开始练习");
    const QString class2 = QStringLiteral("软件运行所需的最低分辨率为1024*768,请设置分辨率后再开始练习");
    const struct {
        const char *command;
        int mode;
        int tid;
        QSize screen;
        QString text;
    } cases[] = {
        {"jhq_zhang1_ks", 1, 1, {640, 480}, class1},
        {"ctfx_ks", 2, 1, {799, 600}, class1},
        {"collection_ks", 3, 2, {1280, 700}, class2},
        {"jhq_zhang2_ks", 1, 2, {1000, 768}, class2},
        {"jhq_zhang3_ks", 1, 3, {1280, 1024}, QStringLiteral("当前的屏幕分辨率无法显示本题库的练习")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        Ctl->FTid = c.tid;
        qv::ui::Screen::setSize(c.screen);
        uitest::reset();
        uitest::answerNextBox(qv::ui::Ok);
        send(QString::fromLatin1(c.command));
        ASSERT_TRUE(uitest::waitForAnswers());
        ASSERT_EQ(uitest::shownBoxes().size(), 1);
        EXPECT_EQ(uitest::lastBox().caption, QStringLiteral("温馨提示"));
        EXPECT_EQ(uitest::lastBox().text, c.text);
        // The command's mode is still set, but neither practice window opens.
        EXPECT_EQ(Ctl->FMode, c.mode);
        EXPECT_TRUE(MainForm->isVisible());
        EXPECT_FALSE(ChapterForm->isVisible());
        EXPECT_FALSE(ChapterBForm->isVisible());
    }
    // The screen made large enough again: the next start lays the practice out.
    Ctl->FTid = 1;
    qv::ui::Screen::setSize({1280, 1024});
    send(QStringLiteral("jhq_zhang1_ks"));
    EXPECT_TRUE(ChapterForm->isVisible());
    EXPECT_FALSE(MainForm->isVisible());
}

TEST_F(MainWindowTest, TheFirstShowCentresTheWindowAndARestoreFromMinimisedReplaysNothing) {
    // On a 1280x1024 screen, a 1000x700 window is centred at ((1280-1000)/2, (1024-700)/2) = (140,
    // 162).
    EXPECT_EQ(MainForm->pos(), QPoint((1280 - 1000) / 2, (1024 - 700) / 2));
    // Later shows leave it where the candidate dragged it.
    MainForm->move(10, 20);
    MainForm->hide();
    MainForm->show();
    EXPECT_EQ(MainForm->pos(), QPoint(10, 20));

    const qsizetype movies = mainMovie()->movies().size();
    const int plays = mainMovie()->plays();
    // What the desktop delivers when the minimised window comes back (sendEvent would clear the mark).
    QShowEvent restored;
    QSpontaneKeyEvent::setSpontaneous(&restored);
    // Calling event() directly keeps the spontaneous mark that a desktop restore carries. That is
    // the case in which the window must neither load nor play the movie again.
    static_cast<QObject *>(MainForm)->event(&restored);
    QCoreApplication::processEvents();
    EXPECT_EQ(mainMovie()->movies().size(), movies);
    EXPECT_EQ(mainMovie()->plays(), plays);
    // The program's own show still loads the movie again.
    MainForm->hide();
    MainForm->show();
    EXPECT_EQ(mainMovie()->movies().size(), movies + 1);
}

TEST_F(MainWindowTest, UpdateKsOpensTheSettingsDialogModally) {
    bool shown = false;
    QTimer poll;
    // The settings dialog runs its own modal loop inside send, so only a timer can look at it. The
    // timer records whether it is modal and active, then rejects it so that send can return.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (settingForm->isVisible()) {
            shown = settingForm->isModal() && QApplication::activeModalWidget() == settingForm;
            settingForm->reject();
        }
    });
    poll.start(20);
    send(QStringLiteral("update_ks"));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(MainForm->isVisible());
}

TEST_F(MainWindowTest, UpdateOfferIsSentUntilTheMovieAnswers) {
    const QString offer = QStringLiteral(
        "<invoke name=\"updateTrue\" returntype=\"xml\"><arguments><string>1</string></arguments></invoke>");
    // The length is checked so that any change to the offer text shows up here.
    EXPECT_EQ(offer.size(), 93);
    QList<ScriptedEngine::Request> requests;
    // A handler is registered so that the movie accepts the updateTrue call and the request is
    // recorded.
    mainMovie()->offerFunction(QStringLiteral("updateTrue"), [](const QString &) { return QString(); });
    auto offers = [&] {
        int n = 0;
        for (const auto &r : mainMovie()->requests())
            n += r.name == QLatin1String("updateTrue") && r.argument == QLatin1String("1");
        return n;
    };
    mainMovie()->clearRecords();
    Ctl->OfferUpdate(MainForm->ShockwaveFlash1);
    Ctl->OfferUpdate(MainForm->ShockwaveFlash1);
    EXPECT_EQ(offers(), 2);
    // Once the movie answers with updateTrue_updateNo, UpdateOfferAnswered is set, and the third
    // OfferUpdate sends nothing, so the count stays at 2.
    send(QStringLiteral("updateTrue_updateNo"));
    EXPECT_TRUE(UpdateOfferAnswered);
    Ctl->OfferUpdate(MainForm->ShockwaveFlash1);
    EXPECT_EQ(offers(), 2);
    EXPECT_TRUE(uitest::shownBoxes().isEmpty());
}

TEST_F(MainWindowTest, UpdateNowAsksAndStartsTheOutsideUpdaterOnYesOnly) {
    const QString marker = fixture.path(QStringLiteral("updater-ran"));
    QFile script(fixture.path(QStringLiteral("upDateDown.exe")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // No comes first, so a marker can only have been made by the Yes round. No waits just 300 ms
    // for a file that must not appear, while Yes allows 3000 ms for it to appear.
    for (int answer : {qv::ui::No, qv::ui::Yes}) {
        SCOPED_TRACE(answer);
        UpdateOfferAnswered = false;
        uitest::answerNextBox(answer);
        send(QStringLiteral("updateTrue_updateNow"));
        ASSERT_TRUE(uitest::waitForAnswers());
        EXPECT_EQ(uitest::lastBox().caption, QStringLiteral("升级提示"));
        EXPECT_EQ(uitest::lastBox().text, QStringLiteral("发现新版本，是否立即更新"));
        EXPECT_EQ(uitest::lastBox().icon, qv::ui::Icon::None);
        EXPECT_TRUE(UpdateOfferAnswered);
        EXPECT_EQ(waitUntil([&] { return QFile::exists(marker); }, answer == qv::ui::Yes ? 3000 : 300),
                  answer == qv::ui::Yes);
        EXPECT_TRUE(MainForm->isVisible());
    }
}

TEST_F(MainWindowTest, TheOfferIsMadeWhenTheMainMovieKnowsANewerVersion) {
    mainMovie()->offerFunction(QStringLiteral("updateTrue"), [](const QString &) { return QString(); });
    // "0" and "1.0" must produce no request, while "1.5" must produce one.
    for (const auto &[online, offered] : {std::pair{"0", false}, {"1.0", false}, {"1.5", true}}) {
        SCOPED_TRACE(online);
        mainMovie()->setVariable(QStringLiteral("onLineVersion"), QString::fromLatin1(online));
        mainMovie()->clearRecords();
        MainForm->OfferUpdateIfNewer();
        EXPECT_EQ(!mainMovie()->requests().isEmpty(), offered);
    }
}

TEST_F(MainWindowTest, ProfileIniReadsZeroUntilWrittenAndWritesOneKey) {
    const QString ini = fixture.path(QStringLiteral("profile.ini"));
    // Reading a key that was never written gives the default back and does not create the file.
    EXPECT_EQ(Ctl->ReadIni(QStringLiteral("profile.ini"), QStringLiteral("operate"),
                           QStringLiteral("examViewKind"), QStringLiteral("0")),
              QStringLiteral("0"));
    EXPECT_FALSE(QFile::exists(ini));
    Ctl->WriteIni(QStringLiteral("profile.ini"), QStringLiteral("operate"), QStringLiteral("errorOpeKind"),
                  QStringLiteral("1"));
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts),
              (QStringList{"[operate]", "errorOpeKind=1"}));
    // Section and key are looked up regardless of case: "OPERATE" and "ErrorOpeKind" find what was
    // written as "operate" and "errorOpeKind".
    EXPECT_EQ(Ctl->ReadIni(QStringLiteral("profile.ini"), QStringLiteral("OPERATE"),
                           QStringLiteral("ErrorOpeKind"), QStringLiteral("0")),
              QStringLiteral("1"));
    EXPECT_EQ(Ctl->ReadIni(QStringLiteral("profile.ini"), QStringLiteral("operate"),
                           QStringLiteral("examViewKind"), QStringLiteral("0")),
              QStringLiteral("0"));
    // A folder that cannot be written raises to the caller (even for root, /proc takes no new files).
    TKelv::SetProgramFolder(QStringLiteral("/proc/self/"));
    EXPECT_THROW(Ctl->WriteIni(QStringLiteral("profile.ini"), QStringLiteral("operate"),
                               QStringLiteral("examViewKind"), QStringLiteral("1")),
                 qv::Error);
    EXPECT_EQ(Ctl->ReadIni(QStringLiteral("profile.ini"), QStringLiteral("operate"),
                           QStringLiteral("examViewKind"), QStringLiteral("0")),
              QStringLiteral("0"));
    // The program folder is global state that later tests use, so it is pointed back at the
    // fixture's folder.
    TKelv::SetProgramFolder(fixture.path(QString()));
}

// What the swap below reports from its process namespace.
enum SwapOutcome {
    // The values are exit statuses of the namespace's first process, passed back through
    // runInChild. swapInOwnProcessNamespace adds -1 for a first process that could not be waited
    // for or did not exit normally.
    Swapped = 0,
    NoNamespace = 77,
    UpdaterNotStarted = 2,
    UpdaterNotEnded = 3,
    UpdaterGone = 4
};

// Starts the updater at oldPath and swaps, in a process namespace of its own with its own process list:
// the swap ends every "upDateDown" it sees, and there it sees only the one started here.
int swapInOwnProcessNamespace(const QString &oldPath) {
    // unshare with CLONE_NEWPID leaves the caller in its old process namespace, and only its next
    // child becomes the new namespace's first process, hence the fork below. CLONE_NEWNS lets that
    // process mount its own /proc. Without the privilege this fails, and the test is skipped.
    if (unshare(CLONE_NEWPID | CLONE_NEWNS) != 0)
        return NoNamespace;
    const pid_t init = fork(); // the namespace's first process; everything in it ends with it
    if (init == 0) {
        // Making every mount private keeps the new /proc from reaching the rest of the machine.
        // The fresh proc mount then lists only this namespace's processes, which is what the swap
        // scans.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
            _exit(NoNamespace);
        const QByteArray exe = oldPath.toLocal8Bit();
        const pid_t updater = fork();
        if (updater == 0) {
            // A copy of /bin/sleep run with "30" stays alive long enough for the swap to find and
            // end it.
            execl(exe.constData(), exe.constData(), "30", static_cast<char *>(nullptr));
            _exit(127);
        }
        bool running = false;
        // For up to 400 × 5 ms = 2 s, the loop waits until /proc/<pid>/exe points at oldPath, that
        // is, until the exec has replaced the forked copy.
        for (int i = 0; i < 400 && !running; ++i) {
            running = QFileInfo(QStringLiteral("/proc/%1/exe").arg(updater)).symLinkTarget() == oldPath;
            if (!running)
                usleep(5000);
        }
        if (!running)
            _exit(UpdaterNotStarted);
        Ctl->SwapUpdater();
        bool killed = false;
        for (int i = 0; i < 400; ++i) {
            int status = 0;
            if (waitpid(updater, &status, WNOHANG) == updater) {
                // Only an end by signal counts as the swap's doing; an updater that exited by
                // itself would not.
                killed = WIFSIGNALED(status);
                break;
            }
            usleep(5000);
        }
        if (!killed)
            _exit(UpdaterNotEnded);
        // Without a new updater nothing happens.
        Ctl->SwapUpdater();
        _exit(QFileInfo::exists(oldPath) ? Swapped : UpdaterGone);
    }
    int status = 0;
    // Any failure to fork, to wait or to exit normally gives -1, which matches no SwapOutcome and
    // fails the expectation.
    if (init < 0 || waitpid(init, &status, 0) != init || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST_F(MainWindowTest, SwapUpdaterReplacesARunningUpdaterUnderEitherName) {
    // An updater of the machine's, outside the test's namespace: the swap must leave it running.
    QTemporaryDir elsewhere;
    const QString outsidePath = elsewhere.filePath(QStringLiteral("upDateDown"));
    // The machine's updater is another copy of sleep with the same base name, running outside the
    // namespace. ended() checks at the end that the swap left it alone.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), outsidePath));
    const QByteArray outsideExe = outsidePath.toLocal8Bit();
    const pid_t outside = fork();
    if (outside == 0) {
        execl(outsideExe.constData(), outsideExe.constData(), "30", static_cast<char *>(nullptr));
        _exit(127);
    }
    ASSERT_TRUE(waitUntil([&] {
        return QFileInfo(QStringLiteral("/proc/%1/exe").arg(outside)).symLinkTarget() == outsidePath;
    }));
    // The guard kills and reaps the outside process however the test ends, including through the
    // skip below.
    const auto endOutside = qScopeGuard([outside] {
        ::kill(outside, SIGKILL);
        waitpid(outside, nullptr, 0);
    });

    // Both the ".exe" pair and the bare pair of names are tried, since the swap must handle either
    // name.
    for (const auto &[oldName, newName] :
         {std::pair{"upDateDown.exe", "upDateDownNew.exe"}, {"upDateDown", "upDateDownNew"}}) {
        SCOPED_TRACE(oldName);
        const QString oldPath = fixture.path(QString::fromLatin1(oldName));
        const QString newPath = fixture.path(QString::fromLatin1(newName));
        ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), oldPath));
        // As an update leaves it: a plain file, not marked as runnable.
        QFile fresh(newPath);
        ASSERT_TRUE(fresh.open(QIODevice::WriteOnly));
        fresh.write("new updater");
        fresh.close();
        ASSERT_TRUE(fresh.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));

        // The namespace is made in a child so that this test process keeps its own process list
        // and mounts.
        const int outcome = qv::testing::runInChild([&] { return swapInOwnProcessNamespace(oldPath); });
        if (outcome == NoNamespace)
            GTEST_SKIP() << "no private process namespace: the swap would end every updater of the machine";
        EXPECT_EQ(outcome, Swapped) << "2: the updater did not start, 3: the swap did not end it, 4: a swap "
                                       "without a new updater removed the old one";

        // After the swap the new file is gone, its content sits at the old name, and that file has
        // become runnable even though the new file had no execute bit.
        EXPECT_FALSE(QFile::exists(newPath));
        QFile swapped(oldPath);
        ASSERT_TRUE(swapped.open(QIODevice::ReadOnly));
        EXPECT_EQ(swapped.readAll(), QByteArray("new updater"));
        EXPECT_TRUE(QFileInfo(oldPath).isExecutable());
        QFile::remove(oldPath);
    }
    EXPECT_FALSE(ended(outside));
}

TEST_F(MainWindowTest, AFailedSwapKeepsTheOldUpdaterAndSaysSoInTheLog) {
    const QString oldPath = fixture.path(QStringLiteral("upDateDown.exe"));
    QFile old(oldPath);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old updater");
    old.close();
    // A folder cannot take the place of a file, so the rename fails after every check before it passed.
    ASSERT_TRUE(QDir(fixture.path(QString())).mkpath(QStringLiteral("upDateDownNew.exe/part")));
    qv::testing::LogCapture log("quorvane.update");

    // A failed swap must not raise. It keeps both the old updater and the new entry, and writes
    // one log line naming the new file.
    EXPECT_NO_THROW(Ctl->SwapUpdater());

    ASSERT_TRUE(QFileInfo(oldPath).isFile());
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old updater"));
    EXPECT_TRUE(QFileInfo::exists(fixture.path(QStringLiteral("upDateDownNew.exe"))));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().contains(QStringLiteral("upDateDownNew.exe")))
        << log.lines().first().toStdString();
}

// A close from the window system with nothing else of ours on screen ends the program; the program's own
// closes, and closes while another window is shown, only hide the main window.
TEST_F(MainWindowTest, OnlyACloseFromOutsideWithNoOtherWindowEndsTheProgram) {
    const struct {
        const char *name;
        bool fromWindowSystem;
        bool otherWindowShown;
        bool ends;
    } cases[] = {
        {"program's own close", false, false, false},
        {"window manager, question screen shown", true, true, false},
        {"window manager, nothing else shown", true, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MainForm->show();
        // The question screen counts as another window of the program; with it shown, even a close
        // from the window system only hides the main window.
        if (c.otherWindowShown)
            ChapterForm->show();
        ASSERT_TRUE(MainForm->windowHandle());
        if (c.fromWindowSystem) {
            // What the platform delivers for Alt+F4 or the taskbar's close: a close event to the window
            // itself, which the widget then receives as a spontaneous one.
            QCloseEvent event;
            QCoreApplication::sendEvent(MainForm->windowHandle(), &event);
        } else {
            MainForm->close();
        }
        QCoreApplication::processEvents();
        EXPECT_FALSE(MainForm->isVisible());
        EXPECT_EQ(qv::ui::Application::instance()->isTerminated(), c.ends);
        // The question screen is hidden at the end of each case so that the next case chooses for
        // itself whether it is shown.
        ChapterForm->hide();
    }
}

TEST_F(MainWindowTest, EveryWindowWithoutACaptionOfItsOwnCarriesTheApplicationTitle) {
    const QList<QWidget *> windows{loadingForm,    MainForm,     ChapterForm, loginForm,
                                   scoreCountForm, ChapterBForm, ExamineBForm};
    for (const QWidget *window : windows) {
        SCOPED_TRACE(window->objectName().toStdString());
        EXPECT_EQ(window->windowTitle(), ProgramFixture::title());
    }
    // These two dialogs carry their own captions instead of the application title.
    EXPECT_EQ(settingForm->windowTitle(), QStringLiteral("软件设置"));
    EXPECT_EQ(reRemWarnForm->windowTitle(), QStringLiteral("是否清除错题"));
}

struct CheckCase {
    const char *typeRow;
    QSize screen;
    // An empty caption means a box captioned with the program title. Its text is one of the two
    // resolution messages, and text "800" or "1024" selects which. tid is the FTid the check must
    // leave.
    const char *caption; // nullptr: no box
    const char *text;
    int tid;
};

TEST_F(MainWindowTest, StartupCheckOutcomes) {
    const QString resolution1 =
        QStringLiteral("软件运行所需的最低分辨率为800*600,请设置分辨率后重新打开软件");
    const QString resolution2 =
        QStringLiteral("软件运行所需的最低分辨率为1024*768,请设置分辨率后重新打开软件");
    const CheckCase cases[] = {
        {"", {1280, 1024}, "读取数据文件失败", "提示", 0},
        {"insert into type values(null);", {1280, 1024}, "读取数据文件失败", "提示", 0},
        {"insert into type values(0);", {1280, 1024}, "读取数据文件失败", "提示", 0},
        {"insert into type values('two');", {1280, 1024}, "读取数据文件失败", "提示", 0},
        {"insert into type values(1);", {800, 599}, "", "800", 1},
        {"insert into type values(2);", {1280, 720}, "", "1024", 2},
        {"insert into type values(2);", {800, 599}, "", "1024", 2},
        {"insert into type values(1);", {800, 600}, nullptr, nullptr, 1},
        {"insert into type values(3);", {640, 480}, nullptr, nullptr, 3},
        {"drop table type;", {1280, 1024}, "读取数据文件失败", "提示", 0},
    };
    for (const CheckCase &c : cases) {
        SCOPED_TRACE(std::string(c.typeRow) + " " + std::to_string(c.screen.width()));
        // The table is recreated and emptied every time because the last case drops it and each
        // case inserts at most one row.
        exec(QStringLiteral("create table if not exists type(TID integer); delete from type;") +
             QString::fromLatin1(c.typeRow));
        qv::ui::Screen::setSize(c.screen);
        uitest::reset();
        if (c.caption)
            uitest::answerNextBox(qv::ui::Ok);
        qv::testing::LogCapture log("quorvane.bank");
        Ctl->StartupCheck();
        EXPECT_EQ(Ctl->FTid, c.tid);
        // A read that fails is written down; a bank that simply holds no class is no fault of the program.
        const bool readFailed = std::string(c.typeRow).rfind("drop", 0) == 0;
        EXPECT_EQ(!log.lines().isEmpty(), readFailed) << log.lines().join(QLatin1Char('\n')).toStdString();
        if (c.caption) {
            ASSERT_EQ(uitest::shownBoxes().size(), 1);
            const uitest::ShownBox box = uitest::lastBox();
            const QString caption = QString::fromUtf8(c.caption);
            EXPECT_EQ(box.caption, caption.isEmpty() ? ProgramFixture::title() : caption);
            if (caption.isEmpty())
                EXPECT_EQ(box.text,
                          QString::fromLatin1(c.text) == QLatin1String("800") ? resolution1 : resolution2);
            else
                EXPECT_EQ(box.text, QString::fromUtf8(c.text));
            EXPECT_EQ(box.icon, qv::ui::Icon::None);
            EXPECT_TRUE(qv::ui::Application::instance()->isTerminated());
        } else {
            EXPECT_TRUE(uitest::shownBoxes().isEmpty());
        }
        // Every failing case ends the program, so the termination is cleared before the next
        // case's box can be shown.
        flushTermination();
    }
}

// A menu the bank could not give while the main window was made is made by the start-up check; a bank that
// cannot give it then either is the check's one box and the end, never a menu whose commands do nothing.
TEST_F(MainWindowTest, AMenuTheBankCouldNotGiveAtCreationIsMadeByTheStartupCheckOrTheProgramEnds) {
    // With the chapter table renamed, the menu cannot be built, and MakeCommandLists throws and
    // leaves both command lists empty.
    exec(QStringLiteral("alter table chap rename to chapter"));
    EXPECT_THROW(MainForm->MakeCommandLists(), std::exception);
    EXPECT_FALSE(MainForm->CommandListsMade());
    EXPECT_TRUE(ChapterCommands.isEmpty());
    EXPECT_TRUE(ExamRoomCommands.isEmpty());
    uitest::answerNextBox(qv::ui::Ok);
    Ctl->StartupCheck();
    ASSERT_EQ(uitest::shownBoxes().size(), 1);
    EXPECT_EQ(uitest::lastBox().caption, QStringLiteral("读取数据文件失败"));
    EXPECT_EQ(uitest::lastBox().text, QStringLiteral("提示"));
    EXPECT_TRUE(qv::ui::Application::instance()->isTerminated());
    flushTermination();

    // With the table's name restored, the same check builds both lists, eight chapters and two
    // exam rooms, and a chapter command then starts its practice.
    exec(QStringLiteral("alter table chapter rename to chap"));
    uitest::reset();
    Ctl->StartupCheck();
    EXPECT_TRUE(uitest::shownBoxes().isEmpty());
    EXPECT_EQ(Ctl->FTid, 1);
    EXPECT_TRUE(MainForm->CommandListsMade());
    EXPECT_EQ(ChapterCommands.size(), 8);
    EXPECT_EQ(ExamRoomCommands.size(), 2);
    send(QStringLiteral("jhq_zhang2_ks"));
    EXPECT_EQ(Ctl->FMode, 1);
    EXPECT_EQ(Ctl->FQids, (QStringList{"Q21", "Q22"}));
}

// Last: it asks the application to end.
TEST_F(MainWindowTest, ZQuitEndsTheProgram) {
    // The test stands last in the file because the program ends here; TearDown's flushTermination
    // clears that state afterwards.
    send(QStringLiteral("quit"));
    EXPECT_TRUE(qv::ui::Application::instance()->isTerminated());
}

} // namespace
