/*
 * Lays out the question window ChapterForm and its floating tool windows for each mode, fit and
 * tid. LayoutQuestionScreen dispatches on these values. Modes 1 to 3 take either a framed or
 * compact table layout or the full-screen layout, then pick the collect or remove button. Modes 4
 * and 5 reset ExamElapsed and take the exam layout. SetFrameVisible shows or hides all frame
 * widgets together and paints the background, and SizeButtonPanel fits the button box to the grid
 * height. Floating windows are sized by their outer frame and placed again if showing them reveals
 * a different frame.
 */
#include "screens/viewGeometry.h"
#include "screens/viewModel.h"

#include "engine/Kelv.h"
#include "engine/ctlModel.h"
#include "platform/ui/Screen.h"
#include "screens/Chapter.h"
#include "screens/ChapterB.h"
#include "screens/ExamineB.h"
#include "screens/viewPictures.h"

#include <QApplication>
#include <QWindow>

namespace {

using qv::view::halfToEven;

// This centres by the client size, because width() and height() leave out the window frame.
void centre(QWidget *window) {
    window->move(halfToEven(qv::ui::Screen::width() - window->width()),
                 halfToEven(qv::ui::Screen::height() - window->height()));
}

// The frame around the client area, where the window system has told it.
QMargins frameMargins(QWidget *window) {
    // A window with no native handle yet reports zero margins, so its outer size is taken as its
    // client size.
    const QWindow *handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// Example: an outer size of 338 × 241 with margins of 8 at the left, right and bottom and 31 at
// the top leaves a client area of 322 × 202.
void setOuterSize(QWidget *window, int width, int height) {
    const QMargins m = frameMargins(window);
    const QSize client(width - m.left() - m.right(), height - m.top() - m.bottom());
    // A window of fixed size stays fixed at its new size.
    if (window->minimumSize() == window->maximumSize())
        window->setFixedSize(client);
    else
        window->resize(client);
}

// Floating tool windows stand 10 pixels off the screen's right and bottom edges.
void placeBottomRight(QWidget *window, int width, int height) {
    // The position uses the outer size, so the frame itself ends 10 pixels from the screen's
    // edges.
    setOuterSize(window, width, height);
    window->move(qv::ui::Screen::width() - width - 10, qv::ui::Screen::height() - height - 10);
}

// A frame that only becomes known once the window is shown would otherwise grow the outer size.
void showBottomRight(QWidget *window, int width, int height) {
    const QMargins before = frameMargins(window);
    window->show();
    if (frameMargins(window) != before)
        placeBottomRight(window, width, height);
}

// Without auto-fill, the palette's Window colour would not be painted behind the children.
void setWindowColour(QWidget *window, const QColor &colour) {
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, colour);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

// One window's placement. The memo's rectangle also anchors Image2, which takes the memo's place
// when a picture is shown.
struct FramedLayout {
    QSize form;
    const char *framePicture;
    QPoint movie;
    QPoint chapterTitle;  // x 10000: out of sight, Top and Width kept
    QPoint image3;        // x 10000: out of sight, Top kept
    QPoint questionTitle; // x < 0: place kept
    QRect memo;
    QPoint prev, next, show, play, redo, removeColl, back;
};

// Indexed [tid - 1][fit - 1] for the framed and compact windows.
const FramedLayout framedLayouts[2][2] = {
    {{{1000, 700},
      "data\\lx_A.jpg",
      {10, 91},
      {548, 26},
      {548, 54},
      {573, 54},
      {822, 142, 165, 237},
      {817, 586},
      {909, 586},
      {817, 622},
      {909, 622},
      {817, 659},
      {876, 659},
      {937, 659}},
     {{991, 609},
      "data\\lx2_A.jpg",
      {4, 4},
      {10000, 0},
      {10000, 0},
      {-1, -1},
      {820, 57, 165, 237},
      {811, 495},
      {901, 495},
      {811, 534},
      {901, 534},
      {808, 573},
      {869, 573},
      {930, 573}}},
    {{{1250, 866},
      "data\\lx_B.jpg",
      {9, 90},
      {764, 26},
      {765, 53},
      {-1, -1},
      {1047, 142, 189, 355},
      {1046, 736},
      {1152, 736},
      {1046, 776},
      {1152, 776},
      {1047, 817},
      {1112, 817},
      {1178, 817}},
     {{1241, 776},
      "data\\lx2_B.jpg",
      {4, 4},
      {10000, 0},
      {10000, 0},
      {-1, -1},
      {1039, 57, 189, 355},
      {1039, 645},
      {1145, 645},
      {1039, 685},
      {1145, 685},
      {1040, 726},
      {1105, 726},
      {1171, 726}}},
};

// An x of 10000 moves the widget sideways only and keeps its own y, so the y of such an entry is
// never read.
void moveLeft(QWidget *widget, const QPoint &place) {
    if (place.x() == 10000)
        widget->move(10000, widget->y());
    else
        widget->move(place);
}

// tid and fit index the table directly, so both must be 1 or 2, as LayoutQuestionScreen checks.
// The collect and remove buttons share a place because chooseCollectOrRemove shows only one of
// them. Frame visibility is set after the placement and before showing.
void layoutFramed(int mode, int fit, int tid) {
    const FramedLayout &l = framedLayouts[tid - 1][fit - 1];
    TChapterForm *f = ChapterForm;
    f->resize(l.form);
    centre(f);
    f->ShockwaveFlash1->move(l.movie);
    moveLeft(f->ChapterTitle, l.chapterTitle);
    if (l.chapterTitle.x() != 10000)
        f->ChapterTitle->resize(450, f->ChapterTitle->height());
    moveLeft(f->Image3, l.image3);
    if (l.questionTitle.x() >= 0)
        f->QuestionTitle->move(l.questionTitle);
    if (fit == FitFramed)
        f->QuestionTitle->resize(18, f->QuestionTitle->height());
    f->Memo1->setGeometry(l.memo);
    f->Image2->move(l.memo.topLeft());
    f->prevBtn->move(l.prev);
    f->nextBtn->move(l.next);
    f->showBtn->move(l.show);
    f->playBtn->move(l.play);
    f->redoBtn->move(l.redo);
    f->removeCollBtn->move(l.removeColl);
    f->collBtn->move(l.removeColl);
    f->backBtn->move(l.back);
    qv::view::loadPictureOrReport(f->Image1, TKelv::ProgramFolder() + QString::fromLatin1(l.framePicture));
    Tview::SetFrameVisible(mode, fit);
    if (fit == FitFramed)
        f->ScrollBox1->raise();
    f->show();
}

// tid 1 uses a fixed 800 × 600 window and tid 2 uses the whole screen. The tool window is placed
// before it is shown, so it appears in about the right spot, and it is placed again only if
// showing it changes its frame.
void layoutFullScreen(int mode, int fit, int tid) {
    TChapterForm *f = ChapterForm;
    f->resize(tid == 1 ? QSize(800, 600) : qv::ui::Screen::size());
    f->move(0, 0);
    Tview::SetFrameVisible(mode, fit);
    f->show();
    f->ShockwaveFlash1->move(0, 0);
    placeBottomRight(ChapterBForm, 338, 241);
    ChapterBForm->SelectQuestionPanel->hide();
    showBottomRight(ChapterBForm, 338, 241);
}

// An examViewKind of "0", or a missing key, gives the full screen with the movie centred. Any
// other value, or no Ctl, gives a window the movie's size at the origin. Example: 1920 × 1080 with
// tid 2 puts the movie at (1920 - 8 - 1024) / 2 = 444 and (1080 - 8 - 768) / 2 = 152.
void layoutExam(int mode, int fit, int tid) {
    const bool fullScreen =
        Ctl && Ctl->ReadIni(QStringLiteral("profile.ini"), QStringLiteral("operate"),
                            QStringLiteral("examViewKind"), QStringLiteral("0")) == QLatin1String("0");
    TChapterForm *f = ChapterForm;
    const QSize movie = tid == 1 ? QSize(800, 600) : QSize(1024, 768);
    if (fullScreen) {
        f->resize(qv::ui::Screen::size());
        f->move(0, 0);
        f->ShockwaveFlash1->move(halfToEven(f->width() - 8 - movie.width()),
                                 halfToEven(f->height() - 8 - movie.height()));
    } else {
        f->resize(movie);
        f->move(0, 0);
        f->ShockwaveFlash1->move(0, 0);
    }
    Tview::SetFrameVisible(mode, fit);
    f->show();

    TExamineBForm *e = ExamineBForm;
    placeBottomRight(e, 338, 243);
    e->Label1->setText(QStringLiteral("50分钟"));
    // The timer ticks each second, and the bar runs from 0 to ExamSeconds.
    e->Timer1->setInterval(1000);
    e->ProgressBar1->setRange(0, ExamSeconds);
    e->ProgressBar1->setValue(0);
    e->Timer1->start();
    e->Label1->resize(100, e->Label1->height());
    e->Memo1->move(0, 24);
    e->CnPanel1->move(0, 24);
    e->SelectQuestionPanel->hide();
    e->infoPanel->hide();
    showBottomRight(e, 338, 243);
}

// The buttons of the floating window are used whenever it is visible. Mode 1 offers collecting,
// and modes 2 and 3 offer removing.
void chooseCollectOrRemove(int mode) {
    const bool floating = ChapterBForm && ChapterBForm->isVisible();
    TBitmapButton *coll = floating ? ChapterBForm->collBtn : ChapterForm->collBtn;
    TBitmapButton *remove = floating ? ChapterBForm->removeCollBtn : ChapterForm->removeCollBtn;
    if (mode == 1) {
        remove->hide();
        coll->show();
    } else {
        coll->hide();
        remove->show();
    }
}

} // namespace

// In modes 1 to 3, an unknown tid or fit leaves the layout as it was but still picks the buttons.
// In exam modes, ExamElapsed is reset even when tid is unknown.
void Tview::LayoutQuestionScreen(int mode, int fit, int tid) {
    const bool knownTid = tid == 1 || tid == 2;
    if (mode >= 1 && mode <= 3) {
        if (knownTid && (fit == FitFramed || fit == FitCompact))
            layoutFramed(mode, fit, tid);
        else if (knownTid && fit == FitFullScreen)
            layoutFullScreen(mode, fit, tid);
        chooseCollectOrRemove(mode);
    } else if (mode == 4 || mode == 5) {
        ExamElapsed = 0;
        if (knownTid)
            layoutExam(mode, fit, tid);
    }
}

// The box is wide when there are more questions than MaxButtonsNoScroll, and narrow when Ctl is
// null. Framed boxes end at a fixed bottom: tid 1 framed with gridHeight 200 gives a top of 573 -
// 200 = 373. Full-screen boxes start at the top and are 2 pixels taller than the grid.
void Tview::SizeButtonPanel(int tid, int fit, int gridHeight) {
    if ((tid != 1 && tid != 2) || fit < FitFramed || fit > FitFullScreen)
        return;
    const bool wide = Ctl && Ctl->FCount > MaxButtonsNoScroll;
    struct Box {
        int wideWidth, wideLeft, narrowWidth, narrowLeft, bottom;
    };
    // Indexed [tid - 1][fit - 1]; the framed boxes grow upwards from a fixed bottom edge.
    static const Box boxes[2][3] = {
        {{180, 822, 170, 824, 573}, {179, 814, 170, 816, 488}, {328, 0, 320, 5, 0}},
        {{201, 1045, 189, 1045, 718}, {201, 1041, 189, 1041, 630}, {328, 0, 320, 5, 0}},
    };
    const Box &b = boxes[tid - 1][fit - 1];
    QWidget *box = fit == FitFullScreen ? static_cast<QWidget *>(ChapterBForm->ScrollBox1)
                                        : static_cast<QWidget *>(ChapterForm->ScrollBox1);
    const int width = wide ? b.wideWidth : b.narrowWidth;
    const int left = wide ? b.wideLeft : b.narrowLeft;
    if (fit == FitFullScreen)
        box->setGeometry(left, 0, width, gridHeight + 2);
    else
        box->setGeometry(left, b.bottom - gridHeight, width, gridHeight);
}

// Modes and fits outside these cases return without changing anything. With the frame, the
// background takes the application's Base colour; without it, the background is black.
void Tview::SetFrameVisible(int mode, int fit) {
    bool framed;
    if (mode >= 1 && mode <= 3 && (fit == FitFramed || fit == FitCompact))
        framed = true;
    else if ((mode >= 1 && mode <= 3 && fit == FitFullScreen) || mode == 4 || mode == 5)
        framed = false;
    else
        return;
    TChapterForm *f = ChapterForm;
    QWidget *const components[] = {f->Image1,  f->ChapterTitle, f->Memo1,   f->prevBtn,    f->nextBtn,
                                   f->showBtn, f->playBtn,      f->redoBtn, f->collBtn,    f->QuestionTitle,
                                   f->Image2,  f->Image3,       f->backBtn, f->ScrollBox1, f->removeCollBtn};
    for (QWidget *component : components)
        component->setVisible(framed);
    setWindowColour(f, framed ? QApplication::palette().color(QPalette::Base) : QColor(Qt::black));
}
