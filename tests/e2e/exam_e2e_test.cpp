// The whole program on a fresh sample installation with the real Flash engine: a random exam is started
// from the main menu, the candidate logs in, carries out the first task, hands in, sees the score screen and
// leaves for the main menu; the bank then holds the paper's states.
#include "engine/InstallationSettings.h"
#include "engine/Kelv.h"
#include "engine/ctlModel.h"
#include "engine/ctlSql.h"
#include "engine/dbModel.h"
#include "platform/data/Connection.h"
#include "platform/data/Query.h"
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

QString paperState(int jid) {
    return Ctl->ReadField(QStringLiteral("select examRorW from JtempExam where JID=%1").arg(jid),
                          QStringLiteral("examRorW"));
}

QString bankState(const QString &qid) {
    qv::data::Query query(dbForm->UniConnection1);
    return ctlsql::readQidField(query, QStringLiteral("select examRorW from QuesCont where QID=:qid"), qid,
                                QStringLiteral("examRorW"));
}

// The sample's first question asks for cell I5 of its sheet: columns of 80 from x 40, rows of 22 from y 136.
constexpr QPoint TaskCell(40 + 8 * 80 + 40, 136 + 4 * 22 + 11);

// A random paper of the bank's first three questions: the test knows the task of Q0101 only, and finds it
// wherever the draw puts it.
void keepThreeQuestions(const QString &folder) {
    const InstallationSettings settings =
        InstallationSettings::readFrom(folder + QStringLiteral("/installation.ini"));
    qv::data::Connection bank;
    bank.setDatabase(folder + QStringLiteral("/eQuorDB.db"));
    bank.setEncryptionKey(settings.bankKey);
    qv::data::Query query(bank);
    query.addSql(QStringLiteral("delete from QuesCont where QID not in ('Q0101','Q0102','Q0103')"));
    query.execute();
}

TEST(Exam, ARandomExamFromTheMainMenuIsSatHandedInAndLeft) {
    QTemporaryDir dir;
    ASSERT_EQ(e2e::writeSample(dir), "");
    keepThreeQuestions(dir.filePath(QStringLiteral("program")));
    TKelv::SetProgramFolder(dir.filePath(QStringLiteral("program")));
    qv::flash::setRuffleFolder(QStringLiteral(QUORVANE_BINARY_DIR "/bin/ruffle/"));
    qv::ui::Screen::setSize(QSize(1280, 1024));
    qv::ui::testing::reset();

    enum class Step { Menu, Login, Exam, Task, Score, Back, Done } step = Step::Menu;
    QStringList paper;
    QString firstInBank, firstOnPaper, secondInBank, score;
    int task = 0;      // the position of Q0101 on the paper
    int untouched = 0; // a position never shown
    int waits = 0;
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
                task = static_cast<int>(paper.indexOf(QStringLiteral("Q0101"))) + 1;
                untouched = task == 1 ? 2 : (task == 2 ? 3 : 2);
                if (task > 1)
                    QuestionButtons.value(task - 1)->click();
                step = Step::Task;
            }
            break;
        case Step::Task:
            if (task < 1) {
                step = Step::Done;
                qv::ui::Application::instance()->terminate();
            } else if (ChapterForm->ShockwaveFlash1->Movie().contains(QLatin1String("Q0101")) &&
                       answers(ChapterForm->ShockwaveFlash1)) {
                click(ChapterForm->ShockwaveFlash1, TaskCell);
                step = Step::Score;
            }
            break;
        case Step::Score:
            if (!ExamineBForm->property("handedIn").toBool()) {
                if (paperState(task) == QLatin1String("2")) {
                    firstInBank = bankState(paper.value(task - 1));
                    secondInBank = bankState(paper.value(untouched - 1));
                    qv::ui::testing::answerNextBox(qv::ui::Ok);
                    ExamineBForm->setProperty("handedIn", true);
                    QTest::mouseClick(ExamineBForm->endBtn, Qt::LeftButton);
                } else if (++waits % 50 == 0) {
                    // A click the page took before it listened is given again.
                    click(ChapterForm->ShockwaveFlash1, TaskCell);
                }
            } else if (scoreCountForm->isVisible() && !ExamineBForm->isVisible()) {
                score = scoreCountForm->Label2->text();
                firstOnPaper = paperState(task);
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
            driver.start(100);
    });
    driver.start(100);
    QTimer::singleShot(150000, [] { qv::ui::Application::instance()->terminate(); });

    EXPECT_EQ(RunProgram(*qv::ui::Application::instance()), 0);

    EXPECT_EQ(step, Step::Done);
    ASSERT_EQ(paper.size(), 3);
    ASSERT_GE(task, 1);
    EXPECT_EQ(qv::ui::testing::lastBox().caption, QStringLiteral("交卷提示"));
    // One task of the paper completed: 2.5 points; it left the wrong-question set, a question never shown
    // stays untouched.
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
