#include "platform/Error.h"
#include "platform/ui/Screen.h"
#include "screens/Main.h"
#include "screens/viewModel.h"
#include "tests/screens/ExamFixture.h"

#include <QImage>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

using qv::ui::testing::answerNextBox;
using qv::ui::testing::waitForAnswers;

class ExamLoginTest : public ExamFixture {};

TEST_F(ExamLoginTest, TheBarFillsInTenTicksThenTheExamOpens) {
    startRandomExam();
    EXPECT_FALSE(MainForm->isVisible());
    EXPECT_EQ(loginForm->ProgressBar1->value(), 0);
    // Nothing moves before the log-in press; the entries are for show, even empty ones log in.
    clock.advance(1000);
    EXPECT_EQ(loginForm->ProgressBar1->value(), 0);
    loginForm->Edit1->clear();
    loginForm->Edit2->clear();

    click(loginForm->BitmapButton1);
    for (int tick = 1; tick <= 9; ++tick) {
        clock.advance(100);
        EXPECT_EQ(loginForm->ProgressBar1->value(), tick * 10);
        if (tick == 5)
            click(loginForm->BitmapButton1); // a second press changes nothing
    }
    EXPECT_TRUE(loginForm->isVisible());
    EXPECT_FALSE(ExamineBForm->isVisible());
    clock.advance(100);
    settle();
    EXPECT_FALSE(loginForm->isVisible());
    EXPECT_FALSE(loginForm->Timer1->isActive());
    EXPECT_TRUE(ExamineBForm->isVisible());
    EXPECT_TRUE(ChapterForm->isVisible());
    EXPECT_TRUE(ExamineBForm->Timer1->isActive());
    EXPECT_EQ(ExamElapsed, 0);
    EXPECT_EQ(ExamineBForm->Label1->text(), QStringLiteral("50分钟"));
}

TEST_F(ExamLoginTest, TheScreenIsLaidOutAroundItsPicture) {
    struct Case {
        QSize screen;
        QPoint picture;
        int barTop; // the picture's line 790, kept 32 pixels above the bottom of a shorter screen
    };
    const Case cases[] = {
        {{1280, 1024}, {88, 101}, 891}, {{1024, 768}, {-40, -27}, 736}, {{1097, 815}, {-4, -4}, 783}};
    for (const Case &c : cases) {
        qv::ui::Screen::setSize(c.screen);
        Tview::LoginScreen(1);
        const QPoint p = loginForm->image1->pos();
        EXPECT_EQ(p, c.picture) << c.screen.width();
        EXPECT_EQ(loginForm->geometry(), QRect(QPoint(0, 0), c.screen));
        EXPECT_EQ(loginForm->BitmapButton1->pos(), p + QPoint(400, 513));
        EXPECT_EQ(loginForm->BitmapButton2->pos(), p + QPoint(601, 513));
        EXPECT_EQ(loginForm->Edit1->pos(), p + QPoint(470, 405));
        EXPECT_EQ(loginForm->Edit2->pos(), p + QPoint(470, 442));
        EXPECT_EQ(loginForm->ProgressBar1->pos(), QPoint(p.x() + 34, c.barTop));
        EXPECT_TRUE(loginForm->isVisible());
        EXPECT_FALSE(MainForm->isVisible());
    }
    Tview::LoginScreen(3);
    EXPECT_TRUE(loginForm->isVisible());
    Tview::LoginScreen(2);
    EXPECT_FALSE(loginForm->isVisible());
}

TEST_F(ExamLoginTest, TheFullScreenWindowsShowNoMarginAroundTheirPictureAndTheEntriesTheirWholeText) {
    // The points near the screen's edges that lie outside the picture and every control.
    const auto whiteMargin = [](QWidget *window, QWidget *ground) {
        const QImage shot = window->grab().toImage();
        const int w = shot.width() - 3, h = shot.height() - 3;
        QStringList white;
        for (const QPoint at : {QPoint(2, 2), QPoint(w, 2), QPoint(2, h), QPoint(w, h), QPoint(w / 2, h),
                                QPoint(2, h / 2), QPoint(w, h / 2)}) {
            QWidget *under = window->childAt(at);
            if (under && under != ground)
                continue;
            if (shot.pixelColor(at) == QColor(Qt::white))
                white << QStringLiteral("(%1, %2)").arg(at.x()).arg(at.y());
        }
        return white.join(QLatin1Char(' ')).toStdString();
    };
    for (const QSize screen : {QSize(1280, 1024), QSize(1024, 768), QSize(800, 600)}) {
        qv::ui::Screen::setSize(screen);
        Tview::LoginScreen(1);
        EXPECT_EQ(whiteMargin(loginForm, loginForm->CnPanel1), "") << screen.width();
        Tview::ShowScoreScreen();
        EXPECT_EQ(whiteMargin(scoreCountForm, nullptr), "") << screen.width();
        scoreCountForm->hide();
    }

    // The 18 digits of the identity number fit in the entry, beside its frame and its text margins.
    for (QLineEdit *entry : {loginForm->Edit1, loginForm->Edit2}) {
        QStyleOptionFrame option;
        option.initFrom(entry);
        option.lineWidth = entry->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, entry);
        const QRect text = entry->style()->subElementRect(QStyle::SE_LineEditContents, &option, entry);
        EXPECT_LE(entry->fontMetrics().horizontalAdvance(entry->text()) + 4, text.width())
            << entry->objectName().toStdString();
    }
}

TEST_F(ExamLoginTest, BackLeavesForTheMainWindow) {
    startRandomExam();
    click(loginForm->BitmapButton2);
    settle();
    EXPECT_FALSE(loginForm->isVisible());
    EXPECT_TRUE(MainForm->isVisible());
    EXPECT_FALSE(ExamineBForm->isVisible());
}

TEST_F(ExamLoginTest, BackWhileTheBarFillsStopsItAndTheExamNeverOpens) {
    startRandomExam();
    click(loginForm->BitmapButton1);
    clock.advance(100);
    clock.advance(100);
    ASSERT_EQ(loginForm->ProgressBar1->value(), 20);
    click(loginForm->BitmapButton2);
    settle();
    EXPECT_FALSE(loginForm->Timer1->isActive());
    EXPECT_EQ(loginForm->ProgressBar1->value(), 0);
    for (int i = 0; i < 20; ++i)
        clock.advance(100);
    settle();
    EXPECT_TRUE(MainForm->isVisible());
    EXPECT_FALSE(loginForm->isVisible());
    EXPECT_FALSE(ExamineBForm->isVisible());
    EXPECT_FALSE(ChapterForm->isVisible());
    EXPECT_FALSE(ExamineBForm->Timer1->isActive());
}

// 退出 pressed just before the bar's last tick and released just after it: the release lands on a login
// that the exam has replaced, and the exam must neither close under the candidate nor leave a clock behind.
TEST_F(ExamLoginTest, BackReleasedAfterTheBarFilledLeavesTheExamOpen) {
    startRandomExam();
    click(loginForm->BitmapButton1);
    for (int i = 0; i < 9; ++i)
        clock.advance(100);
    QTest::mousePress(loginForm->BitmapButton2, Qt::LeftButton);
    clock.advance(100);
    settle();
    ASSERT_TRUE(ExamineBForm->isVisible());
    QTest::mouseRelease(loginForm->BitmapButton2, Qt::LeftButton);
    settle();
    EXPECT_TRUE(ExamineBForm->isVisible());
    EXPECT_TRUE(ChapterForm->isVisible());
    EXPECT_FALSE(MainForm->isVisible());
    EXPECT_TRUE(ExamineBForm->Timer1->isActive());
    EXPECT_FALSE(loginForm->Timer1->isActive());
    // Nor does a click on 登录 there open the exam a second time.
    click(loginForm->BitmapButton1);
    EXPECT_FALSE(loginForm->Timer1->isActive());
}

// However the exam is left for the main menu, its clock stops with it: no time-up box over the main menu
// 50 minutes later, nor a hand-in ending the practice then on screen.
TEST_F(ExamLoginTest, LeavingAnExamForTheMainMenuStopsItsClock) {
    enterExam();
    ASSERT_TRUE(ExamineBForm->Timer1->isActive());
    Ctl->BackToMain();
    settle();
    EXPECT_TRUE(MainForm->isVisible());
    EXPECT_FALSE(ExamineBForm->Timer1->isActive());
    qv::ui::testing::reset();
    // Answers for the time-up box and the hand-in question, should they come.
    answerNextBox(qv::ui::Ok);
    answerNextBox(qv::ui::Cancel);
    for (int second = 0; second < ExamSeconds + 5; ++second)
        clock.advance(1000);
    settle();
    EXPECT_TRUE(qv::ui::testing::shownBoxes().isEmpty());
    EXPECT_EQ(qv::ui::testing::pendingAnswers(), 2);
    qv::ui::testing::reset();
    EXPECT_TRUE(MainForm->isVisible());
}

TEST_F(ExamLoginTest, AnExamThatCannotOpenFailsAtTheFullBarOnceAndTheBarStops) {
    startRandomExam();
    Ctl->FQids.clear();
    click(loginForm->BitmapButton1);
    for (int i = 0; i < 9; ++i)
        clock.advance(100);
    // The tick's error reaches the application's error box; the timer is off before it is raised.
    EXPECT_THROW(clock.advance(100), qv::Error);
    EXPECT_FALSE(loginForm->Timer1->isActive());
    for (int i = 0; i < 10; ++i)
        EXPECT_NO_THROW(clock.advance(100));
    EXPECT_FALSE(ExamineBForm->isVisible());
}

TEST_F(ExamLoginTest, TheScoreScreenCentresItsPanelAndLeadsBackOrOut) {
    struct Case {
        QSize screen;
        QPoint panel;
    };
    const Case cases[] = {{{1280, 1024}, {122, 122}}, {{1024, 768}, {-6, -6}}};
    for (const Case &c : cases) {
        qv::ui::Screen::setSize(c.screen);
        Tview::ShowScoreScreen();
        EXPECT_EQ(scoreCountForm->geometry(), QRect(QPoint(0, 0), c.screen));
        EXPECT_EQ(scoreCountForm->Panel1->pos(), c.panel) << c.screen.width();
        EXPECT_EQ(scoreCountForm->Label2->width(), 100);
        EXPECT_TRUE(scoreCountForm->isVisible());
    }
    qv::ui::Screen::setSize({1280, 1024});

    enterExam();
    answerNextBox(qv::ui::Ok);
    click(ExamineBForm->endBtn);
    ASSERT_TRUE(waitForAnswers());
    EXPECT_TRUE(scoreCountForm->isVisible());
    EXPECT_FALSE(ExamineBForm->isVisible());
    click(scoreCountForm->BitmapButton2);
    settle();
    EXPECT_TRUE(MainForm->isVisible());
    for (QWidget *w : {static_cast<QWidget *>(scoreCountForm), static_cast<QWidget *>(ExamineBForm),
                       static_cast<QWidget *>(ChapterForm), static_cast<QWidget *>(loginForm)})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
}

} // namespace
