// The whole program on a fresh sample installation with the real Flash engine: a chapter is opened from the
// main menu, its first task is carried out with the mouse, the movie's "completed" colours the question's
// button and lands in the bank, next shows the second question and back returns to the main menu.
#include "engine/Kelv.h"
#include "engine/ctlModel.h"
#include "platform/flash/RuffleRuntime.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TCnBitBtn.h"
#include "screens/AppMain.h"
#include "screens/Chapter.h"
#include "screens/Main.h"
#include "screens/viewModel.h"
#include "tests/e2e/E2eSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <exception>
#include <gtest/gtest.h>

namespace {

using e2e::answers;
using e2e::click;
using e2e::menuRunning;

bool buttonDone(int index) {
    const TCnBitBtn *button = QuestionButtons.value(index);
    return button && button->color() == TCnBitBtn::activeCaption();
}

// The sample's first question asks for cell I5 of its 800x600 sheet: columns of 80 from x 40, rows of 22
// from y 136.
constexpr QPoint TaskCell(40 + 8 * 80 + 40, 136 + 4 * 22 + 11);

TEST(Practice, AChapterFromTheMainMenuIsWorkedThroughAndLeft) {
    QTemporaryDir dir;
    ASSERT_EQ(e2e::writeSample(dir), "");
    TKelv::SetProgramFolder(dir.filePath(QStringLiteral("program")));
    qv::flash::setRuffleFolder(QStringLiteral(QUORVANE_BINARY_DIR "/bin/ruffle/"));
    qv::ui::Screen::setSize(QSize(1280, 1024));

    enum class Step { Menu, Chapter, Task, Next, Back, Done } step = Step::Menu;
    QStringList firstList;
    QString stateInBank;
    bool secondShown = false;
    int sweep = 0; // cells clicked by the fallback sweep
    QElapsedTimer taskClock;
    QElapsedTimer menuClock;
    int menuClicks = 0;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        driver.stop();
        switch (step) {
        case Step::Menu:
            if (MainForm && MainForm->isVisible() && Ctl && Ctl->FTid == 1 && menuRunning()) {
                click(MainForm->ShockwaveFlash1, QPoint(147, 212)); // 章节练习 1
                menuClock.start();
                step = Step::Chapter;
            }
            break;
        case Step::Chapter:
            if (!ChapterForm->isVisible() && MainForm->isVisible() && menuClock.elapsed() > 3000 &&
                menuClicks < 8) {
                // A click that the page took before it listened is given again.
                click(MainForm->ShockwaveFlash1, QPoint(147, 212));
                ++menuClicks;
                menuClock.restart();
            } else if (ChapterForm->isVisible() && answers(ChapterForm->ShockwaveFlash1)) {
                firstList = Ctl->FQids;
                click(ChapterForm->ShockwaveFlash1, TaskCell);
                taskClock.start();
                step = Step::Task;
            }
            break;
        case Step::Task:
            if (buttonDone(0)) {
                stateInBank =
                    Ctl->ReadField(QStringLiteral("select chapRorW from QuesCont where QID='Q0101'"),
                                   QStringLiteral("chapRorW"));
                QTest::mouseClick(ChapterForm->nextBtn, Qt::LeftButton);
                step = Step::Next;
            } else if (taskClock.elapsed() > 4000 && sweep < 9 * 18) {
                // Should the sheet differ from the one expected, every cell is tried in turn.
                click(ChapterForm->ShockwaveFlash1,
                      QPoint(40 + (sweep % 9) * 80 + 40, 136 + (sweep / 9) * 22 + 11));
                ++sweep;
            }
            break;
        case Step::Next:
            if (Ctl->FPos == 2 && ChapterForm->ShockwaveFlash1->Movie().contains(QLatin1String("Q0102")) &&
                answers(ChapterForm->ShockwaveFlash1)) {
                secondShown = !buttonDone(1) && buttonDone(0) && QuestionButtons.value(1)->flatBorder();
                QTest::mouseClick(ChapterForm->backBtn, Qt::LeftButton);
                step = Step::Back;
            }
            break;
        case Step::Back:
            if (MainForm->isVisible() && !ChapterForm->isVisible()) {
                step = Step::Done;
                qv::ui::Application::instance()->terminate();
            }
            break;
        case Step::Done:
            break;
        }
        if (step != Step::Done)
            driver.start(100);
    });
    driver.start(100);
    QTimer::singleShot(120000, [] { qv::ui::Application::instance()->terminate(); });

    EXPECT_EQ(RunProgram(*qv::ui::Application::instance()), 0);

    EXPECT_EQ(step, Step::Done);
    ASSERT_GE(firstList.size(), 2);
    EXPECT_EQ(firstList.first(), QStringLiteral("Q0101"));
    EXPECT_EQ(sweep, 0) << "the task's cell was not where the test expected it";
    EXPECT_EQ(stateInBank, QStringLiteral("2"));
    EXPECT_TRUE(secondShown);
    for (const auto &button : QuestionButtons)
        EXPECT_TRUE(button.isNull());
    TKelv::SetProgramFolder({});
}

} // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qv::flash::registerUrlScheme();
    qv::ui::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
