// The question screen's own handlers: what each tool button calls, the "completed" command, the movie's
// size at each showing.
#include "platform/ui/TCnBitBtn.h"
#include "screens/viewModel.h"
#include "tests/screens/PracticeFixture.h"

#include <QCloseEvent>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWheelEvent>
#include <functional>

using qv::flash::ScriptedEngine;

namespace {

// Adds to PracticeFixture the steps that recur here: entering chapter one, pressing a tool button,
// and reading back the OperationType calls the question movie received.
class ChapterScreenTest : public PracticeFixture {
protected:
    // Chapter practice of chapter 1 (questions Q11 and Q12) on the framed layout.
    void startChapterOne() {
        command(QStringLiteral("jhq_zhang1_ks"));
        ASSERT_TRUE(ChapterForm->isVisible());
        ASSERT_EQ(Ctl->FQids, (QStringList{QStringLiteral("Q11"), QStringLiteral("Q12")}));
        // Makes OperationType available on the question movie before any button is pressed;
        // operationRequests() later filters the movie's recorded requests by this same name.
        questionMovie()->offerFunction(QStringLiteral("OperationType"), nullptr);
    }
    // Asserts visibility first, so a hidden button fails here with its name rather than later as a
    // wrong check; settle() lets the queued handling run before the caller looks.
    static void release(TBitmapButton *button, Qt::MouseButton which = Qt::LeftButton) {
        ASSERT_TRUE(button->isVisible()) << button->objectName().toStdString();
        QTest::mouseClick(button, which, {}, button->rect().center());
        settle();
    }
    // Keeps the argument of each OperationType request in order and drops every other request, so
    // {"1"} means exactly one OperationType call, made with argument 1.
    static QStringList operationRequests() {
        QStringList arguments;
        for (const ScriptedEngine::Request &r : questionMovie()->requests())
            if (r.name == QLatin1String("OperationType"))
                arguments << r.argument;
        return arguments;
    }
};

TEST_F(ChapterScreenTest, EachToolButtonCallsItsOperation) {
    startChapterOne();
    // Each case pairs a button, the mouse button pressing it, and a check run right after the
    // release.
    struct Case {
        const char *name;
        TBitmapButton *button;
        Qt::MouseButton mouse;
        std::function<void()> check;
    };
    // Cases run in array order and share the screen's state: next moves FPos from 1 to 2, previous
    // (pressed with the middle button) brings it back to 1, so collect then acts on Q11.
    const Case cases[] = {
        {"next", ChapterForm->nextBtn, Qt::LeftButton, [] { EXPECT_EQ(Ctl->FPos, 2); }},
        {"previous, any mouse button", ChapterForm->prevBtn, Qt::MiddleButton,
         [] { EXPECT_EQ(Ctl->FPos, 1); }},
        {"show the answer", ChapterForm->showBtn, Qt::LeftButton,
         [] { EXPECT_TRUE(waitUntil([] { return operationRequests() == QStringList{"1"}; })); }},
        {"play the demonstration", ChapterForm->playBtn, Qt::LeftButton,
         [] {
             EXPECT_TRUE(PlayPressed);
             // endsWith rather than equality: the show case's request with argument 1 is still
             // recorded, so after play the list reads "1" then "2".
             EXPECT_TRUE(waitUntil([] { return operationRequests().endsWith(QStringLiteral("2")); }));
         }},
        {"collect", ChapterForm->collBtn, Qt::LeftButton,
         [this] { EXPECT_EQ(field(QStringLiteral("Q11"), QStringLiteral("coll")), QStringLiteral("1")); }},
    };
    // SCOPED_TRACE names the failing case in each message, as every case shares the same checks.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        release(c.button, c.mouse);
        c.check();
    }

    // Redo starts the question again: the mark goes and the movie loads afresh.
    exec(QStringLiteral("update QuesCont set chapRorW='2' where QID='Q11'"));
    // Counts the loads so far; a larger count after redo shows that the movie was loaded again.
    const qsizetype loads = questionMovie()->movies().size();
    release(ChapterForm->redoBtn);
    EXPECT_EQ(field(QStringLiteral("Q11"), QStringLiteral("chapRorW")), QStringLiteral("0"));
    EXPECT_GT(questionMovie()->movies().size(), loads);
    // PlayPressed, set by the play case above, is cleared by redo.
    EXPECT_FALSE(PlayPressed);

    release(ChapterForm->backBtn);
    EXPECT_FALSE(ChapterForm->isVisible());
    EXPECT_TRUE(MainForm->isVisible());
    // The entries are guarded pointers that go null once their buttons are deleted; leaving for
    // the main window must delete every one.
    for (const auto &button : QuestionButtons)
        EXPECT_TRUE(button.isNull());
}

// The first question's movie is missing: each entry into the chapter shows it anew, and tells it again.
TEST_F(ChapterScreenTest, AMissingFirstMovieIsToldAtEachEntryIntoTheChapter) {
    namespace uitest = qv::ui::testing;
    // With Q11's movie gone, each entry into chapter one should raise a box naming the file.
    ASSERT_TRUE(QFile::remove(fixture.path(QStringLiteral("data/Q11.swf"))));
    for (int entry = 1; entry <= 2; ++entry) {
        SCOPED_TRACE(entry);
        // The OK is queued before the entry so the box raised while entering is answered;
        // waitForAnswers then confirms it came.
        uitest::answerNextBox(qv::ui::Ok);
        startChapterOne();
        ASSERT_TRUE(uitest::waitForAnswers());
        release(ChapterForm->showBtn);
        release(ChapterForm->backBtn);
    }
    // Gives any late box time to appear, so the count below also catches a third box.
    QTest::qWait(300);
    const auto boxes = uitest::shownBoxes();
    ASSERT_EQ(boxes.size(), 2);
    for (const auto &box : boxes)
        EXPECT_TRUE(box.text.contains(QStringLiteral("data/Q11.swf"))) << box.text.toStdString();
    // Pressing show with the movie missing sends no request to it at all.
    EXPECT_TRUE(questionMovie()->requests().isEmpty());
}

TEST_F(ChapterScreenTest, RemoveTakesTheQuestionOutOfTheCollection) {
    // Two questions in the collection; the screen opens on the first, Q21.
    exec(QStringLiteral("update QuesCont set coll=1 where QID in ('Q21', 'Q32')"));
    command(QStringLiteral("collection_ks"));
    ASSERT_EQ(Ctl->FQids, (QStringList{QStringLiteral("Q21"), QStringLiteral("Q32")}));
    // In collection mode the collect button is hidden; removal has its own button.
    EXPECT_FALSE(ChapterForm->collBtn->isVisible());
    release(ChapterForm->removeCollBtn);
    EXPECT_EQ(field(QStringLiteral("Q21"), QStringLiteral("coll")), QStringLiteral("0"));
    // Only the question on screen leaves the collection; Q32 keeps its mark.
    EXPECT_EQ(field(QStringLiteral("Q32"), QStringLiteral("coll")), QStringLiteral("1"));
}

TEST_F(ChapterScreenTest, OnlyTheExactCompletedCommandMarksTheQuestion) {
    startChapterOne();
    // Near misses by case, surrounding spaces, an extra or missing letter, and the empty command;
    // none may change the mark.
    for (const char *other :
         {"Completed", "COMPLETED", "completed ", " completed", "completedx", "complete", ""}) {
        SCOPED_TRACE(other);
        questionMovie()->sendCommand(QString::fromLatin1(other));
        settle();
        EXPECT_EQ(field(QStringLiteral("Q11"), QStringLiteral("chapRorW")), QStringLiteral("0"));
    }
    // The argument is ignored: "completed" with any argument marks the question.
    questionMovie()->sendCommand(QStringLiteral("completed"), QStringLiteral("any args"));
    settle();
    EXPECT_EQ(field(QStringLiteral("Q11"), QStringLiteral("chapRorW")), QStringLiteral("2"));
    // Only the question on screen, Q11, is marked; Q12 keeps "0", and Q11's button takes the
    // active caption colour.
    EXPECT_EQ(field(QStringLiteral("Q12"), QStringLiteral("chapRorW")), QStringLiteral("0"));
    ASSERT_FALSE(QuestionButtons.value(0).isNull());
    EXPECT_EQ(QuestionButtons.value(0)->color(), TCnBitBtn::activeCaption());
}

TEST_F(ChapterScreenTest, EveryShowingSizesTheMovieForTheBankClass) {
    const struct {
        int tid;
        QSize size;
    } cases[] = {{1, {800, 600}}, {2, {1024, 768}}, {0, {321, 123}}, {3, {321, 123}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tid);
        Ctl->FTid = c.tid;
        // Hiding first and resetting size, scale mode and enabled state makes each show's own
        // effect visible.
        ChapterForm->hide();
        ChapterForm->ShockwaveFlash1->resize(321, 123);
        ChapterForm->ShockwaveFlash1->setScaleMode(0);
        ChapterForm->ShockwaveFlash1->setEnabled(false);
        const QPoint place = ChapterForm->pos();
        ChapterForm->show();
        EXPECT_EQ(ChapterForm->ShockwaveFlash1->size(), c.size);
        // Scale mode becomes 3 only where the movie is resized; otherwise it stays at the preset
        // 0.
        EXPECT_EQ(ChapterForm->ShockwaveFlash1->ScaleMode(), c.size == QSize(321, 123) ? 0 : 3);
        EXPECT_TRUE(ChapterForm->ShockwaveFlash1->isEnabled());
        // Showing does not move the window.
        EXPECT_EQ(ChapterForm->pos(), place);
    }
    // Shown again while visible: nothing runs, the movie keeps its state.
    ChapterForm->ShockwaveFlash1->setEnabled(false);
    // A show on an already visible window runs nothing, so the movie stays disabled.
    ChapterForm->show();
    EXPECT_FALSE(ChapterForm->ShockwaveFlash1->isEnabled());
}

TEST_F(ChapterScreenTest, TheButtonBoxScrollsOnlyWhenItsListIsLongerThanItsRows) {
    const struct {
        int count;
        bool scrolls;
    } cases[] = {{42, false}, {43, true}, {52, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        // Each case removes chapter 3's questions above priority 2 before fillChapter, so every
        // case starts from the same base.
        exec(QStringLiteral("delete from QuesCont where CID=3 and priority>2"));
        fillChapter(3, c.count);
        MainForm->show();
        command(QStringLiteral("jhq_zhang3_ks"));
        ASSERT_EQ(QuestionButtons.size(), c.count);
        TScrollBox *box = ChapterForm->ScrollBox1;
        // Recomputes the scroll range before the bar's visibility is read.
        box->updateScrollRange();
        QScrollBar *bar = box->verticalScrollBar();
        EXPECT_EQ(bar->isVisible(), c.scrolls);
        const TCnBitBtn *last = QuestionButtons.value(c.count - 1);
        ASSERT_NE(last, nullptr);
        // The last button ends inside the box exactly when there is no bar.
        EXPECT_EQ(last->geometry().bottom() < box->height(), !c.scrolls);
        if (c.scrolls) {
            // The bar stands beside the seventh column, not over it.
            EXPECT_LE(QuestionButtons.value(6)->geometry().right(), bar->x());
            bar->setValue(bar->maximum());
            EXPECT_LT(last->geometry().bottom(), box->height());
            EXPECT_EQ(box->childAt(last->geometry().center()), last);
            // Twenty notches of 120 upward from the bottom overshoot the top; the offset must stop
            // at 0 with the first button back at (0, 0).
            QWheelEvent wheel(QPointF(10, 10), box->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 120 * 20),
                              Qt::NoButton, {}, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(box, &wheel);
            EXPECT_EQ(box->scrollOffset(), 0);
            EXPECT_EQ(QuestionButtons.value(0)->pos(), QPoint(0, 0));
        }
        // Leaving resets the offset, so the next case starts at the top.
        release(ChapterForm->backBtn);
        EXPECT_EQ(box->scrollOffset(), 0);
    }
}

TEST_F(ChapterScreenTest, TheDesktopsCloseRequestLeavesTheQuestionScreenOnScreen) {
    startChapterOne();
    QCloseEvent request;
    // Marked spontaneous, the request counts as one coming from the desktop rather than from the
    // program.
    QSpontaneKeyEvent::setSpontaneous(&request);
    // Delivered as the desktop delivers it (sendEvent would clear the spontaneous mark).
    static_cast<QObject *>(ChapterForm)->event(&request);
    // The desktop's request is refused and the screen stays; close() from the program below is not
    // spontaneous and does close it.
    EXPECT_FALSE(request.isAccepted());
    EXPECT_TRUE(ChapterForm->isVisible());
    ChapterForm->close();
    EXPECT_FALSE(ChapterForm->isVisible());
}

TEST_F(ChapterScreenTest, TheFramePictureStartsADragAndFillsTheWindow) {
    startChapterOne();
    // The frame picture covers the whole window, so a press anywhere on it starts the drag.
    EXPECT_EQ(ChapterForm->Image1->geometry(), ChapterForm->rect());
    const QPoint before = ChapterForm->pos();
    // Press, two moves of 40 by 20, then release at the last point.
    QTest::mousePress(ChapterForm->Image1, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(ChapterForm->Image1, QPoint(45, 25));
    QTest::mouseMove(ChapterForm->Image1, QPoint(85, 45));
    QTest::mouseRelease(ChapterForm->Image1, Qt::LeftButton, {}, QPoint(85, 45));
    settle();
    // Offscreen there is no system move: the window follows the mouse.
    EXPECT_NE(ChapterForm->pos(), before);
}

} // namespace
