// The whole program on a fresh sample installation with the real Flash engine, driven as a candidate would:
// fixed room 1 and a random exam through login, questions, flag, picker, hand-in with Cancel and with OK,
// the score screen, back into the exam, a second hand-in and out; the settings dialog's exam view between
// them, each choice seen in the next exam; the shorter room 3 with its clock run out; and the wrong-question
// review that the exams fed. What the bank holds is read through a connection of the test's own.
#include "engine/Kelv.h"
#include "engine/ctlModel.h"
#include "engine/dbModel.h"
#include "platform/data/Query.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/testing/UiTesting.h"
#include "screens/AppMain.h"
#include "screens/Chapter.h"
#include "screens/ChapterB.h"
#include "screens/ExamineB.h"
#include "screens/Main.h"
#include "screens/login.h"
#include "screens/scoreCount.h"
#include "screens/setting.h"
#include "screens/viewModel.h"
#include "tests/e2e/E2eSupport.h"
#include "tests/e2e/ExamDriver.h"

#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

namespace uitest = qv::ui::testing;

namespace {

using e2e::click;
using e2e::questionShown;
using e2e::Road;

const QString HandInQuestion = QStringLiteral("\"交卷\"表示您已经完成本次考试，\r\n"
                                              "交卷完成后，您将不能重新登录进入本场考试。\r\n"
                                              "按\"确定\"同意交卷，按\"取消\"继续本场考试");

const QString TimeUpNotice = QStringLiteral("\"交卷\"表示您已经完成本次考试，\r\n"
                                            "交卷完成后，您将不能重新登录进入本场考试。\r\n"
                                            "按\"确定\"同意交卷");

// The paper's states in paper order, as the program's connection holds its temporary table.
QStringList paperStates() {
    qv::data::Query query(dbForm->UniConnection1);
    query.setSql(QStringLiteral("select examRorW from JtempExam order by JID"));
    query.open();
    QStringList states;
    for (; !query.eof(); query.next())
        states << query.fieldAsString(QStringLiteral("examRorW"), QStringLiteral("0"));
    return states;
}

QList<QColor> buttonColours(const TCnBitBtnArray &buttons) {
    QList<QColor> colours;
    for (const auto &button : buttons)
        colours << (button ? button->color() : QColor());
    return colours;
}

int pickerButtons() {
    return static_cast<int>(
        ExamineBForm->SelectQuestionPanel->findChildren<TCnBitBtn *>(Qt::FindDirectChildrenOnly).size());
}

bool backAtMenu() {
    return MainForm->isVisible() && e2e::menuRunning() && !scoreCountForm->isVisible() &&
           !ChapterForm->isVisible() && !ExamineBForm->isVisible() && !loginForm->isVisible();
}

// One sitting of an exam and what the test saw of it.
struct Sitting {
    Sitting(QString name, QPoint menuButton, int mode, bool fullScreen)
        : name(std::move(name)), menuButton(menuButton), mode(mode), fullScreen(fullScreen) {}
    QString name;
    QPoint menuButton;
    int mode = 0;
    bool fullScreen = true;
    QStringList paper;
    int firstTask = 0;  // carried out before the first hand-in
    int secondTask = 0; // carried out after going back into the exam
    int elapsedAtHandIn = -1;
};

class ExamRoad {
public:
    explicit ExamRoad(const QString &program) : bank(program) {}

    Road road;
    e2e::Bank bank;
    e2e::ExamLedger ledger;

    // Menu click, login, the exam screen in its layout.
    void enter(Sitting &s) {
        road.then(s.name + ": the login screen", e2e::menuClick(s.menuButton, [&s] {
                      if (!loginForm->isVisible())
                          return false;
                      EXPECT_EQ(Ctl->FMode, s.mode) << s.name.toStdString();
                      s.paper = Ctl->FQids;
                      return true;
                  }));
        road.then(s.name + ": log in", [this] {
            EXPECT_FALSE(MainForm->isVisible());
            EXPECT_EQ(loginForm->ProgressBar1->value(), 0);
            ledger.newPaper();
            QTest::mouseClick(loginForm->BitmapButton1, Qt::LeftButton);
            return true;
        });
        road.then(s.name + ": the first question", [this, &s] {
            if (!e2e::examShown() || !questionShown(s.paper.value(0)))
                return false;
            ledger.shown(s.paper.at(0));
            EXPECT_EQ(loginForm->ProgressBar1->value(), 100);
            if (s.fullScreen) {
                EXPECT_EQ(ChapterForm->size(), qv::ui::Screen::size()) << s.name.toStdString();
            } else {
                EXPECT_EQ(ChapterForm->size(), QSize(800, 600)) << s.name.toStdString();
            }
            EXPECT_EQ(ChapterForm->pos(), QPoint(0, 0));
            EXPECT_TRUE(ExamineBForm->Timer1->isActive());
            EXPECT_EQ(ExamineBForm->Label1->text(), QStringLiteral("50分钟"));
            // The picker holds this paper's buttons only.
            EXPECT_EQ(QuestionButtons.size(), s.paper.size());
            EXPECT_EQ(pickerButtons(), s.paper.size()) << s.name.toStdString();
            EXPECT_TRUE(e2e::buttonDone(0, QuestionButtons));
            EXPECT_EQ(bank.state(QStringLiteral("examRorW"), s.paper.at(0)), QStringLiteral("1"));
            return true;
        });
    }

    // Next, flag, a jump through the picker, and the first task.
    void work(Sitting &s) {
        road.then(s.name + ": next", [] {
            QTest::mouseClick(ExamineBForm->nextBtn, Qt::LeftButton);
            return true;
        });
        road.then(s.name + ": the second question", [this, &s] {
            if (Ctl->FPos != 2 || !questionShown(s.paper.value(1)))
                return false;
            ledger.shown(s.paper.at(1));
            EXPECT_EQ(bank.state(QStringLiteral("examRorW"), s.paper.at(1)), QStringLiteral("1"));
            QTest::mouseClick(ExamineBForm->markBtn, Qt::LeftButton);
            EXPECT_TRUE(e2e::buttonFlagged(1, QuestionButtons));
            // A flag stores nothing.
            EXPECT_EQ(bank.state(QStringLiteral("examRorW"), s.paper.at(1)), QStringLiteral("1"));
            EXPECT_EQ(paperStates().value(1), QStringLiteral("1"));
            s.firstTask = nextCellTask(s.paper, 0);
            s.secondTask = nextCellTask(s.paper, s.firstTask);
            return true;
        });
        pickAndCarryOut(s, &Sitting::firstTask);
    }

    // The picker opened, the question's button clicked, its cell clicked until the bank holds it completed.
    void pickAndCarryOut(Sitting &s, int Sitting::*task) {
        road.then(s.name + ": the picker", [&s, task] {
            if (s.*task < 1) {
                ADD_FAILURE() << s.name.toStdString() << ": no cell task on the paper";
                return false;
            }
            QTest::mouseClick(ExamineBForm->choBtn, Qt::LeftButton);
            EXPECT_TRUE(ExamineBForm->SelectQuestionPanel->isVisible());
            EXPECT_FALSE(ExamineBForm->infoPanel->isVisible());
            QTest::mouseClick(QuestionButtons.value(s.*task - 1), Qt::LeftButton);
            EXPECT_FALSE(ExamineBForm->SelectQuestionPanel->isVisible());
            return true;
        });
        auto clicks = std::make_shared<int>(0);
        auto clock = std::make_shared<QElapsedTimer>();
        road.then(s.name + ": a task carried out", [this, &s, task, clicks, clock] {
            const int at = s.*task;
            const QString qid = s.paper.value(at - 1);
            if (Ctl->FPos != at || !questionShown(qid))
                return false;
            if (*clicks == 0)
                ledger.shown(qid);
            if (paperStates().value(at - 1) == QLatin1String("2")) {
                ledger.completed(qid);
                EXPECT_EQ(bank.state(QStringLiteral("examRorW"), qid), QStringLiteral("2"));
                EXPECT_TRUE(e2e::buttonDone(at - 1, QuestionButtons));
                // The flag stays where it was put.
                EXPECT_TRUE(e2e::buttonFlagged(1, QuestionButtons));
                return true;
            }
            // A click that the page took before it listened is given again.
            if (*clicks == 0 || (clock->elapsed() > 5000 && *clicks < 6)) {
                click(ChapterForm->ShockwaveFlash1, *e2e::cellTask(qid));
                ++*clicks;
                clock->start();
            }
            return false;
        });
    }

    // Hand-in with Cancel changes nothing; with OK the score screen shows one answer card and the score.
    void handIn(Sitting &s, bool cancelFirst, const QString &score, QList<int *> done) {
        if (cancelFirst) {
            road.then(s.name + ": hand-in, Cancel", [this] {
                const QStringList paper = paperStates();
                const auto inBank = e2e::touchedInExams(bank);
                const QList<QColor> colours = buttonColours(QuestionButtons);
                const int pos = Ctl->FPos;
                uitest::answerNextBox(qv::ui::Cancel);
                QTest::mouseClick(ExamineBForm->endBtn, Qt::LeftButton);
                EXPECT_EQ(uitest::pendingAnswers(), 0);
                EXPECT_EQ(uitest::lastBox().caption, QStringLiteral("交卷提示"));
                EXPECT_EQ(uitest::lastBox().text, HandInQuestion);
                EXPECT_EQ(uitest::lastBox().icon, qv::ui::Icon::Question);
                EXPECT_FALSE(scoreCountForm->isVisible());
                EXPECT_TRUE(ExamineBForm->isVisible());
                EXPECT_TRUE(ChapterForm->isVisible());
                EXPECT_TRUE(ExamineBForm->Timer1->isActive());
                EXPECT_EQ(Ctl->FPos, pos);
                EXPECT_EQ(paperStates(), paper);
                EXPECT_EQ(e2e::touchedInExams(bank), inBank);
                EXPECT_EQ(buttonColours(QuestionButtons), colours);
                return true;
            });
        }
        road.then(s.name + ": hand-in, OK", [] {
            uitest::answerNextBox(qv::ui::Ok);
            QTest::mouseClick(ExamineBForm->endBtn, Qt::LeftButton);
            return true;
        });
        road.then(s.name + ": the score screen", [&s, score, done] {
            if (!scoreCountForm->isVisible() || ExamineBForm->isVisible())
                return false;
            EXPECT_EQ(scoreCountForm->Label2->text(), score) << s.name.toStdString();
            EXPECT_FALSE(ExamineBForm->Timer1->isActive());
            s.elapsedAtHandIn = ExamElapsed;
            // One answer card: a later hand-in replaces the earlier buttons.
            EXPECT_EQ(e2e::scoreCardButtons(), s.paper.size());
            EXPECT_EQ(ScoreButtons.size(), s.paper.size());
            // The answer card only shows: a click on it changes nothing.
            const int pos = Ctl->FPos;
            QTest::mouseClick(ScoreButtons.value(0), Qt::LeftButton);
            EXPECT_TRUE(scoreCountForm->isVisible());
            EXPECT_FALSE(ExamineBForm->isVisible());
            EXPECT_EQ(Ctl->FPos, pos);
            QSet<int> right;
            for (const int *at : done)
                right.insert(*at - 1);
            for (int i = 0; i < ScoreButtons.size(); ++i)
                EXPECT_EQ(e2e::buttonDone(i, ScoreButtons), right.contains(i))
                    << s.name.toStdString() << " answer card button " << i + 1;
            return true;
        });
    }

    // The countdown, put three seconds before its end, runs out: the time-up notice, then the hand-in
    // question, whose Cancel lets the exam go on with the clock stopped.
    void timeUp(Sitting &s) {
        auto boxesBefore = std::make_shared<qsizetype>(0);
        road.then(s.name + ": the clock near its end", [boxesBefore] {
            *boxesBefore = uitest::shownBoxes().size();
            ExamElapsed = ExamSeconds - 3;
            ExamineBForm->ProgressBar1->setValue(ExamSeconds - 3);
            uitest::answerNextBox(qv::ui::Ok);
            uitest::answerNextBox(qv::ui::Cancel);
            return true;
        });
        road.then(s.name + ": time up, hand-in Cancel", [boxesBefore] {
            if (uitest::pendingAnswers() > 0)
                return false;
            const QList<uitest::ShownBox> boxes = uitest::shownBoxes().mid(*boxesBefore);
            EXPECT_EQ(boxes.size(), 2);
            EXPECT_EQ(boxes.value(0).caption, QStringLiteral("考试时间到。"));
            EXPECT_EQ(boxes.value(0).text, TimeUpNotice);
            EXPECT_EQ(boxes.value(1).caption, QStringLiteral("交卷提示"));
            EXPECT_EQ(boxes.value(1).answer, qv::ui::Cancel);
            EXPECT_EQ(ExamElapsed, ExamSeconds);
            EXPECT_FALSE(ExamineBForm->Timer1->isActive());
            EXPECT_EQ(ExamineBForm->Label1->text(), QStringLiteral("0 秒"));
            EXPECT_EQ(ExamineBForm->ProgressBar1->value(), ExamineBForm->ProgressBar1->maximum());
            EXPECT_TRUE(ExamineBForm->isVisible());
            EXPECT_FALSE(scoreCountForm->isVisible());
            return true;
        });
    }

    void backIntoTheExam(Sitting &s) {
        road.then(s.name + ": back to the exam", [&s] {
            const int pos = Ctl->FPos;
            QTest::mouseClick(scoreCountForm->BitmapButton1, Qt::LeftButton);
            EXPECT_FALSE(scoreCountForm->isVisible());
            EXPECT_TRUE(ExamineBForm->isVisible());
            EXPECT_TRUE(ChapterForm->isVisible());
            // The clock goes on from where the hand-in stopped it, on the same paper.
            EXPECT_TRUE(ExamineBForm->Timer1->isActive());
            EXPECT_GE(ExamElapsed, s.elapsedAtHandIn);
            EXPECT_EQ(Ctl->FPos, pos);
            EXPECT_EQ(Ctl->FQids, s.paper);
            EXPECT_EQ(pickerButtons(), s.paper.size());
            return true;
        });
    }

    void leave(Sitting &s) {
        road.then(s.name + ": leave", [] {
            QTest::mouseClick(scoreCountForm->BitmapButton2, Qt::LeftButton);
            return true;
        });
        road.then(s.name + ": the main menu again", [] { return backAtMenu(); });
    }

    void sitWhole(Sitting &s) {
        enter(s);
        work(s);
        handIn(s, true, QStringLiteral("2.5"), {&s.firstTask});
        backIntoTheExam(s);
        pickAndCarryOut(s, &Sitting::secondTask);
        handIn(s, false, QStringLiteral("5"), {&s.firstTask, &s.secondTask});
        leave(s);
    }

    // The settings dialog from the main menu: the exam view moved one entry by the key, then closed.
    void chooseExamView(int key, int expectedIndex, const QByteArray &expectedIni, const QString &ini) {
        road.then(QStringLiteral("settings: the dialog"), e2e::settingsDialog([key, expectedIndex] {
                      QTest::keyClick(settingForm->eDisKindCBox, static_cast<Qt::Key>(key));
                      EXPECT_EQ(settingForm->eDisKindCBox->currentIndex(), expectedIndex);
                      QTest::mouseClick(settingForm->saveBitBtn, Qt::LeftButton);
                      return true;
                  }));
        road.then(QStringLiteral("settings: closed"), [expectedIni, ini] {
            if (settingForm->isVisible() || !MainForm->isVisible())
                return false;
            EXPECT_EQ(e2e::contents(ini), expectedIni);
            return true;
        });
    }

    static int nextCellTask(const QStringList &paper, int after) {
        for (int at = after + 1; at <= paper.size(); ++at)
            if (at != 2 && e2e::cellTask(paper.at(at - 1)))
                return at;
        return 0;
    }
};

TEST(Exam, RoomAndRandomExamAreSatHandedInTwiceAndFeedTheWrongQuestionReview) {
    const e2e::SampleRun run(e2e::RunOptions().withoutProfile());
    ASSERT_EQ(run.error(), "");
    const QString program = run.program();
    const QString ini = program + QStringLiteral("/profile.ini");

    ExamRoad exams(program);
    Road &road = exams.road;
    Sitting room1{QStringLiteral("room 1"), e2e::roomButton(1), 4, true};
    Sitting random{QStringLiteral("random exam"), e2e::RandomExamButton, 5, false};
    Sitting room3{QStringLiteral("room 3"), e2e::roomButton(3), 4, true};
    QStringList review;
    QStringList reviewInBank;

    road.then(QStringLiteral("the main menu"), e2e::menuUp);
    // The login screen's back button: the paper was made, never entered, and nothing is marked.
    road.then(QStringLiteral("room 1 left at the login"), e2e::menuClick(e2e::roomButton(1), [] {
                  if (!loginForm->isVisible())
                      return false;
                  QTest::mouseClick(loginForm->BitmapButton2, Qt::LeftButton);
                  return true;
              }));
    road.then(QStringLiteral("the main menu after the login"), [&exams] {
        if (!backAtMenu())
            return false;
        EXPECT_TRUE(e2e::touchedInExams(exams.bank).isEmpty());
        return true;
    });
    // No profile.ini: the exam fills the screen.
    exams.sitWhole(room1);
    exams.chooseExamView(Qt::Key_Down, 1, "[operate]\r\nexamViewKind=1\r\n", ini);
    exams.sitWhole(random);
    exams.chooseExamView(Qt::Key_Up, 0, "[operate]\r\nexamViewKind=0\r\n", ini);
    // A shorter paper after a longer one: its own buttons only.
    exams.enter(room3);
    exams.timeUp(room3);
    exams.handIn(room3, false, QStringLiteral("0"), {});
    exams.leave(room3);

    road.then(QStringLiteral("the wrong-question review"), e2e::menuClick(e2e::WrongReviewButton, [&] {
                  if (!ChapterForm->isVisible() || Ctl->FMode != 2 ||
                      !e2e::answers(ChapterForm->ShockwaveFlash1))
                      return false;
                  review = Ctl->FQids;
                  reviewInBank = exams.bank.column(
                      QStringLiteral("select distinct QID from QuesCont where examRorW=1 order by CID"));
                  EXPECT_EQ(QuestionButtons.size(), review.size());
                  return true;
              }));
    road.then(QStringLiteral("the review left"), [] {
        TBitmapButton *back = ChapterBForm->isVisible() ? ChapterBForm->backBtn : ChapterForm->backBtn;
        QTest::mouseClick(back, Qt::LeftButton);
        return true;
    });
    road.then(QStringLiteral("the main menu at the end"), [] { return backAtMenu(); });
    road.start();
    QTimer::singleShot(540000, [] { qv::ui::Application::instance()->terminate(); });

    EXPECT_EQ(RunProgram(*qv::ui::Application::instance()), 0);

    EXPECT_TRUE(road.finished()) << "stopped at: " << road.stoppedAt().toStdString()
                                 << " (last step: " << road.current().toStdString() << ")";
    EXPECT_EQ(room1.paper.size(), 40);
    EXPECT_EQ(room1.paper.value(0), QStringLiteral("Q0101"));
    EXPECT_EQ(random.paper.size(), 40);
    EXPECT_EQ(QSet<QString>(random.paper.cbegin(), random.paper.cend()).size(), 40);
    EXPECT_EQ(room3.paper.size(), 39);

    // Every question the exams showed and left unscored is in the next review, and nothing else.
    QStringList expected = exams.ledger.unscored();
    expected.sort();
    QStringList reviewed = review;
    reviewed.sort();
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(reviewed, expected);
    EXPECT_EQ(review, reviewInBank);
    // The bank holds the exams' states, and no other question was touched.
    EXPECT_EQ(e2e::touchedInExams(exams.bank), exams.ledger.states());
    TKelv::SetProgramFolder({});
}

} // namespace
