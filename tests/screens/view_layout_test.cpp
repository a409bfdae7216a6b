// The question screen's layouts: the practice tables per bank class and screen-fit class, the exam table, the
// button box, the framed and bare looks and the collect or remove button.
#include "engine/Kelv.h"
#include "screens/ExamineB.h"
#include "screens/viewModel.h"
#include "tests/screens/PracticeFixture.h"

#include <QImage>

namespace {

// SetUp writes the four frame pictures as small JPEGs in the data folder, so the framed layouts
// find a picture to load, and starts with the main window hidden.
class ViewLayoutTest : public PracticeFixture {
protected:
    void SetUp() override {
        PracticeFixture::SetUp();
        MainForm->hide();
        for (const char *name : {"lx_A", "lx2_A", "lx_B", "lx2_B"}) {
            QImage frame(40, 30, QImage::Format_RGB32);
            frame.fill(Qt::darkCyan);
            frame.save(fixture.path(QStringLiteral("data/%1.jpg").arg(QLatin1String(name))), "JPG");
        }
    }
    // The controller's class is set to the same tid that is passed to the layout, keeping the two
    // consistent.
    static void layout(int mode, int fit, int tid, QSize screen) {
        qv::ui::Screen::setSize(screen);
        Ctl->FTid = tid;
        Tview::LayoutQuestionScreen(mode, fit, tid);
    }
    static QPoint at(const QWidget *w) { return w->pos(); }
    // outer() includes the window frame; the top-level windows below are checked by their outer
    // edge.
    static QRect outer(const QWidget *w) { return w->frameGeometry(); }
};

// The framed rows match a form centred on the 1280×1024 screen. Class 1 gives (1280 − 1000) / 2 =
// 140 and (1024 − 700) / 2 = 162; class 2 gives (1280 − 1250) / 2 = 15 and (1024 − 866) / 2 = 79.
// In the compact rows, ChapterTitle and Image3 sit at x 10000, beyond either screen's width.
TEST_F(ViewLayoutTest, FramedAndCompactWindowsFollowTheirTable) {
    struct Case {
        int tid, fit;
        QSize screen;
        QRect form;
        QPoint movie, chapterTitle, image3, prev, next, show, play, redo, removeColl, back;
        QRect memo;
    };
    const Case cases[] = {
        {1,
         FitFramed,
         {1280, 1024},
         {140, 162, 1000, 700},
         {10, 91},
         {548, 26},
         {548, 54},
         {817, 586},
         {909, 586},
         {817, 622},
         {909, 622},
         {817, 659},
         {876, 659},
         {937, 659},
         {822, 142, 165, 237}},
        // Taller than the screen: it stands out 4 pixels above and 5 below.
        {1,
         FitCompact,
         {1024, 600},
         {16, -4, 991, 609},
         {4, 4},
         {10000, 26},
         {10000, 54},
         {811, 495},
         {901, 495},
         {811, 534},
         {901, 534},
         {808, 573},
         {869, 573},
         {930, 573},
         {820, 57, 165, 237}},
        {2,
         FitFramed,
         {1280, 1024},
         {15, 79, 1250, 866},
         {9, 90},
         {764, 26},
         {765, 53},
         {1046, 736},
         {1152, 736},
         {1046, 776},
         {1152, 776},
         {1047, 817},
         {1112, 817},
         {1178, 817},
         {1047, 142, 189, 355}},
        {2,
         FitCompact,
         {1280, 800},
         {20, 12, 1241, 776},
         {4, 4},
         {10000, 26},
         {10000, 53},
         {1039, 645},
         {1145, 645},
         {1039, 685},
         {1145, 685},
         {1040, 726},
         {1105, 726},
         {1171, 726},
         {1039, 57, 189, 355}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "tid " << c.tid << " fit " << c.fit);
        layout(1, c.fit, c.tid, c.screen);
        TChapterForm *f = ChapterForm;
        ASSERT_TRUE(f->isVisible());
        EXPECT_EQ(f->geometry(), c.form);
        EXPECT_EQ(at(f->ShockwaveFlash1), c.movie);
        EXPECT_EQ(at(f->ChapterTitle), c.chapterTitle);
        // Only the framed layouts fix the title's width at 450.
        if (c.fit == FitFramed) {
            EXPECT_EQ(f->ChapterTitle->width(), 450);
        }
        EXPECT_EQ(at(f->Image3), c.image3);
        // The picture shares the memo's top-left corner, just as the collect and remove buttons
        // share one place.
        EXPECT_EQ(f->Memo1->geometry(), c.memo);
        EXPECT_EQ(at(f->Image2), c.memo.topLeft());
        EXPECT_EQ(at(f->prevBtn), c.prev);
        EXPECT_EQ(at(f->nextBtn), c.next);
        EXPECT_EQ(at(f->showBtn), c.show);
        EXPECT_EQ(at(f->playBtn), c.play);
        EXPECT_EQ(at(f->redoBtn), c.redo);
        EXPECT_EQ(at(f->removeCollBtn), c.removeColl);
        EXPECT_EQ(at(f->collBtn), c.removeColl);
        EXPECT_EQ(at(f->backBtn), c.back);
        EXPECT_FALSE(f->Image1->pixmap().isNull());
        f->hide();
    }
    // Every frame picture loaded, so no message box was raised.
    EXPECT_TRUE(qv::ui::testing::shownBoxes().isEmpty());
}

// The number is moved by hand first. Only class 1 with the framed fit moves it, to (573, 54).
TEST_F(ViewLayoutTest, QuestionNumberMovesOnlyInTheClassOneFramedWindow) {
    ChapterForm->QuestionTitle->move(790, 55);
    layout(1, FitCompact, 1, {1024, 600});
    EXPECT_EQ(at(ChapterForm->QuestionTitle), QPoint(790, 55));
    layout(1, FitFramed, 2, {1280, 1024});
    EXPECT_EQ(at(ChapterForm->QuestionTitle), QPoint(790, 55));
    layout(1, FitFramed, 1, {1280, 1024});
    EXPECT_EQ(at(ChapterForm->QuestionTitle), QPoint(573, 54));
}

// The floating window's outer frame keeps a 10-pixel margin from the bottom-right corner: 800 −
// 338 − 10 = 452 and 600 − 241 − 10 = 349. On 1024×768 the same sums give 676 and 517.
TEST_F(ViewLayoutTest, FullScreenPracticeFillsTheScreenAndFloatsTheToolWindowBottomRight) {
    const struct {
        int tid;
        QSize screen;
        QRect form, floating;
    } cases[] = {
        {1, {800, 600}, {0, 0, 800, 600}, {452, 349, 338, 241}},
        {2, {1024, 768}, {0, 0, 1024, 768}, {676, 517, 338, 241}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tid);
        ChapterBForm->SelectQuestionPanel->show();
        layout(1, FitFullScreen, c.tid, c.screen);
        EXPECT_EQ(ChapterForm->geometry(), c.form);
        EXPECT_EQ(at(ChapterForm->ShockwaveFlash1), QPoint(0, 0));
        EXPECT_TRUE(ChapterBForm->isVisible());
        EXPECT_EQ(outer(ChapterBForm), c.floating);
        // A fixed frame: the window manager is given no range to resize it in.
        EXPECT_EQ(ChapterBForm->minimumSize(), ChapterBForm->size());
        EXPECT_EQ(ChapterBForm->maximumSize(), ChapterBForm->size());
        // The layout hides the question picker that was shown before it.
        EXPECT_FALSE(ChapterBForm->SelectQuestionPanel->isVisible());
        ChapterBForm->hide();
    }
}

// With no key or with "0", the window covers the whole screen. "1" and "00" give 800×600, and "2"
// gives 1024×768. The mode passed is 4 for class 1 and 5 for class 2.
TEST_F(ViewLayoutTest, ExamsFollowTheSettingAndIgnoreTheScreenFit) {
    const struct {
        const char *kind; // nullptr: no key in the file
        int tid, fit;
        QSize screen;
        QRect form;
        QPoint movie;
    } cases[] = {
        {nullptr, 1, FitFramed, {1024, 768}, {0, 0, 1024, 768}, {108, 80}},
        {"0", 2, FitFullScreen, {1024, 768}, {0, 0, 1024, 768}, {-4, -4}},
        {"0", 1, FitCompact, {1024, 600}, {0, 0, 1024, 600}, {108, -4}},
        {"1", 1, FitFramed, {1280, 1024}, {0, 0, 800, 600}, {0, 0}},
        {"2", 2, FitFramed, {1280, 1024}, {0, 0, 1024, 768}, {0, 0}},
        {"00", 1, FitFramed, {1024, 768}, {0, 0, 800, 600}, {0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind ? c.kind : "missing");
        if (c.kind)
            Ctl->WriteIni(QStringLiteral("profile.ini"), QStringLiteral("operate"),
                          QStringLiteral("examViewKind"), QLatin1String(c.kind));
        // Each row starts from a running clock, a changed label and partial progress, so the
        // layout's reset can be seen.
        ExamElapsed = 77;
        ExamineBForm->Label1->setText(QStringLiteral("3分钟"));
        ExamineBForm->ProgressBar1->setValue(5);
        ExamineBForm->SelectQuestionPanel->show();
        layout(4 + (c.tid == 2), c.fit, c.tid, c.screen);
        EXPECT_EQ(ExamElapsed, 0);
        EXPECT_EQ(ChapterForm->geometry(), c.form);
        EXPECT_EQ(at(ChapterForm->ShockwaveFlash1), c.movie);
        EXPECT_FALSE(ChapterForm->Image1->isVisible());
        // The exam window's outer frame is 338×243 and sits 10 pixels in from the right and bottom
        // edges, for example 1024 − 338 − 10 = 676.
        EXPECT_EQ(outer(ExamineBForm), QRect(c.screen.width() - 348, c.screen.height() - 253, 338, 243));
        EXPECT_EQ(ExamineBForm->Label1->text(), QStringLiteral("50分钟"));
        EXPECT_EQ(ExamineBForm->ProgressBar1->maximum(), ExamSeconds);
        EXPECT_EQ(ExamineBForm->ProgressBar1->value(), 0);
        EXPECT_TRUE(ExamineBForm->Timer1->isActive());
        EXPECT_EQ(ExamineBForm->Timer1->interval(), 1000);
        EXPECT_EQ(at(ExamineBForm->Memo1), QPoint(0, 24));
        EXPECT_EQ(at(ExamineBForm->CnPanel1), QPoint(0, 24));
        EXPECT_FALSE(ExamineBForm->SelectQuestionPanel->isVisible());
        EXPECT_FALSE(ExamineBForm->infoPanel->isVisible());
        // Stopping the timer and hiding both windows keeps one row's clock from running into the
        // next.
        ExamineBForm->Timer1->stop();
        ExamineBForm->hide();
        ChapterForm->hide();
    }
}

// FitTooSmall, class 3, mode 0 and mode 6 all leave the clock at 9. Mode 5 with class 0 still
// resets it to 0, yet shows neither window.
TEST_F(ViewLayoutTest, UnknownModeClassOrFitLeavesTheWindowsAlone) {
    ExamElapsed = 9;
    layout(1, FitTooSmall, 1, {1280, 1024});
    layout(1, FitFramed, 3, {1280, 1024});
    layout(0, FitFramed, 1, {1280, 1024});
    layout(6, FitFramed, 1, {1280, 1024});
    EXPECT_EQ(ExamElapsed, 9);
    layout(5, FitFramed, 0, {1280, 1024});
    EXPECT_EQ(ExamElapsed, 0);
    EXPECT_FALSE(ChapterForm->isVisible());
    EXPECT_FALSE(ExamineBForm->isVisible());
}

// Outside full screen, the box is as tall as the grid and its bottom edge stays put: class 1
// framed ends at 430 + 143 = 573 and at 429 + 144 = 573. Past 42 questions the box widens, from
// 170 to 180 in class 1 framed, and in class 1 its left edge moves 2 pixels left. In full screen
// the box lives on the floating window and is 2 pixels taller than the grid.
TEST_F(ViewLayoutTest, ButtonBoxIsNarrowUpToFortyTwoQuestionsAndGrowsUpwards) {
    const struct {
        int tid, fit, count, gridHeight;
        QRect box;
    } cases[] = {
        {1, FitFramed, 42, 143, {824, 430, 170, 143}},  {1, FitFramed, 43, 144, {822, 429, 180, 144}},
        {1, FitCompact, 42, 143, {816, 345, 170, 143}}, {1, FitCompact, 43, 144, {814, 344, 179, 144}},
        {2, FitFramed, 42, 143, {1045, 575, 189, 143}}, {2, FitFramed, 43, 144, {1045, 574, 201, 144}},
        {2, FitCompact, 10, 47, {1041, 583, 189, 47}},  {2, FitCompact, 60, 143, {1041, 487, 201, 143}},
        {1, FitFullScreen, 42, 143, {5, 0, 320, 145}},  {2, FitFullScreen, 43, 124, {0, 0, 328, 126}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "tid " << c.tid << " fit " << c.fit << " count " << c.count);
        Ctl->FCount = c.count;
        Tview::SizeButtonPanel(c.tid, c.fit, c.gridHeight);
        const QWidget *box = c.fit == FitFullScreen ? static_cast<QWidget *>(ChapterBForm->ScrollBox1)
                                                    : static_cast<QWidget *>(ChapterForm->ScrollBox1);
        EXPECT_EQ(box->geometry(), c.box);
    }
    // Class 3 and FitTooSmall leave the box where it was.
    const QRect before = ChapterForm->ScrollBox1->geometry();
    Tview::SizeButtonPanel(3, FitFramed, 10);
    Tview::SizeButtonPanel(1, FitTooSmall, 10);
    EXPECT_EQ(ChapterForm->ScrollBox1->geometry(), before);
}

// Mode 1 shows the collect button, and modes 2 and 3 show the remove button. The button appears on
// the floating window in full screen and on the question screen otherwise, while the other three
// stay hidden.
TEST_F(ViewLayoutTest, CollectInChapterPracticeRemoveInTheReviewsOnTheWindowThatCarriesTheTools) {
    const struct {
        int mode, fit;
        bool floatingColl, floatingRemove, screenColl, screenRemove;
    } cases[] = {
        {1, FitFramed, false, false, true, false},     {2, FitFramed, false, false, false, true},
        {3, FitCompact, false, false, false, true},    {1, FitFullScreen, true, false, false, false},
        {2, FitFullScreen, false, true, false, false}, {3, FitFullScreen, false, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " fit " << c.fit);
        // Both floating buttons are hidden first, so any visible one must come from this layout.
        ChapterBForm->collBtn->hide();
        ChapterBForm->removeCollBtn->hide();
        layout(c.mode, c.fit, 1, c.fit == FitFullScreen ? QSize(800, 600) : QSize(1280, 1024));
        EXPECT_EQ(ChapterBForm->collBtn->isVisible(), c.floatingColl);
        EXPECT_EQ(ChapterBForm->removeCollBtn->isVisible(), c.floatingRemove);
        EXPECT_EQ(ChapterForm->collBtn->isVisible(), c.screenColl);
        EXPECT_EQ(ChapterForm->removeCollBtn->isVisible(), c.screenRemove);
        ChapterBForm->hide();
        ChapterForm->hide();
    }
}

// Modes 1 and 3 with a framed or compact fit show the frame on the palette's base colour. Every
// other row shows only the movie, on black.
TEST_F(ViewLayoutTest, FramedLookShowsTheFrameBareLookOnlyTheMovie) {
    const struct {
        int mode, fit;
        bool framed;
        QColor colour;
    } cases[] = {
        {1, FitFramed, true, QApplication::palette().color(QPalette::Base)},
        {3, FitCompact, true, QApplication::palette().color(QPalette::Base)},
        {2, FitFullScreen, false, Qt::black},
        {4, FitFramed, false, Qt::black},
        {5, FitTooSmall, false, Qt::black},
    };
    ChapterForm->show();
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " fit " << c.fit);
        Tview::SetFrameVisible(c.mode, c.fit);
        TChapterForm *f = ChapterForm;
        for (QWidget *w : {static_cast<QWidget *>(f->Image1), static_cast<QWidget *>(f->ChapterTitle),
                           static_cast<QWidget *>(f->Memo1), static_cast<QWidget *>(f->ScrollBox1),
                           static_cast<QWidget *>(f->Image3), static_cast<QWidget *>(f->backBtn),
                           static_cast<QWidget *>(f->collBtn), static_cast<QWidget *>(f->removeCollBtn)})
            EXPECT_EQ(w->isVisible(), c.framed) << w->objectName().toStdString();
        EXPECT_TRUE(f->ShockwaveFlash1->isVisible());
        EXPECT_EQ(f->palette().color(QPalette::Window), c.colour);
    }
    // Mode 0 and FitTooSmall bring nothing back after the bare look.
    Tview::SetFrameVisible(0, FitFramed);
    Tview::SetFrameVisible(1, FitTooSmall);
    EXPECT_FALSE(ChapterForm->Image1->isVisible());
}

// Without lx_A.jpg, the class 1 framed layout names the file in a box captioned with the program's
// title. It still shows the form and its buttons, with no frame picture.
TEST_F(ViewLayoutTest, AFramePictureThatCannotBeLoadedStillLeavesTheCandidateOnTheScreen) {
    QFile::remove(fixture.path(QStringLiteral("data/lx_A.jpg")));
    // The answer is queued before the layout, since the layout raises the box.
    qv::ui::testing::answerNextBox(qv::ui::Ok);
    layout(1, FitFramed, 1, {1280, 1024});
    EXPECT_TRUE(ChapterForm->isVisible());
    EXPECT_TRUE(ChapterForm->prevBtn->isVisible());
    EXPECT_TRUE(ChapterForm->Image1->pixmap().isNull());
    ASSERT_TRUE(qv::ui::testing::waitForAnswers());
    EXPECT_TRUE(qv::ui::testing::lastBox().text.contains(QStringLiteral("lx_A.jpg")));
    EXPECT_EQ(qv::ui::testing::lastBox().caption, ProgramFixture::title());
}

} // namespace
