// The settings dialog and the clear confirmation, opened by the main movie's "update_ks" on a test bank.
#include "engine/Kelv.h"
#include "engine/ctlModel.h"
#include "engine/dbModel.h"
#include "platform/flash/ScriptedEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/testing/UiTesting.h"
#include "screens/AppMain.h"
#include "screens/Main.h"
#include "screens/loading.h"
#include "screens/reRemWarn.h"
#include "screens/setting.h"
#include "screens/viewModel.h"
#include "tests/screens/ProgramFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFiles.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace uitest = qv::ui::testing;

namespace {

using qv::testing::contents;
using qv::testing::store;

// Picks an item as the candidate does: the arrow keys on the closed box select and report the item.
void pick(QComboBox *box, int index) {
    // With no item selected yet, the box is first set to an item other than the target, so at
    // least one arrow key press follows and reports the selection. For example, a target of 0
    // starts at 1 and takes one Key_Up; a target of 2 starts at 0 and takes two Key_Down presses.
    if (box->currentIndex() < 0)
        box->setCurrentIndex(index == 0 ? 1 : 0);
    // Each Key_Down goes through the closed box's own key handling, as a user's press does, and
    // moves one item. Only one of the two loops runs for a given start.
    while (box->currentIndex() < index)
        QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > index)
        QTest::keyClick(box, Qt::Key_Up);
}

// Each case gets freshly created startup windows with the loading form's timer stopped and the
// main window shown. TearDown fails the case if either dialog is still visible, then destroys the
// windows and Ctl.
class SettingTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::reset();
        qv::ui::Application::instance()->setTitle(ProgramFixture::title());
        // The screen size is set before CreateStartupWindows, so the windows are made under a
        // fixed 1280 x 1024 screen.
        qv::ui::Screen::setSize(QSize(1280, 1024));
        CreateStartupWindows();
        loadingForm->Timer2->stop();
        // A null Ctl ends SetUp here, and gtest then skips the case body.
        ASSERT_NE(Ctl, nullptr);
        Ctl->FTid = 1;
        MainForm->show();
        // Lets the show and layout events posted by show() run before the case begins.
        settle();
        // The settings file inside the fixture's folder. The cases write and read its bytes
        // directly to compare them exactly.
        ini = fixture.path(QStringLiteral("profile.ini"));
        // A message box nobody expected fails the case instead of leaving it waiting.
        QObject::connect(&m_unexpectedBoxes, &QTimer::timeout, [] {
            // Checked every 500 ms. A modal message box with no answer queued through uitest is
            // reported, then rejected, so the modal loop returns instead of hanging the case.
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box && uitest::pendingAnswers() == 0) {
                ADD_FAILURE() << "unexpected box: " << box->text().toStdString();
                box->reject();
            }
        });
        m_unexpectedBoxes.start(500);
    }
    void TearDown() override {
        // Stopped first, so the box check cannot fire while the windows are being destroyed.
        m_unexpectedBoxes.stop();
        // Deletes the pending whenModal timers before the windows their actions refer to are
        // destroyed.
        m_actions.clear();
        // A dialog still visible here means some action did not close it.
        for (QWidget *w : {static_cast<QWidget *>(reRemWarnForm), static_cast<QWidget *>(settingForm)})
            if (w && w->isVisible())
                ADD_FAILURE() << w->objectName().toStdString() << " left open";
        DestroyStartupWindows();
        // Ctl is deleted and nulled here, so no later code holds a pointer to a freed object.
        delete Ctl;
        Ctl = nullptr;
        // An empty size undoes the 1280 x 1024 set in SetUp.
        qv::ui::Screen::setSize({});
        uitest::reset();
    }

    // Three passes also run events that were posted while earlier events were handled.
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    static qv::flash::ScriptedEngine *mainMovie() {
        // The scripted engine behind the main window's flash control. Cases send it commands and
        // set variables on it.
        return qv::flash::ScriptedEngine::of(MainForm->ShockwaveFlash1);
    }

    // Runs the action once the window is the active modal one; the caller stops the timer when the window
    // did not open, so a later case cannot run an earlier case's action.
    QTimer *whenModal(QWidget *window, std::function<void()> action) {
        // m_actions owns the timer until TearDown, even after the caller stops it, so the raw
        // pointer returned and captured below stays valid.
        auto timer = std::make_unique<QTimer>();
        QTimer *t = timer.get();
        t->setInterval(5);
        QObject::connect(t, &QTimer::timeout, [t, window, action] {
            // Both checks are needed: the window must be the active modal one and also visible.
            // Stopping before the action keeps it from running twice if the action runs its own
            // nested modal loop.
            if (QApplication::activeModalWidget() == window && window->isVisible()) {
                t->stop();
                action();
            }
        });
        // Polls every 5 ms.
        t->start();
        m_actions.push_back(std::move(timer));
        return t;
    }
    // "update_ks" from the main movie; the action runs in the open dialog and must close it.
    void openSettings(std::function<void()> action) {
        // The action can only run from this timer while the dialog's modal loop is running, so it
        // must be armed before the command opens the dialog.
        QTimer *pending = whenModal(settingForm, std::move(action));
        mainMovie()->sendCommand(QStringLiteral("update_ks"));
        settle();
        // If the dialog never opened, this keeps the timer from firing its action in a later case.
        pending->stop();
    }
    // Same pattern for the clear confirmation. The cases expect 1, 7 or 2 back from ConfirmClear,
    // depending on the answer.
    int confirm(int which, std::function<void()> answer) {
        QTimer *pending = whenModal(reRemWarnForm, std::move(answer));
        const int result = Tview::ConfirmClear(which);
        pending->stop();
        return result;
    }

    // Runs SQL on dbForm's connection. It is used to reset the question flags before each round.
    void exec(const QString &sql) {
        qv::data::Query q(dbForm->UniConnection1);
        TdbCtl::RunStatement(q, sql);
    }
    // For example, "coll=1" reads "select count(*) as n from QuesCont where coll=1" and takes
    // column n as an int.
    int count(const QString &where) {
        return Ctl
            ->ReadField(QStringLiteral("select count(*) as n from QuesCont where ") + where,
                        QStringLiteral("n"))
            .toInt();
    }

    ProgramFixture fixture;
    QString ini;

private:
    std::vector<std::unique_ptr<QTimer>> m_actions;
    QTimer m_unexpectedBoxes;
};

TEST_F(SettingTest, TheDialogHasItsPictureSizeAndOpensCentredOverTheMainWindow) {
    QRect main;
    QRect dialog;
    // Geometry is captured inside the action, while the dialog is open and positioned.
    openSettings([&] {
        main = MainForm->frameGeometry();
        dialog = settingForm->frameGeometry();
        QTest::mouseClick(settingForm->saveBitBtn, Qt::LeftButton);
    });
    EXPECT_EQ(dialog.size(), QSize(463, 523));
    // The dialog is centred on the main frame, using integer division. A 1280-wide main frame
    // gives an x offset of (1280 - 463) / 2 = 408.
    EXPECT_EQ(dialog.topLeft(), main.topLeft() + QPoint((main.width() - 463) / 2, (main.height() - 523) / 2));
    EXPECT_TRUE(settingForm->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(settingForm->windowTitle(), QStringLiteral("软件设置"));
    // The items' order is what the index written to the file means.
    const auto items = [](const QComboBox *box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    };
    EXPECT_EQ(items(settingForm->eOpeKindCBox),
              (QStringList{QStringLiteral("手动"), QStringLiteral("自动")}));
    EXPECT_EQ(items(settingForm->eDisKindCBox),
              (QStringList{QStringLiteral("全屏"), QStringLiteral("不全屏")}));
    EXPECT_EQ(settingForm->eOpeKindCBox->geometry(), QRect(343, 99, 75, 21));
    EXPECT_EQ(settingForm->eDisKindCBox->geometry(), QRect(343, 288, 75, 21));
    EXPECT_EQ(settingForm->nowVerLabel->geometry(), QRect(145, 369, 192, 17));
    EXPECT_EQ(settingForm->onLineVerLabel->geometry(), QRect(145, 397, 192, 20));
    EXPECT_EQ(settingForm->saveBitBtn->geometry(), QRect(168, 454, 127, 43));
    EXPECT_EQ(reRemWarnForm->size(), QSize(360, 170));
    // The save button closes the dialog.
    EXPECT_FALSE(settingForm->isVisible());
}

TEST_F(SettingTest, OpeningAndClosingWithoutASelectionWritesNothing) {
    const struct {
        const char *name;
        std::function<void()> close;
    } closes[] = {
        {"保存设置", [] { QTest::mouseClick(settingForm->saveBitBtn, Qt::LeftButton); }},
        {"the cross", [] { QTest::mouseClick(settingForm->BitmapButton6, Qt::LeftButton); }},
        {"Escape", [] { QTest::keyClick(settingForm, Qt::Key_Escape); }},
    };
    // Both keys are set to 1, so a dialog reading this file opens with index 1 in both boxes. With
    // no file, both boxes open at 0.
    const QByteArray existing = "[operate]\r\nexamViewKind=1\r\nerrorOpeKind=1\r\n";
    for (const auto &c : closes) {
        for (bool fileThere : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fileThere ? ", file there" : ", no file"));
            QFile::remove(ini);
            if (fileThere)
                store(ini, existing);
            // -2 tells "the action never ran" apart from -1, which is an empty selection.
            int display = -2;
            int removal = -2;
            openSettings([&] {
                display = settingForm->eDisKindCBox->currentIndex();
                removal = settingForm->eOpeKindCBox->currentIndex();
                c.close();
            });
            EXPECT_FALSE(settingForm->isVisible());
            EXPECT_EQ(display, fileThere ? 1 : 0);
            EXPECT_EQ(removal, fileThere ? 1 : 0);
            // Opening and closing without a pick must neither create nor rewrite the file.
            EXPECT_EQ(QFile::exists(ini), fileThere);
            if (fileThere) {
                EXPECT_EQ(contents(ini), existing);
            }
            // No .lock sibling may be left behind when no file existed.
            EXPECT_FALSE(!fileThere && QFile::exists(ini + QStringLiteral(".lock")));
        }
    }
    // None of the six open-and-close runs may show a message box.
    EXPECT_TRUE(uitest::shownBoxes().isEmpty());
}

TEST_F(SettingTest, EachSelectionWritesItsOneKeyAtOnceAndKeepsTheRestOfTheFile) {
    // Other sections, other keys, a comment and a line the code page lacks all survive.
    const QByteArray before = "; mine\r\n[window]\r\nleft=10\r\n[Operate]\r\nother=x\r\nexamViewKind=0\r\n"
                              "\xff\xfe=junk\r\n";
    // The section here is spelled "[Operate]". The new key still lands in it, at its end, so the
    // section name is matched without regard to case; existing examViewKind is rewritten in place.
    store(ini, before);
    QByteArray afterAuto;
    QByteArray afterWindow;
    QByteArray afterManual;
    openSettings([&] {
        pick(settingForm->eOpeKindCBox, 1);
        // The file is read right after each pick, before any save, so each snapshot shows that one
        // selection's write alone.
        afterAuto = contents(ini);
        pick(settingForm->eDisKindCBox, 1);
        afterWindow = contents(ini);
        pick(settingForm->eOpeKindCBox, 0);
        afterManual = contents(ini);
        QTest::mouseClick(settingForm->saveBitBtn, Qt::LeftButton);
    });
    EXPECT_EQ(afterAuto, "; mine\r\n[window]\r\nleft=10\r\n[Operate]\r\nother=x\r\nexamViewKind=0\r\n"
                         "\xff\xfe=junk\r\nerrorOpeKind=1\r\n");
    EXPECT_EQ(afterWindow, "; mine\r\n[window]\r\nleft=10\r\n[Operate]\r\nother=x\r\nexamViewKind=1\r\n"
                           "\xff\xfe=junk\r\nerrorOpeKind=1\r\n");
    EXPECT_EQ(afterManual, "; mine\r\n[window]\r\nleft=10\r\n[Operate]\r\nother=x\r\nexamViewKind=1\r\n"
                           "\xff\xfe=junk\r\nerrorOpeKind=0\r\n");
    // The readers see the choice at once.
    EXPECT_EQ(Ctl->ReadIni(QStringLiteral("profile.ini"), QStringLiteral("operate"),
                           QStringLiteral("examViewKind"), QStringLiteral("0")),
              QStringLiteral("1"));
}

TEST_F(SettingTest, TheFirstSelectionCreatesTheFileWithItsOneKey) {
    openSettings([&] {
        // With no file, the first pick creates it with a lowercase "[operate]" section and that
        // one key. Closing by the cross adds nothing more.
        pick(settingForm->eDisKindCBox, 1);
        QTest::mouseClick(settingForm->BitmapButton6, Qt::LeftButton);
    });
    EXPECT_EQ(contents(ini), "[operate]\r\nexamViewKind=1\r\n");
}

TEST_F(SettingTest, TheConfirmationReturnsOneSevenOrTwoAndShowsThePictureAsked) {
    const struct {
        const char *name;
        std::function<void()> answer;
        int result;
    } answers[] = {
        {"清除", [] { QTest::mouseClick(reRemWarnForm->BitmapButton2, Qt::LeftButton); }, 1},
        {"不清除", [] { QTest::mouseClick(reRemWarnForm->BitmapButton3, Qt::LeftButton); }, 7},
        {"Escape", [] { QTest::keyClick(reRemWarnForm, Qt::Key_Escape); }, 2},
        {"closed", [] { reRemWarnForm->close(); }, 2},
    };
    for (const auto &a : answers) {
        // which 0 is the wrong-question set and 1 is the collection. They swap the two pictures'
        // places.
        for (int which : {0, 1}) {
            SCOPED_TRACE(std::string(a.name) + (which ? ", collection" : ", wrong questions"));
            QPoint image1;
            QPoint image2;
            QRect place;
            const int result = confirm(which, [&] {
                image1 = reRemWarnForm->Image1->pos();
                image2 = reRemWarnForm->Image2->pos();
                place = reRemWarnForm->frameGeometry();
                a.answer();
            });
            EXPECT_EQ(result, a.result);
            EXPECT_EQ(image1, which == 0 ? QPoint(0, 0) : QPoint(400, 0));
            EXPECT_EQ(image2, which == 0 ? QPoint(400, 0) : QPoint(0, 0));
            const QRect owner = settingForm->frameGeometry();
            // The confirmation is centred over settingForm's frame, by the same integer-division
            // rule used for the main dialog.
            EXPECT_EQ(place.topLeft(),
                      owner.topLeft() + QPoint((owner.width() - 360) / 2, (owner.height() - 170) / 2));
            EXPECT_FALSE(reRemWarnForm->isVisible());
        }
    }
    // Another value moves neither picture.
    confirm(1, [] { reRemWarnForm->reject(); });
    QPoint image2;
    confirm(2, [&] {
        image2 = reRemWarnForm->Image2->pos();
        reRemWarnForm->reject();
    });
    EXPECT_EQ(image2, QPoint(0, 0));
}

TEST_F(SettingTest, OnlyClearConfirmedClearsAndTheDialogStaysOpenWithoutAMessage) {
    const struct {
        const char *name;
        std::function<void()> answer;
        bool clears;
    } answers[] = {
        {"清除", [] { QTest::mouseClick(reRemWarnForm->BitmapButton2, Qt::LeftButton); }, true},
        {"不清除", [] { QTest::mouseClick(reRemWarnForm->BitmapButton3, Qt::LeftButton); }, false},
        {"Escape", [] { QTest::keyClick(reRemWarnForm, Qt::Key_Escape); }, false},
    };
    const struct {
        const char *name;
        TBitmapButton *TsettingForm::*button;
        const char *member;
        const char *other;
    } sets[] = {
        {"wrong-question set", &TsettingForm::clearBitBtn1, "examRorW=1", "coll=1"},
        {"collection", &TsettingForm::clearBitBtn2, "coll=1", "examRorW=1"},
    };
    for (const auto &s : sets) {
        for (const auto &a : answers) {
            SCOPED_TRACE(std::string(s.name) + ", " + a.name);
            // Every row is cleared, then rows with CID<=2 get both flags. The bank has four such
            // rows, as the counts of 4 show.
            exec(QStringLiteral("update QuesCont set examRorW='0', coll=0;"
                                "update QuesCont set examRorW='1', coll=1 where CID<=2;"));
            bool openAfter = false;
            openSettings([&] {
                // Armed inside the settings action, because the confirmation opens from the clear
                // button's click below.
                whenModal(reRemWarnForm, a.answer);
                QTest::mouseClick(settingForm->*s.button, Qt::LeftButton);
                // Read once the click returns. Whatever the answer, the settings dialog is again
                // visible and the active modal window.
                openAfter = settingForm->isVisible() && QApplication::activeModalWidget() == settingForm;
                QTest::mouseClick(settingForm->saveBitBtn, Qt::LeftButton);
            });
            EXPECT_TRUE(openAfter);
            EXPECT_EQ(count(QLatin1String(s.member)), a.clears ? 0 : 4);
            // The column of the other set is never touched.
            EXPECT_EQ(count(QLatin1String(s.other)), 4);
        }
    }
    EXPECT_TRUE(uitest::shownBoxes().isEmpty());
}

TEST_F(SettingTest, ValuesInTheFileThatAreNoWholeNumberAreReportedAndTheDialogIsNotShown) {
    const struct {
        QByteArray file;
        bool shown;
        int display, removal;
        // nullptr where the dialog opens and nothing is reported.
        const char *reported; // part of the report
    } cases[] = {
        {"[operate]\r\nexamViewKind=abc\r\n", false, 0, 0, "examViewKind的值“abc”"},
        {"[operate]\r\nerrorOpeKind=1.5\r\n", false, 0, 0, "errorOpeKind的值“1.5”"},
        {"[operate]\r\nexamViewKind=\r\n", false, 0, 0, "examViewKind的值“”"},
        {"[operate]\r\nexamViewKind=\xff\xfe\x01\r\n", false, 0, 0, "examViewKind"},
        {"[operate]\r\nexamViewKind=2\r\nerrorOpeKind=-1\r\n", true, -1, -1, nullptr},
        {"[operate]\r\nexamViewKind= 1 \r\nerrorOpeKind=0\r\n", true, 1, 0, nullptr},
        {QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xd8", 18), true, 0, 0, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Resets the recorded boxes and queued answers, so each case's counts start at zero.
        uitest::reset();
        store(ini, c.file);
        // Only the failing cases queue an Ok, for the single error box they expect.
        if (!c.shown)
            uitest::answerNextBox(qv::ui::Ok);
        bool shown = false;
        int display = -2;
        int removal = -2;
        openSettings([&] {
            shown = true;
            display = settingForm->eDisKindCBox->currentIndex();
            removal = settingForm->eOpeKindCBox->currentIndex();
            settingForm->close();
        });
        EXPECT_EQ(shown, c.shown);
        // Neither a rejected nor a shown file is ever rewritten, in any case.
        EXPECT_EQ(contents(ini), c.file);
        if (c.shown) {
            EXPECT_EQ(display, c.display);
            EXPECT_EQ(removal, c.removal);
            EXPECT_TRUE(uitest::shownBoxes().isEmpty());
        } else {
            ASSERT_TRUE(uitest::waitForAnswers());
            ASSERT_EQ(uitest::shownBoxes().size(), 1);
            const QString text = uitest::lastBox().text;
            EXPECT_TRUE(text.contains(ini)) << text.toStdString();
            // Spaces are dropped before the search, so the report matches with or without spaces
            // around the key name.
            EXPECT_TRUE(QString(text).remove(QLatin1Char(' ')).contains(QString::fromUtf8(c.reported)))
                << text.toStdString();
            EXPECT_EQ(uitest::lastBox().caption, ProgramFixture::title());
            EXPECT_EQ(uitest::lastBox().icon, qv::ui::Icon::Error);
        }
    }
}

TEST_F(SettingTest, AFileThatCannotBeReadIsReportedShowsTheDefaultsAndAChoiceIsNotWrittenOverIt) {
    // A folder by the file's name cannot be read, even by root.
    ASSERT_TRUE(QDir().mkpath(ini));
    // A file kept inside lets the end check show the folder's content was not replaced.
    store(ini + QStringLiteral("/keep"), "x");
    uitest::answerNextBox(qv::ui::Ok);
    int display = -2;
    bool openAfterWrite = false;
    openSettings([&] {
        display = settingForm->eDisKindCBox->currentIndex();
        // The second Ok answers the box from the failed write of the pick.
        uitest::answerNextBox(qv::ui::Ok);
        pick(settingForm->eDisKindCBox, 1);
        uitest::waitForAnswers();
        openAfterWrite = settingForm->isVisible();
        settingForm->close();
    });
    ASSERT_EQ(uitest::shownBoxes().size(), 2);
    EXPECT_TRUE(uitest::shownBoxes().at(0).text.contains(QStringLiteral("无法读取设置文件")));
    EXPECT_TRUE(uitest::shownBoxes().at(0).text.contains(ini));
    EXPECT_TRUE(uitest::shownBoxes().at(1).text.contains(ini));
    // A failed read leaves the defaults, index 0.
    EXPECT_EQ(display, 0);
    EXPECT_TRUE(openAfterWrite);
    EXPECT_EQ(contents(ini + QStringLiteral("/keep")), "x");
}

TEST_F(SettingTest, AWriteIntoAReadOnlyProgramFolderIsReportedAndTheDialogStaysOpen) {
    const QString folder = fixture.path(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Mounting needs privileges. Without them the case is skipped, not failed.
    if (!qv::testing::mountPrivateTmpfs(folder, "size=64k"))
        GTEST_SKIP() << "no privileges for a private tmpfs";
    store(folder + QStringLiteral("/profile.ini"), "[operate]\r\nerrorOpeKind=0\r\n");
    // The file is stored before the remount, so it exists but cannot be rewritten.
    ASSERT_TRUE(qv::testing::remountReadOnly(folder));
    // The bank stays open on its connection; only the settings file moves to the read-only folder.
    TKelv::SetProgramFolder(folder);
    bool openAfter = false;
    int selected = -2;
    openSettings([&] {
        uitest::answerNextBox(qv::ui::Ok);
        pick(settingForm->eOpeKindCBox, 1);
        uitest::waitForAnswers();
        openAfter = settingForm->isVisible() && QApplication::activeModalWidget() == settingForm;
        selected = settingForm->eOpeKindCBox->currentIndex();
        QTest::mouseClick(settingForm->saveBitBtn, Qt::LeftButton);
    });
    // The program folder is restored before the ASSERTs below, so a failed ASSERT cannot leave it
    // pointing at the read-only mount.
    TKelv::SetProgramFolder(fixture.path(QString()));
    EXPECT_EQ(contents(folder + QStringLiteral("/profile.ini")), "[operate]\r\nerrorOpeKind=0\r\n");
    qv::testing::unmount(folder);
    EXPECT_TRUE(openAfter);
    // The box keeps the user's pick even though writing it failed.
    EXPECT_EQ(selected, 1);
    ASSERT_EQ(uitest::shownBoxes().size(), 1);
    EXPECT_TRUE(uitest::lastBox().text.contains(QStringLiteral("profile.ini")))
        << uitest::lastBox().text.toStdString();
    EXPECT_EQ(uitest::lastBox().icon, qv::ui::Icon::Error);
    EXPECT_EQ(uitest::lastBox().caption, ProgramFixture::title());
}

TEST_F(SettingTest, TheVersionLabelsShowTheBankAndTheMainMoviesVersion) {
    const struct {
        const char *name;
        std::function<void()> prepare;
        QString online;
    } cases[] = {
        {"no such variable", [] {}, QStringLiteral("未检测到新版本")},
        {"\"0\"", [] { mainMovie()->setVariable(QStringLiteral("onLineVersion"), QStringLiteral("0")); },
         QStringLiteral("1.0")},
        {"another value",
         [] { mainMovie()->setVariable(QStringLiteral("onLineVersion"), QStringLiteral("2.5")); },
         QStringLiteral("2.5")},
        {"no movie loaded", [] { MainForm->ShockwaveFlash1->setMovie(QStringLiteral("xxxx.swf")); },
         QStringLiteral("未检测到新版本")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The effects of earlier cases carry over: the variable set in one case is still set in
        // the next. The missing-variable case therefore has to run first, and the movie swap last.
        c.prepare();
        QString now;
        QString online;
        openSettings([&] {
            now = settingForm->nowVerLabel->text();
            online = settingForm->onLineVerLabel->text();
            settingForm->close();
        });
        EXPECT_EQ(now, QStringLiteral("1.0"));
        // A value of "0" gives the same text as the bank's version label. Any other value is shown
        // as it is.
        EXPECT_EQ(online, c.online);
    }
    EXPECT_TRUE(uitest::shownBoxes().isEmpty());
}

TEST_F(SettingTest, TheDialogAndTheWrongQuestionConfirmationCanBeDraggedTheCollectionOneCannot) {
    // Drags with the mouse: a press on the picture, a move of 30 x 20, the release.
    auto drag = [](TImage *picture) {
        QWidget *window = picture->window();
        const QPoint before = window->pos();
        const QPoint at(20, 40);
        QTest::mousePress(picture, Qt::LeftButton, {}, at);
        // The first move is at zero offset, and the second is 30 x 20 from the press point. Both
        // are sent as global positions, so the second is not affected by any move the window has
        // already made.
        for (const QPoint step : {QPoint(0, 0), QPoint(30, 20)}) {
            const QPoint global = picture->mapToGlobal(at) + step;
            QMouseEvent move(QEvent::MouseMove, picture->mapFromGlobal(global), global, Qt::NoButton,
                             Qt::LeftButton, {});
            QApplication::sendEvent(picture, &move);
        }
        QTest::mouseRelease(picture, Qt::LeftButton, {}, at);
        // Returns how far the window moved.
        return window->pos() - before;
    };
    QPoint dialog;
    QPoint wrong;
    QPoint collection;
    openSettings([&] {
        dialog = drag(settingForm->Image1);
        // Nested inside the settings action, because the confirmation is modal over the open
        // dialog.
        confirm(0, [&] {
            wrong = drag(reRemWarnForm->Image1);
            reRemWarnForm->reject();
        });
        confirm(1, [&] {
            collection = drag(reRemWarnForm->Image2);
            reRemWarnForm->reject();
        });
        settingForm->close();
    });
    EXPECT_EQ(dialog, QPoint(30, 20));
    EXPECT_EQ(wrong, QPoint(30, 20));
    // The collection confirmation does not move when its picture is dragged.
    EXPECT_EQ(collection, QPoint(0, 0));
}

} // namespace
