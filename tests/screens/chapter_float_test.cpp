// The floating practice window of the full-screen layout: its tool buttons, the question picker, KeepFront
// and the swallowed Alt+F4.
#include "platform/ui/TCnBitBtn.h"
#include "screens/viewModel.h"
#include "tests/screens/PracticeFixture.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWindow>
#include <functional>

namespace {

class ChapterFloatTest : public PracticeFixture {
protected:
    void SetUp() override {
        PracticeFixture::SetUp();
        // A class-1 bank on an 800x600 screen plays full screen with the floating window.
        qv::ui::Screen::setSize(QSize(800, 600));
    }
    // For example, start(3) sends "jhq_zhang3_ks", and ChapterBForm must then be visible.
    void start(int chapter) {
        command(QStringLiteral("jhq_zhang%1_ks").arg(chapter));
        ASSERT_TRUE(ChapterBForm->isVisible());
        // OperationType is offered only after the practice window is up.
        questionMovie()->offerFunction(QStringLiteral("OperationType"), nullptr);
    }
    static void release(TBitmapButton *button, Qt::MouseButton which = Qt::LeftButton) {
        // A hidden button would not take the click, so visibility is checked first, with the
        // button's name in the failure message.
        ASSERT_TRUE(button->isVisible()) << button->objectName().toStdString();
        QTest::mouseClick(button, which, {}, button->rect().center());
        settle();
    }
    static void openPicker() {
        release(ChapterBForm->choBtn);
        ASSERT_TRUE(ChapterBForm->SelectQuestionPanel->isVisible());
    }
    // Keeps the argument of each OperationType request in the order of the calls.
    static QStringList operationRequests() {
        QStringList arguments;
        for (const auto &r : questionMovie()->requests())
            if (r.name == QLatin1String("OperationType"))
                arguments << r.argument;
        return arguments;
    }
    // Whether a question button can be seen and clicked in the picker as it is scrolled now.
    static bool reachable(const TCnBitBtn *button) {
        const QRect r = button->geometry();
        // A button counts as reachable when it lies wholly between the top and the footer and
        // nothing covers its centre.
        return r.top() >= 0 && r.bottom() < ChapterBForm->pickerFooter->y() &&
               ChapterBForm->SelectQuestionPanel->childAt(r.center()) == button;
    }
};

TEST_F(ChapterFloatTest, EachToolButtonClosesThePickerThenCallsItsOperation) {
    start(1);
    struct Case {
        const char *name;
        TBitmapButton *button;
        std::function<void()> check;
    };
    // The cases share one practice and run in order: next goes to 2 and previous back to 1. show
    // gives the first request, "1". redo clears the PlayPressed flag that play set. collect then
    // marks Q11, the current question.
    const Case cases[] = {
        {"next", ChapterBForm->nextBtn, [] { EXPECT_EQ(Ctl->FPos, 2); }},
        {"previous", ChapterBForm->prevBtn, [] { EXPECT_EQ(Ctl->FPos, 1); }},
        {"show the answer on the question screen's movie", ChapterBForm->showBtn,
         [] { EXPECT_TRUE(waitUntil([] { return operationRequests() == QStringList{"1"}; })); }},
        {"play the demonstration there", ChapterBForm->playBtn,
         [] {
             EXPECT_TRUE(PlayPressed);
             EXPECT_TRUE(waitUntil([] { return operationRequests().endsWith(QStringLiteral("2")); }));
         }},
        {"redo", ChapterBForm->redoBtn, [] { EXPECT_FALSE(PlayPressed); }},
        {"collect", ChapterBForm->collBtn,
         [this] { EXPECT_EQ(field(QStringLiteral("Q11"), QStringLiteral("coll")), QStringLiteral("1")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openPicker();
        // Each tool button brings a minimised program back first.
        ChapterForm->setWindowState(Qt::WindowMinimized);
        // The middle button is used on purpose: a tool button responds to any button's release,
        // not only the left.
        release(c.button, Qt::MiddleButton);
        EXPECT_FALSE(ChapterForm->isMinimized());
        EXPECT_FALSE(ChapterBForm->SelectQuestionPanel->isVisible());
        // The check comes after the picker has closed, which keeps the order the test name states.
        c.check();
    }
    openPicker();
    release(ChapterBForm->backBtn);
    EXPECT_FALSE(ChapterBForm->isVisible());
    EXPECT_FALSE(ChapterForm->isVisible());
    EXPECT_TRUE(MainForm->isVisible());
}

TEST_F(ChapterFloatTest, RemoveLeavesTheWrongQuestionSet) {
    // Every chapter 5 question is marked wrong before the wrong-question practice opens.
    exec(QStringLiteral("update QuesCont set examRorW='1' where CID=5"));
    command(QStringLiteral("ctfx_ks"));
    ASSERT_TRUE(ChapterBForm->isVisible());
    // In this practice collBtn is hidden and removeCollBtn replaces it.
    EXPECT_FALSE(ChapterBForm->collBtn->isVisible());
    release(ChapterBForm->removeCollBtn);
    EXPECT_EQ(field(QStringLiteral("Q51"), QStringLiteral("examRorW")), QStringLiteral("0"));
    // Only the current question, Q51, is cleared; Q52 keeps its mark.
    EXPECT_EQ(field(QStringLiteral("Q52"), QStringLiteral("examRorW")), QStringLiteral("1"));
}

TEST_F(ChapterFloatTest, ThePickerOpensOneRowHigherAndClosesByItsButtonOrAQuestion) {
    start(1);
    openPicker();
    EXPECT_EQ(ChapterBForm->SelectQuestionPanel->pos(), QPoint(0, 24));
    // Opened again while open: it stays where it is.
    openPicker();
    EXPECT_EQ(ChapterBForm->SelectQuestionPanel->pos(), QPoint(0, 24));
    // With only two questions the list fits, so the scroll button stays hidden.
    EXPECT_FALSE(ChapterBForm->pickerDownBtn->isVisible()); // two questions fit

    release(ChapterBForm->BitmapButton11);
    EXPECT_FALSE(ChapterBForm->SelectQuestionPanel->isVisible());

    openPicker();
    ASSERT_FALSE(QuestionButtons.value(1).isNull());
    QTest::mouseClick(QuestionButtons.value(1), Qt::LeftButton);
    settle();
    EXPECT_FALSE(ChapterBForm->SelectQuestionPanel->isVisible());
    // The button at index 1 is the second question, which shows as FPos 2.
    EXPECT_EQ(Ctl->FPos, 2);
}

TEST_F(ChapterFloatTest, EveryButtonOfALongListCanBeReachedInThePicker) {
    fillChapter(3, 52);
    start(3);
    // fillChapter raised chapter 3 to 52 questions, and each question has its own button.
    ASSERT_EQ(QuestionButtons.size(), 52);
    openPicker();
    TBitmapButton *up = ChapterBForm->pickerUpBtn;
    TBitmapButton *down = ChapterBForm->pickerDownBtn;
    EXPECT_TRUE(up->isVisible() && down->isVisible());
    // At the top the up button is disabled and the down button is enabled.
    EXPECT_FALSE(up->isEnabled());
    EXPECT_TRUE(down->isEnabled());
    EXPECT_TRUE(reachable(QuestionButtons.value(39)));
    EXPECT_FALSE(reachable(QuestionButtons.value(40))); // row 5 lies under the strip with "返回"
    const QRect back = ChapterBForm->BitmapButton11->geometry();
    // The return button is checked to be clickable and not covered by any question button.
    EXPECT_EQ(ChapterBForm->SelectQuestionPanel->childAt(back.center()), ChapterBForm->BitmapButton11);

    QSet<int> seen;
    // Pages down up to four times and records every button it can reach. It stops as soon as the
    // down button is disabled, at the end of the list.
    for (int page = 0; page < 4; ++page) {
        for (int i = 0; i < QuestionButtons.size(); ++i)
            if (reachable(QuestionButtons.value(i)))
                seen.insert(i);
        if (!down->isEnabled())
            break;
        release(down);
    }
    EXPECT_EQ(seen.size(), 52);
    EXPECT_FALSE(down->isEnabled());
    EXPECT_TRUE(up->isEnabled());

    // The last question is clicked where it now stands.
    QTest::mouseClick(QuestionButtons.value(51), Qt::LeftButton);
    settle();
    EXPECT_EQ(Ctl->FPos, 52);
    EXPECT_FALSE(ChapterBForm->SelectQuestionPanel->isVisible());

    // Opening the picker again brings the current question into view; the wheel scrolls back up.
    openPicker();
    EXPECT_TRUE(reachable(QuestionButtons.value(51)));
    // A vertical delta of 120 x 5 is five wheel notches toward the top, enough to bring the offset
    // back to 0.
    QWheelEvent wheel(QPointF(100, 50), ChapterBForm->SelectQuestionPanel->mapToGlobal(QPointF(100, 50)), {},
                      QPoint(0, 120 * 5), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    // The wheel event goes to the question buttons' parent.
    QCoreApplication::sendEvent(QuestionButtons.value(0)->parentWidget(), &wheel);
    EXPECT_EQ(ChapterBForm->pickerOffset(), 0);
    EXPECT_TRUE(reachable(QuestionButtons.value(0)));

    // A new practice starts its picker at the top.
    release(ChapterBForm->backBtn);
    start(1);
    EXPECT_EQ(ChapterBForm->pickerOffset(), 0);
    // The first button is back at (2,2), its position with no scrolling.
    EXPECT_EQ(QuestionButtons.value(0)->pos(), QPoint(2, 2));
}

TEST_F(ChapterFloatTest, ThePickersReturnStaysClickableWhateverTheListsLength) {
    // The counts are list lengths near the end of the visible rows, where the last questions could
    // cover the return button.
    for (int count : {41, 42, 45, 50}) {
        SCOPED_TRACE(count);
        // The questions above priority 2 are deleted first, so each count starts again from the
        // two fixture questions.
        exec(QStringLiteral("delete from QuesCont where CID=3 and priority>2"));
        fillChapter(3, count);
        MainForm->show();
        start(3);
        openPicker();
        QWidget *picker = ChapterBForm->SelectQuestionPanel;
        const QRect back = ChapterBForm->BitmapButton11->geometry();
        EXPECT_EQ(picker->childAt(back.center()), ChapterBForm->BitmapButton11);
        // Checking a point just inside the top-left corner as well as the centre shows that no
        // question button overlaps the return button.
        EXPECT_EQ(picker->childAt(back.topLeft() + QPoint(2, 2)), ChapterBForm->BitmapButton11);
        // Going back closes the practice, so the next count starts a new one.
        release(ChapterBForm->backBtn);
    }
}

TEST_F(ChapterFloatTest, MouseUpsOnTheWindowRestoreAMinimisedProgramButThePickersReturnDoesNot) {
    start(1);
    QWidget *memo = ChapterBForm->Memo1;
    QWidget *panel = ChapterBForm->CnPanel1;
    QWidget *picker = ChapterBForm->SelectQuestionPanel;
    const struct {
        const char *name;
        QWidget *shown; // of the text, the picture panel and the picker
        QWidget *target;
        QPoint at;
        bool restores;
    } cases[] = {
        {"picker's return", picker, ChapterBForm->BitmapButton11, {32, 12}, false},
        {"text", memo, ChapterBForm->Memo1->viewport(), {100, 50}, true},
        {"picture panel", panel, panel, {200, 100}, true},
        {"picker's empty area", picker, picker, {300, 100}, true},
        {"window's empty area", memo, ChapterBForm, {133, 12}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (QWidget *w : {memo, panel, picker})
            w->setVisible(w == c.shown);
        ChapterForm->setWindowState(Qt::WindowMinimized);
        QTest::mouseClick(c.target, Qt::LeftButton, {}, c.at);
        settle();
        // A click on the picker's return button leaves the program minimised; a click anywhere
        // else restores it.
        EXPECT_EQ(ChapterForm->isMinimized(), !c.restores);
        // The window state is reset so that each case starts from a known state.
        ChapterForm->setWindowState(Qt::WindowNoState);
    }
    // The floating window has no transient parent window.
    EXPECT_EQ(ChapterBForm->windowHandle()->transientParent(), nullptr);
}

TEST_F(ChapterFloatTest, AltF4IsSwallowedAndOtherKeysPass) {
    const struct {
        int key;
        Qt::KeyboardModifiers shift;
        int after;
    } cases[] = {
        {115, Qt::AltModifier, 0},
        {115, Qt::AltModifier | Qt::ShiftModifier, 0},
        {115, Qt::AltModifier | Qt::ControlModifier, 0},
        {115, Qt::NoModifier, 115},
        {115, Qt::ControlModifier, 115},
        {114, Qt::AltModifier, 114},
    };
    for (const auto &c : cases) {
        int key = c.key;
        // FormKeyDown takes the key by reference and clears it to 0 to swallow it. By the table,
        // key 115 with Alt, alone or with Shift or Control, is cleared; without Alt, or key 114
        // with Alt, it is left unchanged.
        ChapterBForm->FormKeyDown(key, c.shift);
        EXPECT_EQ(key, c.after) << c.key << " " << c.shift.toInt();
    }

    start(1);
    ChapterBForm->setFocus();
    QKeyEvent altF4(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier);
    // The event is ignored first, so isAccepted afterwards shows that the window accepted it.
    altF4.ignore();
    QCoreApplication::sendEvent(ChapterBForm, &altF4);
    EXPECT_TRUE(altF4.isAccepted());
    // The desktop turns Alt+F4 into a close request of its own; that is swallowed too.
    QCloseEvent request;
    QSpontaneKeyEvent::setSpontaneous(&request);
    // Delivered as the desktop delivers it (sendEvent would clear the spontaneous mark).
    static_cast<QObject *>(ChapterBForm)->event(&request);
    // The close is refused and the window stays visible.
    EXPECT_FALSE(request.isAccepted());
    EXPECT_TRUE(ChapterBForm->isVisible());
    // The program's own close hides it.
    ChapterBForm->close();
    EXPECT_FALSE(ChapterBForm->isVisible());
}

} // namespace
