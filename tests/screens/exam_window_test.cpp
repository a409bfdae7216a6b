/*
 * Drives the exam window through ExamFixture: the countdown label and progress bar, the time-up
 * and hand-in message boxes, the close guards, the side panels, the tool buttons and the input
 * method menu. Each test advances the fixture's clock by hand and queues answers with
 * answerNextBox before the action that raises boxes, then reads shownBoxes(). BoxStacking,
 * installed as an application event filter, records which box each new box is owned by. The forms
 * are shared globals, so each test's checks follow the exact order of its clicks and ticks.
 */
#include "platform/os/InputMethods.h"
#include "platform/ui/TCnBitBtn.h"
#include "screens/viewModel.h"
#include "tests/screens/ExamFixture.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSpontaneKeyEvent>
#include <functional>

namespace {

using qv::ui::testing::answerNextBox;
using qv::ui::testing::shownBoxes;
using qv::ui::testing::waitForAnswers;

class ExamWindowTest : public ExamFixture {};

// Records every message box as it is shown: its caption and the caption of the box it is owned by. Every
// box after the first is answered with OK as it comes up, while the first stays open under it.
class BoxStacking : public QObject {
public:
    // One entry per box shown: its caption, and the caption of the owning box, or an empty string
    // when the owner is not a message box.
    QList<QPair<QString, QString>> shown;

protected:
    // Queues OK from inside the Show of the second and later boxes, so those nested boxes close at
    // once while the first stays open; it returns false so the show itself goes on.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(watched)) {
                if (!shown.isEmpty())
                    answerNextBox(qv::ui::Ok);
                auto *owner = qobject_cast<QMessageBox *>(box->parentWidget());
                shown.append({box->windowTitle(), owner ? owner->windowTitle() : QString()});
            }
        }
        return false;
    }
};

// The expected body of the time-up box, compared exactly, \r\n breaks included.
const QString TimeUpText = QStringLiteral("\"交卷\"表示您已经完成本次考试，\r\n"
                                          "交卷完成后，您将不能重新登录进入本场考试。\r\n"
                                          "按\"确定\"同意交卷");

TEST_F(ExamWindowTest, TheCountdownTextFollowsTheSecondsLeft) {
    enterExam();
    EXPECT_EQ(ExamineBForm->Label1->text(), QStringLiteral("50分钟"));
    // One tick: elapsed 1 and bar 1, while the label still reads 50 minutes.
    clock.advance(1000);
    EXPECT_EQ(ExamElapsed, 1);
    EXPECT_EQ(ExamineBForm->ProgressBar1->value(), 1);
    EXPECT_EQ(ExamineBForm->Label1->text(), QStringLiteral("50分钟"));

    struct Case {
        int secondsLeft;
        const char *text; // nullptr: the text stays as it was
    };
    // Above 60 seconds the label shows secondsLeft / 60 + 1 minutes: 2940 gives 49 + 1 = 50, 2939
    // gives 48 + 1 = 49, 61 gives 2. At exactly 60 the label is not written; below 60 it shows
    // seconds.
    const Case cases[] = {
        {2940, "50分钟"}, {2939, "49分钟"}, {120, "3分钟"}, {119, "2分钟"}, {61, "2分钟"},
        {60, nullptr},    {59, "59 秒"},    {10, "10 秒"},  {1, "1 秒"},
    };
    for (const Case &c : cases) {
        // A marker text, so a tick that leaves the label alone is told apart from one that writes
        // it.
        ExamineBForm->Label1->setText(QStringLiteral("before"));
        tickTo(c.secondsLeft);
        EXPECT_EQ(ExamineBForm->Label1->text(), c.text ? QString::fromUtf8(c.text) : QStringLiteral("before"))
            << c.secondsLeft;
    }
    // No box comes before the time is up.
    EXPECT_TRUE(shownBoxes().isEmpty());
}

TEST_F(ExamWindowTest, TimeUpAsksTwiceAndCancelLeavesTheExamToTheEndButton) {
    enterExam();
    // One second short of the end, so the next tick reaches zero.
    ExamineBForm->ProgressBar1->setValue(ExamSeconds - 1);
    // Answers in order: OK to the time-up box, then Cancel to the hand-in question that follows.
    answerNextBox(qv::ui::Ok);
    answerNextBox(qv::ui::Cancel);
    tickTo(0);
    ASSERT_TRUE(waitForAnswers());
    const auto boxes = shownBoxes();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("考试时间到。"));
    EXPECT_EQ(boxes[0].text, TimeUpText);
    EXPECT_EQ(boxes[0].icon, qv::ui::Icon::Question);
    EXPECT_EQ(boxes[1].caption, QStringLiteral("交卷提示"));

    // The exam goes on with the clock stopped at the end.
    EXPECT_EQ(ExamineBForm->Label1->text(), QStringLiteral("0 秒"));
    EXPECT_EQ(ExamineBForm->ProgressBar1->value(), ExamSeconds);
    EXPECT_FALSE(ExamineBForm->Timer1->isActive());
    EXPECT_TRUE(ExamineBForm->isVisible());
    EXPECT_FALSE(scoreCountForm->isVisible());
    // Five more seconds raise no box and leave elapsed at ExamSeconds, since the timer has
    // stopped.
    clock.advance(5000);
    settle();
    EXPECT_EQ(shownBoxes().size(), 2);
    EXPECT_EQ(ExamElapsed, ExamSeconds);

    // After the cancel the end button still hands in the paper.
    answerNextBox(qv::ui::Ok);
    click(ExamineBForm->endBtn);
    ASSERT_TRUE(waitForAnswers());
    EXPECT_TRUE(scoreCountForm->isVisible());
    EXPECT_FALSE(ExamineBForm->isVisible());
}

TEST_F(ExamWindowTest, TimeUpWhileTheHandInQuestionIsOpenAsksAgainOverItAndKeepsTheMarks) {
    enterExam();
    // The first question is completed, and the second is flagged after next.
    Ctl->CompleteQuestion();
    const QString done = Ctl->FQids.at(0);
    click(ExamineBForm->nextBtn);
    click(ExamineBForm->markBtn);
    const int paper = static_cast<int>(Ctl->FQids.size());
    // One second left, with the timer still running.
    tickTo(1);
    ASSERT_TRUE(ExamineBForm->Timer1->isActive());

    // Each box, as it comes up, with the box it stands over.
    BoxStacking stacking;
    qApp->installEventFilter(&stacking);
    // The last second runs out while the candidate is still reading the end button's question, which is
    // answered last.
    answerNextBox(qv::ui::Ok, [&] {
        // The time-up box and the second question come up, and are answered, inside this tick.
        clock.advance(1000);
        EXPECT_TRUE(scoreCountForm->isVisible());
    });
    click(ExamineBForm->endBtn);
    ASSERT_TRUE(waitForAnswers());
    qApp->removeEventFilter(&stacking);
    settle();

    const auto boxes = shownBoxes();
    // shownBoxes lists the boxes in another order than the filter, which sees the end button's
    // question first because it opens first.
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("考试时间到。"));
    EXPECT_EQ(boxes[1].caption, QStringLiteral("交卷提示"));
    EXPECT_EQ(boxes[2].caption, QStringLiteral("交卷提示"));
    const QList<QPair<QString, QString>> expected{
        {QStringLiteral("交卷提示"), QString()},
        {QStringLiteral("考试时间到。"), QStringLiteral("交卷提示")},
        {QStringLiteral("交卷提示"), QStringLiteral("交卷提示")}};
    EXPECT_EQ(stacking.shown, expected);

    // Scored twice, one answer card: the second scoring freed the first one's buttons.
    EXPECT_TRUE(scoreCountForm->isVisible());
    EXPECT_FALSE(ExamineBForm->isVisible());
    EXPECT_FALSE(ExamineBForm->Timer1->isActive());
    // Scored twice, yet the card holds one button per question on the paper, with no doubles.
    EXPECT_EQ(scoreCountForm->findChildren<TCnBitBtn *>().size(), paper);
    EXPECT_EQ(scoreCountForm->Label2->text(), QStringLiteral("2.5"));
    // The completed question is stored as "2" in both QuesCont and JtempExam.
    EXPECT_EQ(field(done, QStringLiteral("examRorW")), QStringLiteral("2"));
    EXPECT_EQ(Ctl->ReadField(QStringLiteral("select examRorW from JtempExam where QID='%1'").arg(done),
                             QStringLiteral("examRorW")),
              QStringLiteral("2"));
    TCnBitBtn flaggedLook;
    flaggedLook.setButtonState(ButtonStateFlagged);
    ASSERT_FALSE(QuestionButtons.at(1).isNull());
    // The flagged second question keeps the flagged look on its button.
    EXPECT_EQ(QuestionButtons.at(1)->color(), flaggedLook.color());

    // Back in the exam, the clock is past its end: no further box comes.
    click(scoreCountForm->BitmapButton1);
    // Back in the exam the clock is past its end; three seconds bring no fourth box.
    clock.advance(3000);
    settle();
    EXPECT_EQ(shownBoxes().size(), 3);
    EXPECT_EQ(ExamineBForm->Label1->text(), QStringLiteral("0 秒"));
}

TEST_F(ExamWindowTest, BackIntoTheExamRunsTheClockOnFromWhereItStopped) {
    enterExam();
    // 2900 seconds left, then a hand-in, which stops the timer.
    tickTo(2900);
    answerNextBox(qv::ui::Ok);
    click(ExamineBForm->endBtn);
    ASSERT_TRUE(waitForAnswers());
    EXPECT_FALSE(ExamineBForm->Timer1->isActive());
    clock.advance(3000);
    // The three seconds spent on the score screen are not counted.
    EXPECT_EQ(ExamElapsed, ExamSeconds - 2900);

    click(scoreCountForm->BitmapButton1);
    EXPECT_FALSE(scoreCountForm->isVisible());
    EXPECT_TRUE(ExamineBForm->isVisible());
    EXPECT_TRUE(ChapterForm->isVisible());
    EXPECT_TRUE(ExamineBForm->Timer1->isActive());
    clock.advance(1000);
    // One tick after returning, and 2899 seconds left gives 48 + 1 = 49 minutes.
    EXPECT_EQ(ExamElapsed, ExamSeconds - 2899);
    EXPECT_EQ(ExamineBForm->Label1->text(), QStringLiteral("49分钟"));

    // After a hand-in at the time-up, the clock runs on but changes nothing and asks no more.
    answerNextBox(qv::ui::Ok);
    answerNextBox(qv::ui::Ok);
    ExamineBForm->ProgressBar1->setValue(ExamSeconds - 1);
    tickTo(0);
    ASSERT_TRUE(waitForAnswers());
    click(scoreCountForm->BitmapButton1);
    for (int i = 0; i < 3; ++i)
        clock.advance(1000);
    settle();
    // Elapsed goes on past the end, 3 seconds over, while the label and the bar stay at their end
    // values.
    EXPECT_EQ(ExamElapsed, ExamSeconds + 3);
    EXPECT_EQ(ExamineBForm->Label1->text(), QStringLiteral("0 秒"));
    EXPECT_EQ(ExamineBForm->ProgressBar1->value(), ExamSeconds);
    EXPECT_EQ(shownBoxes().size(), 3);
}

TEST_F(ExamWindowTest, AltF4AndTheDesktopsCloseLeaveTheWindowAndItsMarks) {
    struct Case {
        int key;
        Qt::KeyboardModifiers shift;
        int after;
    };
    // Only key 115 with Alt, with or without Shift, is zeroed; without Alt, or as 114, the key
    // passes through unchanged.
    const Case cases[] = {
        {115, Qt::AltModifier, 0},
        {115, Qt::AltModifier | Qt::ShiftModifier, 0},
        {115, Qt::NoModifier, 115},
        {114, Qt::AltModifier, 114},
    };
    for (const auto &c : cases) {
        int key = c.key;
        // FormKeyDown takes the key by reference and clears it to swallow it.
        ExamineBForm->FormKeyDown(key, c.shift);
        EXPECT_EQ(key, c.after) << c.key << " " << c.shift.toInt();
    }

    enterExam();
    click(ExamineBForm->markBtn);
    // GetPos() is 1-based, so this is the flagged question's index into QuestionButtons.
    const int flagged = Ctl->GetPos() - 1;
    // The window sees the key before the control with the focus does.
    ExamineBForm->Memo1->setFocus();
    // Sent to the focused memo, the window must still stop Alt+F4 before the memo sees it.
    QKeyEvent altF4(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier);
    QCoreApplication::sendEvent(ExamineBForm->Memo1, &altF4);
    QCloseEvent request;
    QSpontaneKeyEvent::setSpontaneous(&request);
    // The desktop's close request is refused; the timer keeps running and the flag stays.
    static_cast<QObject *>(ExamineBForm)->event(&request);
    EXPECT_FALSE(request.isAccepted());
    settle();
    EXPECT_TRUE(ExamineBForm->isVisible());
    EXPECT_TRUE(ExamineBForm->Timer1->isActive());
    ASSERT_FALSE(QuestionButtons.at(flagged).isNull());
    TCnBitBtn flaggedLook;
    flaggedLook.setButtonState(ButtonStateFlagged);
    EXPECT_EQ(QuestionButtons.at(flagged)->color(), flaggedLook.color());

    // The exam still hands in and scores its paper.
    answerNextBox(qv::ui::Ok);
    click(ExamineBForm->endBtn);
    ASSERT_TRUE(waitForAnswers());
    EXPECT_TRUE(scoreCountForm->isVisible());
}

TEST_F(ExamWindowTest, PickerAndParticularsAreNeverShownTogether) {
    enterExam();
    TExamineBForm *e = ExamineBForm;
    click(e->choBtn);
    EXPECT_TRUE(e->SelectQuestionPanel->isVisible());
    // Each panel opens at (0, 24), and opening one hides the other.
    EXPECT_EQ(e->SelectQuestionPanel->pos(), QPoint(0, 24));
    click(e->infBtn);
    EXPECT_TRUE(e->infoPanel->isVisible());
    EXPECT_EQ(e->infoPanel->pos(), QPoint(0, 24));
    EXPECT_FALSE(e->SelectQuestionPanel->isVisible());
    click(e->choBtn);
    EXPECT_FALSE(e->infoPanel->isVisible());
    // BitmapButton11 closes the picker; BitmapButton10 below closes the particulars.
    click(e->BitmapButton11);
    EXPECT_FALSE(e->SelectQuestionPanel->isVisible());
    click(e->infBtn);
    click(e->BitmapButton10);
    EXPECT_FALSE(e->infoPanel->isVisible());

    // Each of these actions also closes whichever panel is open.
    for (TBitmapButton *action : {e->nextBtn, e->prevBtn, e->redoBtn, e->markBtn, e->showBtn}) {
        click(e->choBtn);
        click(action);
        EXPECT_FALSE(e->SelectQuestionPanel->isVisible()) << action->objectName().toStdString();
        click(e->infBtn);
        click(action);
        EXPECT_FALSE(e->infoPanel->isVisible()) << action->objectName().toStdString();
    }
    settle();
}

TEST_F(ExamWindowTest, TheToolButtonsReachTheControllerAndBringAMinimisedProgramBack) {
    enterExam();
    TExamineBForm *e = ExamineBForm;
    const QString subject = QStringLiteral("中文Excel 2003");
    EXPECT_EQ(e->windowTitle(), subject + QStringLiteral(" 第 1 题"));
    // FPos is 1-based; current() is the id of the question on screen.
    const auto current = [] { return Ctl->FQids.at(Ctl->FPos - 1); };
    // Each showing loads exactly two movies: first xxx.swf, then the current question's file under
    // data with a backslash.
    const auto showsCurrent = [&] {
        const QStringList movies = questionMovie()->movies();
        ASSERT_EQ(movies.size(), 2);
        EXPECT_EQ(movies.first(), QStringLiteral("xxx.swf"));
        EXPECT_TRUE(movies.last().endsWith(QStringLiteral("data\\") + current() + QStringLiteral(".swf")));
    };
    const struct {
        const char *name;
        TBitmapButton *button;
        std::function<void()> before, check;
    } cases[] = {
        {"next", e->nextBtn, [] {},
         [&] {
             EXPECT_EQ(Ctl->FPos, 2);
             EXPECT_EQ(e->windowTitle(), subject + QStringLiteral(" 第 2 题"));
             showsCurrent();
         }},
        {"previous", e->prevBtn, [] {},
         [&] {
             EXPECT_EQ(Ctl->FPos, 1);
             EXPECT_EQ(e->windowTitle(), subject + QStringLiteral(" 第 1 题"));
             showsCurrent();
         }},
        {"redo", e->redoBtn,
         [&] { exec(QStringLiteral("update QuesCont set examRorW='0' where QID='%1'").arg(current())); },
         [&] {
             EXPECT_EQ(field(current(), QStringLiteral("examRorW")), QStringLiteral("1"));
             showsCurrent();
         }},
        {"show the answer", e->showBtn, [] {},
         [] {
             EXPECT_TRUE(waitUntil([] {
                 const auto requests = questionMovie()->requests();
                 return !requests.isEmpty() && requests.last().name == QLatin1String("OperationType") &&
                        requests.last().argument == QLatin1String("1");
             }));
             // Show the answer sends OperationType 1 and loads no movie.
             EXPECT_EQ(questionMovie()->movies(), QStringList());
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        // Clears the movie's records, so each check sees only this button's loads and requests.
        questionMovie()->clearRecords();
        // Minimising first lets each button show that it restores ChapterForm.
        ChapterForm->setWindowState(Qt::WindowMinimized);
        click(c.button);
        settle();
        EXPECT_FALSE(ChapterForm->isMinimized());
        c.check();
    }
}

TEST_F(ExamWindowTest, TheInputMethodMenuIsFilledAtTheFirstShowOnly) {
    qv::os::InputMethods::setInstalledForTesting({QStringLiteral("拼音"), QStringLiteral("A&B")});
    // Cleared so this test's first show builds the menu.
    ImeMenuBuilt = false;
    enterExam();
    auto captions = [] {
        QStringList list;
        for (const QAction *item : ExamineBForm->ImesPopMenu->actions())
            list << item->data().toString();
        return list;
    };
    // "CH" comes first, then the installed methods in order, with "&" kept as it is in the data.
    const QStringList expected{QStringLiteral("CH"), QStringLiteral("拼音"), QStringLiteral("A&B")};
    EXPECT_EQ(captions(), expected);
    // The third item makes "A&B" the active method.
    ExamineBForm->ImesPopMenu->actions().at(2)->trigger();
    EXPECT_EQ(qv::os::InputMethods::active(), QStringLiteral("A&B"));

    // A second exam in the same run keeps the items of the first show.
    answerNextBox(qv::ui::Ok);
    click(ExamineBForm->endBtn);
    ASSERT_TRUE(waitForAnswers());
    click(scoreCountForm->BitmapButton2);
    enterExam();
    // The second exam reuses the menu built at the first show.
    EXPECT_EQ(captions(), expected);
    // Clears the installed list so later tests start without it.
    qv::os::InputMethods::setInstalledForTesting({});
}

} // namespace
