/*
 * Builds the frameless practice window whose controls forward to the global Ctl object. Each
 * picture button's mouse-up calls one Ctl method, the movie's "completed" command calls
 * CompleteQuestion, and a press on the frame picture drags the window. The constructor creates and
 * styles the widgets and places some of them. FormShow runs on each non-spontaneous show, sizes
 * the movie by Ctl's FTid and gives the movie the focus.
 */
#include "screens/Chapter.h"

#include "artwork/Artwork.h"
#include "engine/ctlModel.h"
#include "platform/ui/Application.h"
#include "platform/ui/ToolWindow.h"
#include "platform/ui/WindowDrag.h"
#include "screens/Main.h"
#include "screens/viewMovies.h"

#include <QCloseEvent>
#include <QPixmap>

// Set and cleared by the start-up code, which creates and destroys this window.
TChapterForm *ChapterForm = nullptr;

namespace {

// Two family names are given so that the font is still found by its second name where the first is
// not installed.
QFont songti(int pixels, bool bold = false) {
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun")});
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Unlike pictureButton, this only sizes the button and leaves it at its default position.
TBitmapButton *toolButton(QWidget *parent, const char *name, const char *picture, int width, int height) {
    auto *button = new TBitmapButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setBitmap(QPixmap(QLatin1String(picture)));
    button->resize(width, height);
    return button;
}

} // namespace

TChapterForm::TChapterForm(QWidget *parent) : QWidget(parent) {
    namespace art = qv::artwork::Chapter;
    setObjectName(QStringLiteral("ChapterForm"));
    setWindowTitle(qv::ui::Application::currentTitle());
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // Filled with the palette's button colour, which is copied into the window role just below.
    setAutoFillBackground(true);
    {
        QPalette p = palette();
        p.setColor(QPalette::Window, p.color(QPalette::Button));
        setPalette(p);
    }

    Image1 = new TImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    connect(Image1, &TImage::mouseDown, this, &TChapterForm::Image1MouseDown);

    ChapterTitle = new QLabel(this);
    ChapterTitle->setObjectName(QStringLiteral("ChapterTitle"));
    ChapterTitle->setAttribute(Qt::WA_TranslucentBackground);
    ChapterTitle->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Placed at a fixed spot and size; the label keeps 477 by 36 whatever its text.
    ChapterTitle->setGeometry(764, 26, 477, 36);
    ChapterTitle->setFont(songti(20, true));
    {
        QPalette p = ChapterTitle->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        ChapterTitle->setPalette(p);
    }

    Image3 = new TImage(this);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setPixmap(QPixmap(QLatin1String(art::Image3)));
    Image3->setGeometry(765, 53, 73, 17);

    QuestionTitle = new TLabel(this);
    QuestionTitle->setObjectName(QStringLiteral("QuestionTitle"));
    {
        QFont font;
        font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans")});
        font.setPixelSize(11);
        QuestionTitle->setFont(font);
        QPalette p = QuestionTitle->palette();
        p.setColor(QPalette::WindowText, Qt::yellow);
        QuestionTitle->setPalette(p);
    }
    QuestionTitle->move(790, 55);
    // From here on every setText resizes the label to its text.
    QuestionTitle->setAutoSize(true);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setFont(songti(15));

    Image2 = new TImage(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->resize(189, 355);

    ShockwaveFlash1 = new TShockwaveFlash(this);
    ShockwaveFlash1->setObjectName(QStringLiteral("ShockwaveFlash1"));
    ShockwaveFlash1->setWMode(QStringLiteral("Window"));
    ShockwaveFlash1->setQuality(QStringLiteral("High"));
    ShockwaveFlash1->setScale(QStringLiteral("NoScale"));
    connect(ShockwaveFlash1, &TShockwaveFlash::FSCommand, this, &TChapterForm::ShockwaveFlash1FSCommand);
    qv::view::reportMovieFailures(ShockwaveFlash1);

    ScrollBox1 = new TScrollBox(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));

    // Only sizes are given here; this constructor moves none of the buttons.
    prevBtn = toolButton(this, "prevBtn", art::prevBtn, 86, 32);
    nextBtn = toolButton(this, "nextBtn", art::nextBtn, 86, 32);
    showBtn = toolButton(this, "showBtn", art::showBtn, 86, 32);
    playBtn = toolButton(this, "playBtn", art::playBtn, 86, 32);
    redoBtn = toolButton(this, "redoBtn", art::redoBtn, 60, 32);
    collBtn = toolButton(this, "collBtn", art::collBtn, 60, 32);
    removeCollBtn = toolButton(this, "removeCollBtn", art::removeCollBtn, 60, 32);
    backBtn = toolButton(this, "backBtn", art::backBtn, 60, 31);
    // Each button acts on its mouseUp signal, not on the press.
    connect(prevBtn, &TBitmapButton::mouseUp, this, &TChapterForm::prevBtnMouseUp);
    connect(nextBtn, &TBitmapButton::mouseUp, this, &TChapterForm::nextBtnMouseUp);
    connect(showBtn, &TBitmapButton::mouseUp, this, &TChapterForm::showBtnMouseUp);
    connect(playBtn, &TBitmapButton::mouseUp, this, &TChapterForm::playBtnMouseUp);
    connect(redoBtn, &TBitmapButton::mouseUp, this, &TChapterForm::redoBtnMouseUp);
    connect(collBtn, &TBitmapButton::mouseUp, this, &TChapterForm::collBtnMouseUp);
    connect(removeCollBtn, &TBitmapButton::mouseUp, this, &TChapterForm::removeCollBtnMouseUp);
    connect(backBtn, &TBitmapButton::mouseUp, this, &TChapterForm::backBtnMouseUp);

    // The frame picture lies beneath everything else.
    Image1->lower();
}

// Does nothing; the start-up code calls it as the window's creation handler under its error
// report.
void TChapterForm::FormCreate() {}

void TChapterForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Only the change from hidden to shown: an un-minimise is spontaneous.
    if (!event->spontaneous())
        FormShow();
}

void TChapterForm::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Keeps the frame picture covering the whole window at every size, so a press on any spot that
    // no other widget covers starts a drag.
    Image1->setGeometry(rect());
}

void TChapterForm::closeEvent(QCloseEvent *event) {
    // A close request of the desktop (Alt+F4) would hide the only window of a running practice or exam and
    // leave the candidate with none; the way out is the back or hand-in button. The program's own close
    // hides it.
    if (!qv::ui::refuseDesktopClose(event))
        QWidget::closeEvent(event);
}

void TChapterForm::FormShow() {
    // FTid 1 gives an 800 by 600 movie and 2 gives 1024 by 768; any other value, or no Ctl, leaves
    // the movie at its earlier size.
    if (Ctl && Ctl->FTid == 1) {
        ShockwaveFlash1->resize(800, 600);
        ShockwaveFlash1->setScaleMode(3);
    } else if (Ctl && Ctl->FTid == 2) {
        ShockwaveFlash1->resize(1024, 768);
        ShockwaveFlash1->setScaleMode(3);
    }
    // Focus and enabling happen on every show, whatever the FTid, so keyboard input goes to the
    // movie.
    ShockwaveFlash1->setFocus(Qt::OtherFocusReason);
    ShockwaveFlash1->setEnabled(true);
}

void TChapterForm::Image1MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    // With no frame there is no caption bar, so the frame picture stands in for it;
    // startWindowDrag moves the top-level window of the widget passed.
    qv::ui::startWindowDrag(this);
}

void TChapterForm::ShockwaveFlash1FSCommand(const QString &command, const QString &) {
    // Other commands, and the command's argument, are ignored.
    if (command == QLatin1String("completed"))
        Ctl->CompleteQuestion();
}

// These handlers ignore which button was released and where; any release counts.
void TChapterForm::prevBtnMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    Ctl->PrevQuestion();
}

void TChapterForm::nextBtnMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    Ctl->NextQuestion();
}

void TChapterForm::showBtnMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    // The answer and the demo are given the movie widget to act on.
    Ctl->ShowAnswer(ShockwaveFlash1);
}

void TChapterForm::playBtnMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    Ctl->PlayDemo(ShockwaveFlash1);
}

void TChapterForm::redoBtnMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    Ctl->Redo();
}

void TChapterForm::collBtnMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    Ctl->SetCollection(QStringLiteral("1"));
}

void TChapterForm::removeCollBtnMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    Ctl->RemoveFromSet();
}

void TChapterForm::backBtnMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    // The back button hands in, the way out that the close handler points to.
    Ctl->HandIn();
}
