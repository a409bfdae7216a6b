// Each case runs the whole program body once, so CTest runs every case in a process of its own.
#include "engine/InstallationSettings.h"
#include "engine/ctlModel.h"
#include "platform/data/Connection.h"
#include "platform/flash/RuffleRuntime.h"
#include "platform/flash/ScriptedEngine.h"
#include "platform/os/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/testing/UiTesting.h"
#include "screens/AppMain.h"
#include "screens/Main.h"
#include "screens/loading.h"
#include "tests/screens/ProgramFixture.h"
#include "tests/support/TestBank.h"

#include <QDesktopServices>
#include <QFile>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

using qv::flash::ScriptedEngine;
namespace uitest = qv::ui::testing;

namespace {

// Records what the program opens through the desktop instead of starting a browser.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

// Records which top-level windows became visible, and when on the program's clock.
class ShowRecorder : public QObject {
public:
    QStringList shown;
    qint64 mainShownAt = -1;
    qint64 firstBoxAt = -1;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->isWindow()) {
            shown.append(watched->objectName());
            const qint64 now = qv::os::Clock::current().now();
            if (firstBoxAt < 0 && watched->inherits("QMessageBox"))
                firstBoxAt = now;
            if (watched->objectName() == QLatin1String("MainForm") && mainShownAt < 0)
                mainShownAt = now;
        }
        return false;
    }
};

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        qv::flash::setRuffleFolder(QStringLiteral(QUORVANE_BINARY_DIR "/bin/ruffle/"));
        uitest::reset();
        qApp->installEventFilter(&recorder);
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &urls, "open");
    }
    void TearDown() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        qApp->removeEventFilter(&recorder);
        qv::os::Clock::setCurrent(nullptr);
    }
    // Ends the run once the main window is up, as the main movie's "quit" does.
    void quitWhenMainShown() {
        auto *poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, poll, [poll] {
            if (MainForm && MainForm->isVisible()) {
                ScriptedEngine::of(MainForm->ShockwaveFlash1)->sendCommand(QStringLiteral("quit"));
                poll->deleteLater();
            }
        });
        poll->start(50);
    }

    qv::os::ManualClock clock;
    ShowRecorder recorder;
    UrlRecorder urls;
};

TEST_F(StartupTest, WindowsAreMadeInOrderAndTheSplashTickCountsFromItsCreation) {
    ProgramFixture::Options options;
    options.splash = false;
    ProgramFixture fixture(options);
    qv::os::Clock::setCurrent(&clock);
    // The splash picture's error report comes right after the splash was made. While it is open the clock
    // runs 2999 ms, so the creation of the windows takes that long; once the splash is on screen the clock
    // moves the last millisecond.
    enum class Step { WaitForBox, WaitForSplash, LastMillisecond, Done } step = Step::WaitForBox;
    bool mainShownEarly = false;
    bool mainShownWhenDue = false;
    QTimer steps;
    QObject::connect(&steps, &QTimer::timeout, [&] {
        switch (step) {
        case Step::WaitForBox:
            if (recorder.firstBoxAt >= 0) {
                clock.advance(2999);
                uitest::answerNextBox(qv::ui::Ok);
                step = Step::WaitForSplash;
            }
            break;
        case Step::WaitForSplash:
            if (loadingForm && loadingForm->isVisible())
                step = Step::LastMillisecond; // a turn of the loop later, so a due tick would have come
            break;
        case Step::LastMillisecond:
            mainShownEarly = MainForm && MainForm->isVisible();
            clock.advance(1);
            mainShownWhenDue = MainForm && MainForm->isVisible();
            step = Step::Done;
            steps.stop();
            break;
        case Step::Done:
            break;
        }
    });
    steps.start(20);
    // Not a measure of the splash: only keeps a broken tick from hanging the run.
    QTimer::singleShot(60000, qApp, [] { qv::ui::Application::instance()->terminate(); });
    quitWhenMainShown();
    EXPECT_EQ(RunProgram(*qv::ui::Application::instance()), 0);

    EXPECT_EQ(StartupCreationOrder(),
              (QStringList{"loadingForm", "shareForm", "dbForm", "MainForm", "ChapterForm", "loginForm",
                           "ExamineBForm", "updateForm", "scoreCountForm", "ChapterBForm", "reRemWarnForm",
                           "settingForm"}));
    ASSERT_EQ(uitest::shownBoxes().size(), 1);
    EXPECT_EQ(uitest::lastBox().caption, ProgramFixture::title());
    EXPECT_EQ(uitest::lastBox().icon, qv::ui::Icon::Error);
    EXPECT_TRUE(uitest::lastBox().text.contains(QStringLiteral("login.png")));
    // The splash came after every window existed, then the main window 3000 ms after the splash was made,
    // not 3000 ms after it appeared.
    ASSERT_GE(recorder.shown.size(), 2);
    EXPECT_EQ(recorder.shown.at(recorder.shown.indexOf(QStringLiteral("loadingForm")) + 1),
              QStringLiteral("MainForm"));
    EXPECT_EQ(step, Step::Done);
    EXPECT_FALSE(mainShownEarly);
    EXPECT_TRUE(mainShownWhenDue);
    EXPECT_EQ(recorder.firstBoxAt, 0);
    EXPECT_EQ(recorder.mainShownAt, 3000);
    EXPECT_TRUE(urls.opened.isEmpty());
}

TEST_F(StartupTest, ABankThatCannotBeOpenedIsReportedThenTheProgramEnds) {
    ProgramFixture::Options options;
    options.bank = false;
    ProgramFixture fixture(options);
    // A second answer, so that a second box fails the count below instead of waiting for ever.
    uitest::answerNextBox(qv::ui::Ok);
    uitest::answerNextBox(qv::ui::Ok);
    EXPECT_EQ(RunProgram(*qv::ui::Application::instance()), 0);

    // One fault, one box: the start-up check's, which ends the program.
    const QList<uitest::ShownBox> boxes = uitest::shownBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("读取数据文件失败"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("提示"));
    EXPECT_TRUE(recorder.shown.contains(QStringLiteral("MainForm")));
    EXPECT_FALSE(QFile::exists(fixture.bankPath()));
    EXPECT_EQ(ChapterCount, 0);
    EXPECT_TRUE(ChapterCommands.isEmpty());
}

// Another program holds the bank while the windows are made and lets it go before the start-up check: the
// check makes the menu then, so the chapter commands start their practice. Held through the check as well,
// the bank is the check's one box and the end.
class LockedBankStartupTest : public StartupTest {
protected:
    struct Seen {
        bool menuMissingAtSplash = false;
        QStringList chapterCommands;
        QStringList examRoomCommands;
        QString paperTables;
        int mode = -1;
        QStringList qids;
    };
    Seen runWithTheBankLocked(bool freeByTheCheck) {
        ProgramFixture fixture;
        qv::os::Clock::setCurrent(&clock);
        qv::data::Connection holder;
        holder.setDatabase(fixture.bankPath());
        holder.setEncryptionKey(qv::testing::TestKey);
        holder.executeDirect(QStringLiteral("begin exclusive;"));
        if (!freeByTheCheck)
            uitest::answerNextBox(qv::ui::Ok);
        Seen seen;
        enum class Step { WaitForSplash, WaitForPractice, Done } step = Step::WaitForSplash;
        QTimer steps;
        QObject::connect(&steps, &QTimer::timeout, [&] {
            switch (step) {
            case Step::WaitForSplash:
                if (!loadingForm || !loadingForm->isVisible())
                    break;
                seen.menuMissingAtSplash = StartupWindowsCreated && ChapterCommands.isEmpty();
                if (freeByTheCheck)
                    holder.rollback();
                step = Step::WaitForPractice;
                clock.advance(3000); // the splash's tick: the main window and the start-up check
                if (qv::ui::Application::instance()->isTerminated()) {
                    step = Step::Done;
                    break;
                }
                seen.chapterCommands = ChapterCommands;
                seen.examRoomCommands = ExamRoomCommands;
                if (ChapterCommands.isEmpty()) { // no chapter command would do anything
                    step = Step::Done;
                    qv::ui::Application::instance()->terminate();
                    break;
                }
                seen.paperTables = Ctl->ReadField(
                    QStringLiteral("select count(*) as n from sqlite_temp_master where name='JtempExam'"),
                    QStringLiteral("n"));
                ScriptedEngine::of(MainForm->ShockwaveFlash1)->sendCommand(QStringLiteral("jhq_zhang1_ks"));
                break;
            case Step::WaitForPractice:
                if (Ctl->FMode != 1 || MainForm->isVisible())
                    break;
                seen.mode = Ctl->FMode;
                seen.qids = Ctl->FQids;
                step = Step::Done;
                qv::ui::Application::instance()->terminate();
                break;
            case Step::Done:
                break;
            }
        });
        steps.start(20);
        // Not a measure of anything: only keeps a broken road from hanging the run.
        QTimer::singleShot(60000, qApp, [] { qv::ui::Application::instance()->terminate(); });
        EXPECT_EQ(RunProgram(*qv::ui::Application::instance()), 0);
        EXPECT_EQ(step, Step::Done);
        if (holder.inTransaction())
            holder.rollback();
        return seen;
    }
};

TEST_F(LockedBankStartupTest, ABankLockedWhileTheWindowsAreMadeGetsItsMenuOnceItAnswers) {
    const Seen seen = runWithTheBankLocked(true);
    EXPECT_TRUE(seen.menuMissingAtSplash);
    EXPECT_TRUE(uitest::shownBoxes().isEmpty()) << uitest::lastBox().text.toStdString();
    EXPECT_EQ(seen.chapterCommands.size(), 8);
    EXPECT_EQ(seen.examRoomCommands, (QStringList{"jhq_gdkc1_ks", "jhq_gdkc2_ks"}));
    EXPECT_EQ(seen.paperTables, QStringLiteral("1"));
    EXPECT_EQ(seen.mode, 1);
    EXPECT_EQ(seen.qids, (QStringList{"Q11", "Q12"}));
}

TEST_F(LockedBankStartupTest, ABankLockedUntilTheStartupCheckIsItsOneBoxAndTheEnd) {
    const Seen seen = runWithTheBankLocked(false);
    EXPECT_TRUE(seen.menuMissingAtSplash);
    ASSERT_EQ(uitest::shownBoxes().size(), 1);
    EXPECT_EQ(uitest::lastBox().caption, QStringLiteral("读取数据文件失败"));
    EXPECT_EQ(uitest::lastBox().text, QStringLiteral("提示"));
    EXPECT_TRUE(seen.chapterCommands.isEmpty());
    EXPECT_EQ(seen.mode, -1);
}

TEST_F(StartupTest, AMissingFlashEngineShowsItsMessageOpensTheDownloadPageAndEnds) {
    ProgramFixture fixture;
    qv::flash::setRuffleFolder(fixture.path(QStringLiteral("no-engine/")));
    uitest::answerNextBox(qv::ui::Ok);
    EXPECT_EQ(RunProgram(*qv::ui::Application::instance()), 0);

    ASSERT_EQ(uitest::shownBoxes().size(), 1);
    EXPECT_EQ(uitest::lastBox().caption, QStringLiteral("错误提示"));
    EXPECT_EQ(uitest::lastBox().text,
              QStringLiteral("系统缺少软件运行所需的Flash Player组件，请下载安装相应组件"));
    EXPECT_EQ(uitest::lastBox().icon, qv::ui::Icon::Error);
    EXPECT_EQ(urls.opened, QList<QUrl>{QUrl(ProgramFixture::downloadPage())});
    EXPECT_TRUE(StartupCreationOrder().isEmpty());
    for (const QString &name : recorder.shown)
        EXPECT_TRUE(name.isEmpty() || name.startsWith(QLatin1String("qt_"))) << name.toStdString();
}

TEST_F(StartupTest, BrokenInstallationSettingsAreReportedNamingTheFileThenTheProgramEnds) {
    ProgramFixture fixture;
    const QString settingsPath = fixture.path(InstallationSettings::fileName());
    InstallationSettings settings = InstallationSettings::readFrom(settingsPath);
    const QString shortKey = qv::testing::TestKey.left(29);
    settings.bankKey = shortKey;
    settings.writeTo(settingsPath);
    // Spare answers and the quit keep a wrong road from hanging the test.
    for (int i = 0; i < 4; ++i)
        uitest::answerNextBox(qv::ui::Ok);
    quitWhenMainShown();
    EXPECT_EQ(RunProgram(*qv::ui::Application::instance()), 0);

    ASSERT_EQ(uitest::shownBoxes().size(), 1);
    const uitest::ShownBox box = uitest::lastBox();
    EXPECT_EQ(box.icon, qv::ui::Icon::Error);
    EXPECT_TRUE(box.text.contains(settingsPath)) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("BankKey"))) << box.text.toStdString();
    EXPECT_FALSE(box.text.contains(shortKey));
    EXPECT_FALSE(box.text.contains(QStringLiteral("Flash Player")));
    EXPECT_TRUE(urls.opened.isEmpty());
    EXPECT_TRUE(StartupCreationOrder().isEmpty());
}

} // namespace

#include "startup_test.moc"
