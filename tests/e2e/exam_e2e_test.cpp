// The whole program on a fresh sample installation with the real Flash engine: a random exam is started
// from the main menu, the candidate logs in, carries out the first task, hands in, sees the score screen and
// leaves for the main menu; the bank then holds the paper's states.
#include "engine/Kelv.h"
#include "engine/ctlModel.h"
#include "engine/ctlSql.h"
#include "engine/dbModel.h"
#include "platform/flash/RuffleRuntime.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/testing/UiTesting.h"
#include "screens/AppMain.h"
#include "screens/Chapter.h"
#include "screens/ExamineB.h"
#include "screens/Main.h"
#include "screens/login.h"
#include "screens/scoreCount.h"
#include "screens/viewModel.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <exception>
#include <gtest/gtest.h>

namespace {

void click(TShockwaveFlash *movie, QPoint at) {
    QWidget *target = movie;
    while (target->focusProxy())
        target = target->focusProxy();
    QTest::mouseMove(target, at);
    QTest::mousePress(target, Qt::LeftButton, {}, at);
    QTest::qWait(40);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
}

bool answers(TShockwaveFlash *movie) {
    try {
        movie->CallFunction(Tview::Request(QStringLiteral("OperationType"), QStringLiteral("0")));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool menuRunning() {
    try {
        return MainForm->ShockwaveFlash1->GetVariable(QStringLiteral("onLineVersion")) == QLatin1String("0");
    } catch (const std::exception &) {
        return false;
    }
}

QString paperState(int jid) {
    return Ctl->ReadField(QStringLiteral("select examRorW from JtempExam where JID=%1").arg(jid),
                          QStringLiteral("examRorW"));
}

QString bankState(const QString &qid) {
    qv::data::Query query(dbForm->UniConnection1);
    return ctlsql::readQidField(query, QStringLiteral("select examRorW from QuesCont where QID=:qid"), qid,
                                QStringLiteral("examRorW"));
}

// The tasks of the sample's sheet are cells: columns of 80 from x 40, rows of 22 from y 136. The exam's
// first question is drawn at random, so its cell is found by trying them in turn.
QPoint cell(int index) {
    return {40 + (index % 9) * 80 + 40, 136 + (index / 9) * 22 + 11};
}

TEST(Exam, ARandomExamFromTheMainMenuIsSatHandedInAndLeft) {
    QTemporaryDir dir;
    QProcess maker;
    maker.start(QStringLiteral(QUORVANE_BINARY_DIR "/bin/quorvane-sample"),
                {QStringLiteral("--signing-key"), dir.filePath(QStringLiteral("signing.key")),
                 dir.filePath(QStringLiteral("program"))});
    ASSERT_TRUE(maker.waitForFinished(120000));
    ASSERT_EQ(maker.exitCode(), 0) << maker.readAllStandardError().toStdString();
    TKelv::SetProgramFolder(dir.filePath(QStringLiteral("program")));
    qv::flash::setRuffleFolder(QStringLiteral(QUORVANE_BINARY_DIR "/bin/ruffle/"));
    qv::ui::Screen::setSize(QSize(1280, 1024));
    qv::ui::testing::reset();

    enum class Step { Menu, Login, Exam, Task, Score, Back, Done } step = Step::Menu;
    QStringList paper;
    QString firstInBank, firstOnPaper, secondInBank, score;
    int sweep = 0;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        driver.stop();
        switch (step) {
        case Step::Menu:
            if (MainForm && MainForm->isVisible() && Ctl && Ctl->FTid == 1 && menuRunning()) {
                click(MainForm->ShockwaveFlash1, QPoint(805, 214)); // 随机考场
                step = Step::Login;
            }
            break;
        case Step::Login:
            if (loginForm->isVisible()) {
                QTest::mouseClick(loginForm->BitmapButton1, Qt::LeftButton);
                step = Step::Exam;
            }
            break;
        case Step::Exam:
            if (ExamineBForm->isVisible() && ChapterForm->isVisible() &&
                answers(ChapterForm->ShockwaveFlash1)) {
                paper = Ctl->FQids;
                step = Step::Task;
            }
            break;
        case Step::Task:
            if (paperState(1) == QLatin1String("2")) {
                firstInBank = bankState(paper.first());
                secondInBank = bankState(paper.value(1));
                qv::ui::testing::answerNextBox(qv::ui::Ok);
                QTest::mouseClick(ExamineBForm->endBtn, Qt::LeftButton);
                step = Step::Score;
            } else if (sweep < 9 * 18) {
                click(ChapterForm->ShockwaveFlash1, cell(sweep++));
            }
            break;
        case Step::Score:
            if (scoreCountForm->isVisible() && !ExamineBForm->isVisible()) {
                score = scoreCountForm->Label2->text();
                firstOnPaper = paperState(1);
                QTest::mouseClick(scoreCountForm->BitmapButton2, Qt::LeftButton);
                step = Step::Back;
            }
            break;
        case Step::Back:
            if (MainForm->isVisible() && !scoreCountForm->isVisible() && !ChapterForm->isVisible()) {
                step = Step::Done;
                qv::ui::Application::instance()->terminate();
            }
            break;
        case Step::Done:
            break;
        }
        if (step != Step::Done)
            driver.start(step == Step::Task ? 250 : 100);
    });
    driver.start(100);
    QTimer::singleShot(150000, [] { qv::ui::Application::instance()->terminate(); });

    EXPECT_EQ(RunProgram(*qv::ui::Application::instance()), 0);

    EXPECT_EQ(step, Step::Done);
    ASSERT_GE(paper.size(), 2);
    EXPECT_EQ(qv::ui::testing::lastBox().caption, QStringLiteral("交卷提示"));
    // One task of the paper completed: 2.5 points; it left the wrong-question set, the second question was
    // never shown and stays untouched.
    EXPECT_EQ(score, QStringLiteral("2.5"));
    EXPECT_EQ(firstOnPaper, QStringLiteral("2"));
    EXPECT_EQ(firstInBank, QStringLiteral("2"));
    EXPECT_EQ(secondInBank, QStringLiteral("0"));
    TKelv::SetProgramFolder({});
}

} // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qv::flash::registerUrlScheme();
    qv::ui::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
