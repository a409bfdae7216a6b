// Question-button grids: geometry, the height table, colours, freeing, and the click.
#include "engine/Kelv.h"
#include "screens/ExamineB.h"
#include "screens/scoreCount.h"
#include "screens/viewModel.h"
#include "tests/screens/PracticeFixture.h"

#include <QTest>

namespace {

// Up to 42 buttons, the expected height is rows times height plus one vGap between each pair of
// rows. For example, 10 buttons in rows of 7 make 2 rows, so 2 × 23 + 1 = 47, and 40 in rows of 10
// make 4 rows, so 4 × 28 + 3 × 3 = 121. Past 42 the table pins its own values, such as 144 for 43
// buttons rather than the 167 that seven rows would give.
TEST(ButtonGridHeight, CoversEveryRowUpToFortyTwoButtonsAndSixRowsBeyond) {
    const struct {
        int count, perRow, height, vGap, expected;
    } cases[] = {
        {10, 7, 23, 1, 47},   {42, 7, 23, 1, 143},  {43, 7, 23, 1, 144},  {49, 7, 23, 1, 143},
        {7, 7, 23, 1, 23},    {1, 7, 23, 1, 23},    {40, 10, 28, 3, 121}, {45, 10, 28, 3, 124},
        {50, 10, 28, 3, 121}, {500, 7, 24, 1, 150},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " buttons, " << c.perRow << " per row");
        EXPECT_EQ(Tview::GridHeight(c.count, c.perRow, c.height, c.vGap), c.expected);
    }
}

// Every test here may fill the shared QuestionButtons and ScoreButtons arrays, so TearDown frees
// both before the fixture's own teardown and keeps one test's widgets out of the next.
class ViewButtonsTest : public PracticeFixture {
protected:
    void TearDown() override {
        Tview::FreeButtons(QuestionButtons);
        Tview::FreeButtons(ScoreButtons);
        PracticeFixture::TearDown();
    }
};

TEST_F(ViewButtonsTest, GridPlacesNumberedFlatButtonsRowByRowOnItsParent) {
    QWidget parent;
    Ctl->FMode = 4; // no practice state to read
    TCnBitBtnArray buttons(10);
    // The arguments after the parent are left, top, vertical gap, horizontal gap, buttons per row,
    // width and height. The call also leaves the grid's height in ButtonGridHeight.
    Tview::CreateButtonGrid(buttons, &parent, 0, 0, 1, 1, 7, 23, 23);
    EXPECT_EQ(ButtonGridHeight, 47);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(buttons[i]);
        EXPECT_EQ(buttons[i]->parentWidget(), &parent);
        EXPECT_EQ(buttons[i]->text(), QString::number(i + 1));
        EXPECT_EQ(buttons[i]->objectName(), QStringLiteral("Btn%1").arg(i + 1));
        EXPECT_EQ(buttons[i]->size(), QSize(23, 23));
        EXPECT_EQ(buttons[i]->modernBtnStyle(), TCnBitBtn::bsFlat);
    }
    // Buttons fill each row left to right. Index 7 opens row two, one 23-pixel button plus a
    // 1-pixel gap down. Index 9 is two steps of 24 across.
    EXPECT_EQ(buttons[7]->pos(), QPoint(0, 24));
    EXPECT_EQ(buttons[9]->pos(), QPoint(48, 24));

    TCnBitBtnArray card(12);
    Tview::CreateButtonGrid(card, &parent, 472, 602, 3, 4, 10, 30, 28);
    EXPECT_EQ(card[0]->pos(), QPoint(472, 602));
    // Index 11 of a 10-per-row grid is row 1, column 1, so x moves 30 + 4 and y moves 28 + 3. Its
    // two rows give a height of 2 × 28 + 3.
    EXPECT_EQ(card[11]->pos(), QPoint(472 + 34, 602 + 31));
    EXPECT_EQ(ButtonGridHeight, 2 * 28 + 3);

    // Freeing deletes the widgets but keeps the array's length with every slot null, so the parent
    // loses those ten children and keeps only the card's twelve.
    Tview::FreeButtons(buttons);
    EXPECT_EQ(buttons.size(), 10);
    for (const auto &b : buttons)
        EXPECT_FALSE(b);
    EXPECT_EQ(parent.findChildren<TCnBitBtn *>().size(), 12);
    Tview::FreeButtons(card);
    EXPECT_TRUE(parent.findChildren<TCnBitBtn *>().isEmpty());
}

TEST_F(ViewButtonsTest, ColourStatesAndValuesThatChangeNothing) {
    QWidget parent;
    Ctl->FMode = 4;
    TCnBitBtnArray buttons(2);
    Tview::CreateButtonGrid(buttons, &parent, 0, 0, 1, 1, 7, 23, 23);
    const QColor lightBlue(0xA6, 0xCA, 0xF0);
    // ColourButton takes the grid, a state and a zero-based index. Done followed by SetChanged on
    // the same button leaves it green with light-blue text.
    Tview::ColourButton(buttons, ButtonStateDone, 1);
    Tview::ColourButton(buttons, ButtonStateSetChanged, 1);
    EXPECT_EQ(buttons[1]->color(), QColor(0, 0x80, 0));
    EXPECT_EQ(buttons[1]->fontColor(), lightBlue);
    // The call does not act on 5 or 0, so the button keeps its green.
    Tview::ColourButton(buttons, 5, 1);
    Tview::ColourButton(buttons, 0, 1);
    EXPECT_EQ(buttons[1]->color(), QColor(0, 0x80, 0));
    Tview::ColourButton(buttons, ButtonStateFlagged, 0);
    EXPECT_EQ(buttons[0]->color(), QColor(0xFF, 0, 0));
    // Flagged paints the button red and sets no hot-track colour.
    EXPECT_FALSE(buttons[0]->hotTrackColor().isValid());
    Tview::ColourButton(buttons, ButtonStateNormal, 0);
    EXPECT_EQ(buttons[0]->color(), TCnBitBtn::buttonFace());
    EXPECT_EQ(buttons[0]->fontColor(), QColor(Qt::black));
    // A caller's index outside the grid, or a freed grid, is not a crash.
    Tview::ColourButton(buttons, ButtonStateDone, 2);
    Tview::FreeButtons(buttons);
    Tview::ColourButton(buttons, ButtonStateDone, 0);
}

// Q25's record gets chapRorW '2', so its button (index 4) starts in the active-caption colour
// while index 3 keeps the button face. At this screen size the grid sits on the floating window's
// picker.
TEST_F(ViewButtonsTest, PracticeGridShowsTheQuestionsCompletedBeforeAndAClickShowsItsQuestion) {
    fillChapter(2, 12);
    exec(QStringLiteral("update QuesCont set chapRorW='2' where QID='Q25'"));
    qv::ui::Screen::setSize(QSize(800, 600)); // full screen: the grid is on the floating window's picker
    command(QStringLiteral("jhq_zhang2_ks"));
    ASSERT_EQ(QuestionButtons.size(), 12);
    EXPECT_EQ(QuestionButtons[4]->color(), TCnBitBtn::activeCaption());
    EXPECT_EQ(QuestionButtons[3]->color(), TCnBitBtn::buttonFace());
    EXPECT_EQ(QuestionButtons[11]->parentWidget(), ChapterBForm->SelectQuestionPanel);

    ChapterBForm->SelectQuestionPanel->show();
    // Button texts are 1-based, so clicking index 8 selects position 9, loads Q29.swf from the
    // program's data folder and closes the picker.
    QuestionButtons[8]->click();
    settle();
    EXPECT_EQ(Ctl->FPos, 9);
    EXPECT_EQ(questionMovie()->movies().last(), TKelv::ProgramFolder() + QStringLiteral("data\\Q29.swf"));
    EXPECT_FALSE(ChapterBForm->SelectQuestionPanel->isVisible());
}

// Worked steps from the table: class 1 buttons are 23 wide with a 1-pixel gap, so the seventh sits
// at 6 × 24 = 144. In the full-screen class 2 grid the step is 33 across and 31 down from a
// 2-pixel margin, so the tenth sits at 2 + 9 × 33 = 299.
TEST_F(ViewButtonsTest, PracticeGridsFollowTheBankClassAndTheLayout) {
    fillChapter(2, 12);
    const struct {
        const char *layout;
        int tid;
        QSize screen, button;
        QPoint second, lastOfFirstRow, firstOfSecondRow;
        int perRow;
    } cases[] = {
        {"class 1 framed", 1, {1280, 1024}, {23, 23}, {24, 0}, {144, 0}, {0, 24}, 7},
        {"class 2 framed", 2, {1280, 1024}, {26, 24}, {27, 0}, {162, 0}, {0, 25}, 7},
        {"class 2 compact", 2, {1280, 800}, {26, 24}, {27, 0}, {162, 0}, {0, 25}, 7},
        {"class 2 full screen", 2, {1024, 768}, {29, 28}, {35, 2}, {299, 2}, {2, 33}, 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.layout);
        Ctl->FTid = c.tid;
        qv::ui::Screen::setSize(c.screen);
        MainForm->show();
        command(QStringLiteral("jhq_zhang2_ks"));
        ASSERT_EQ(QuestionButtons.size(), 12);
        EXPECT_EQ(QuestionButtons[0]->size(), c.button);
        EXPECT_EQ(QuestionButtons[1]->pos(), c.second);
        EXPECT_EQ(QuestionButtons[c.perRow - 1]->pos(), c.lastOfFirstRow);
        EXPECT_EQ(QuestionButtons[c.perRow]->pos(), c.firstOfSecondRow);
        // Freeing the buttons and going back to the main window between rows makes each command
        // build its grid afresh.
        Tview::FreeButtons(QuestionButtons);
        Ctl->BackToMain();
    }
}

// The grid is built by hand on the exam window's picker, with three questions in mode 5, after a
// file is created for each question id in the data folder.
TEST_F(ViewButtonsTest, ExamClicksCloseThePanelsAndTheAnswerCardIsInert) {
    Ctl->FQids = QStringList{QStringLiteral("Q11"), QStringLiteral("Q12"), QStringLiteral("Q21")};
    for (const QString &qid : std::as_const(Ctl->FQids)) {
        QFile movie(fixture.path(QStringLiteral("data/%1.swf").arg(qid)));
        ASSERT_TRUE(movie.open(QIODevice::WriteOnly));
        movie.write("FWS\x08");
    }
    // The question movie offers OperationType, so exam-mode requests find it.
    questionMovie()->offerFunction(QStringLiteral("OperationType"), nullptr);
    Ctl->FCount = 3;
    Ctl->FMode = 5;
    QuestionButtons = TCnBitBtnArray(3);
    Tview::CreateButtonGrid(QuestionButtons, ExamineBForm->SelectQuestionPanel, 2, 2, 3, 4, 10, 29, 28);
    ExamineBForm->SelectQuestionPanel->show();
    ExamineBForm->infoPanel->show();

    // While the score window is visible, a click changes neither the position nor the picker.
    scoreCountForm->show();
    const int before = Ctl->FPos;
    QuestionButtons[2]->click();
    EXPECT_EQ(Ctl->FPos, before);
    EXPECT_FALSE(ExamineBForm->SelectQuestionPanel->isHidden());
    scoreCountForm->hide();

    // Mode 0 ignores the click too. Only mode 5 with the score window hidden moves to question 3
    // and hides both exam panels.
    Ctl->FMode = 0;
    QuestionButtons[2]->click();
    EXPECT_EQ(Ctl->FPos, before);

    Ctl->FMode = 5;
    QuestionButtons[2]->click();
    EXPECT_EQ(Ctl->FPos, 3);
    EXPECT_TRUE(ExamineBForm->SelectQuestionPanel->isHidden());
    EXPECT_TRUE(ExamineBForm->infoPanel->isHidden());
}

} // namespace
