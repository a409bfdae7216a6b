/*
 * Builds the floating practice window and routes its button releases to the controller Ctl. Each
 * tool handler first calls KeepFront and hides the question picker, so a tool action never leaves
 * the picker open. The picker is SelectQuestionPanel, and its question buttons are its direct
 * TCnBitBtn children. Scrolling moves all of those buttons up by whole 31-pixel rows. No offset is
 * stored: pickerOffset reads it back from the topmost button's position. updatePicker then resets
 * the page buttons after every scroll and every opening.
 */
#include "screens/ChapterB.h"

#include "artwork/Artwork.h"
#include "engine/ctlModel.h"
#include "platform/ui/Application.h"
#include "platform/ui/TCnBitBtn.h"
#include "platform/ui/ToolWindow.h"
#include "screens/Chapter.h"
#include "screens/Main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QWheelEvent>
#include <QWindow>

TChapterBForm *ChapterBForm = nullptr;

namespace {

// The picker's buttons stand in rows of 31 pixels from top 2; the strip with "返回" starts at 125.
constexpr int PickerRow = 31;
constexpr int PickerFirstTop = 2;
// Buttons reaching past this y sit behind the footer. scrollPicker and updatePicker both measure
// against PickerViewHeight - 1, the last visible pixel row.
constexpr int PickerViewHeight = 125;

TCnPanel *whitePanel(QWidget *parent, const char *name, const QRect &bounds) {
    auto *panel = new TCnPanel(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setColor(Qt::white);
    panel->setGeometry(bounds);
    return panel;
}

// Only direct children are returned, so nothing inside ScrollBox1 or pickerFooter is counted. Most
// callers take minima or maxima and so do not depend on the order. choBtnMouseUp is the exception:
// it stops at the first bordered button it finds.
QList<TCnBitBtn *> pickerButtons(QWidget *picker) {
    return picker->findChildren<TCnBitBtn *>(Qt::FindDirectChildrenOnly);
}

} // namespace

TChapterBForm::TChapterBForm(QWidget *parent) : QWidget(parent) {
    namespace art = qv::artwork::ChapterB;
    setObjectName(QStringLiteral("ChapterBForm"));
    setWindowTitle(qv::ui::Application::currentTitle());
    // CustomizeWindowHint with only the title hint gives a title bar with no close, minimise or
    // maximise button. The stay-on-top hint keeps the window above the question screen.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // A thin fixed frame: the window manager offers no resize where minimum and maximum meet.
    setFixedSize(333, 207);

    prevBtn = qv::ui::pictureButton(this, "prevBtn", art::prevBtn, {2, 1, 53, 23});
    nextBtn = qv::ui::pictureButton(this, "nextBtn", art::nextBtn, {71, 1, 53, 23});
    redoBtn = qv::ui::pictureButton(this, "redoBtn", art::redoBtn, {142, 1, 60, 23});
    collBtn = qv::ui::pictureButton(this, "collBtn", art::collBtn, {217, 1, 47, 23});
    // This button is left visible here in the same rectangle as collBtn. Because it is created
    // later, it covers collBtn until one of the two is hidden.
    removeCollBtn = qv::ui::pictureButton(this, "removeCollBtn", art::removeCollBtn, {217, 1, 47, 23});
    choBtn = qv::ui::pictureButton(this, "choBtn", art::choBtn, {282, 1, 47, 23});

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setGeometry(0, 25, 330, 155);
    {
        QFont font;
        font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun")});
        font.setPixelSize(13);
        Memo1->setFont(font);
    }
    // Clicks on a plain text edit land on its viewport, not on the edit itself. The filter
    // therefore sits on the viewport so that those releases reach Memo1MouseUp.
    Memo1->viewport()->installEventFilter(this);

    // CnPanel1 takes the same rectangle as Memo1. Because it is created later, it stands in front
    // of Memo1.
    CnPanel1 = whitePanel(this, "CnPanel1", {0, 25, 330, 155});
    Image2 = new TImage(CnPanel1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->move(0, 0);
    Image2->setAutoSize(true);

    // The picker also shares that rectangle and starts hidden. Its wheel events are filtered so
    // that they scroll the question buttons.
    SelectQuestionPanel = whitePanel(this, "SelectQuestionPanel", {0, 25, 330, 155});
    SelectQuestionPanel->hide();
    SelectQuestionPanel->installEventFilter(this);
    ScrollBox1 = new TScrollBox(SelectQuestionPanel);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setGeometry(1, 1, 328, 153);
    // It stays empty (the buttons stand on the picker itself), so it must not take the picker's clicks.
    ScrollBox1->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The footer covers y 125 to 154 of the 155-high picker. Buttons scrolled below the view stay
    // hidden behind it only because updatePicker keeps raising the footer.
    pickerFooter = whitePanel(SelectQuestionPanel, "pickerFooter", {0, PickerViewHeight, 330, 30});
    BitmapButton11 =
        qv::ui::pictureButton(SelectQuestionPanel, "BitmapButton11", art::BitmapButton11, {135, 127, 64, 25});
    pickerUpBtn =
        qv::ui::pictureButton(SelectQuestionPanel, "pickerUpBtn", art::pickerUpBtn, {8, 128, 47, 23});
    pickerDownBtn =
        qv::ui::pictureButton(SelectQuestionPanel, "pickerDownBtn", art::pickerDownBtn, {275, 128, 47, 23});
    // The page buttons stay hidden until updatePicker finds a row out of view.
    pickerUpBtn->hide();
    pickerDownBtn->hide();

    backBtn = qv::ui::pictureButton(this, "backBtn", art::backBtn, {2, 182, 86, 23});
    showBtn = qv::ui::pictureButton(this, "showBtn", art::showBtn, {122, 182, 86, 23});
    playBtn = qv::ui::pictureButton(this, "playBtn", art::playBtn, {243, 182, 86, 23});

    connect(prevBtn, &TBitmapButton::mouseUp, this, &TChapterBForm::prevBtnMouseUp);
    connect(nextBtn, &TBitmapButton::mouseUp, this, &TChapterBForm::nextBtnMouseUp);
    connect(redoBtn, &TBitmapButton::mouseUp, this, &TChapterBForm::redoBtnMouseUp);
    connect(collBtn, &TBitmapButton::mouseUp, this, &TChapterBForm::collBtnMouseUp);
    connect(removeCollBtn, &TBitmapButton::mouseUp, this, &TChapterBForm::removeCollBtnMouseUp);
    connect(choBtn, &TBitmapButton::mouseUp, this, &TChapterBForm::choBtnMouseUp);
    connect(backBtn, &TBitmapButton::mouseUp, this, &TChapterBForm::backBtnMouseUp);
    connect(showBtn, &TBitmapButton::mouseUp, this, &TChapterBForm::showBtnMouseUp);
    connect(playBtn, &TBitmapButton::mouseUp, this, &TChapterBForm::playBtnMouseUp);
    connect(CnPanel1, &TCnPanel::mouseUp, this, &TChapterBForm::CnPanel1MouseUp);
    connect(SelectQuestionPanel, &TCnPanel::mouseUp, this, &TChapterBForm::SelectQuestionPanelMouseUp);
    // The footer forwards its releases to the picker's handler, so a click on the strip also
    // brings the window to the front.
    connect(pickerFooter, &TCnPanel::mouseUp, this, &TChapterBForm::SelectQuestionPanelMouseUp);
    connect(BitmapButton11, &TBitmapButton::clicked, this, &TChapterBForm::BitmapButton11Click);
    connect(pickerUpBtn, &TBitmapButton::clicked, this, &TChapterBForm::pickerUpBtnClick);
    connect(pickerDownBtn, &TBitmapButton::clicked, this, &TChapterBForm::pickerDownBtnClick);
}

void TChapterBForm::FormCreate() {}

void TChapterBForm::KeepFront() {
    qv::ui::keepFront(this);
}

// Only Alt+F4 is cleared to 0, which makes keyPressEvent accept and drop it. Every other key keeps
// its code.
void TChapterBForm::FormKeyDown(int &key, Qt::KeyboardModifiers shift) {
    if (key == qv::ui::VkF4 && shift.testFlag(Qt::AltModifier))
        key = 0;
}

// A release anywhere on the window, its panels or its text brings the window back to the front.
// The button, modifiers and position are ignored.
void TChapterBForm::FormMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    KeepFront();
}

void TChapterBForm::CnPanel1MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    KeepFront();
}

void TChapterBForm::Memo1MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    KeepFront();
}

void TChapterBForm::SelectQuestionPanelMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    KeepFront();
}

// Every tool handler follows the same order: bring the window to the front, close the picker, then
// call the controller.
void TChapterBForm::prevBtnMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    KeepFront();
    SelectQuestionPanel->hide();
    Ctl->PrevQuestion();
}

void TChapterBForm::nextBtnMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    KeepFront();
    SelectQuestionPanel->hide();
    Ctl->NextQuestion();
}

void TChapterBForm::redoBtnMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    KeepFront();
    SelectQuestionPanel->hide();
    Ctl->Redo();
}

void TChapterBForm::collBtnMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    KeepFront();
    SelectQuestionPanel->hide();
    Ctl->SetCollection(QStringLiteral("1"));
}

void TChapterBForm::removeCollBtnMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    KeepFront();
    SelectQuestionPanel->hide();
    Ctl->RemoveFromSet();
}

void TChapterBForm::backBtnMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    KeepFront();
    SelectQuestionPanel->hide();
    Ctl->HandIn();
}

void TChapterBForm::showBtnMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    KeepFront();
    SelectQuestionPanel->hide();
    // The answer plays in the question screen's movie, not in this window.
    Ctl->ShowAnswer(ChapterForm->ShockwaveFlash1);
}

void TChapterBForm::playBtnMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    KeepFront();
    SelectQuestionPanel->hide();
    Ctl->PlayDemo(ChapterForm->ShockwaveFlash1);
}

void TChapterBForm::choBtnMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    KeepFront();
    // The picker opens at y=24, one pixel above where it was built, and is raised over Memo1 and
    // CnPanel1.
    SelectQuestionPanel->move(0, 24);
    SelectQuestionPanel->show();
    SelectQuestionPanel->raise();
    // The current question's button (the one with the border) comes into view.
    for (TCnBitBtn *button : pickerButtons(SelectQuestionPanel)) {
        if (!button->flatBorder())
            continue;
        const int top = button->y();
        if (top < 0 || top + button->height() > PickerViewHeight)
            scrollPicker(pickerOffset() + (top - PickerFirstTop) / PickerRow * PickerRow);
        break;
    }
    // The picker's page buttons are refreshed even when no scroll was needed.
    updatePicker();
}

void TChapterBForm::BitmapButton11Click() {
    SelectQuestionPanel->hide();
}

// The offset is derived from the topmost button, because unscrolled rows start at PickerFirstTop.
// For example, a topmost y of -91 gives 2 - (-91) = 93, which is three rows. With no buttons the
// offset is 0.
int TChapterBForm::pickerOffset() const {
    const QList<TCnBitBtn *> buttons = pickerButtons(SelectQuestionPanel);
    if (buttons.isEmpty())
        return 0;
    int top = buttons.first()->y();
    for (const TCnBitBtn *button : buttons)
        top = qMin(top, button->y());
    return PickerFirstTop - top;
}

// Clamps the requested offset and moves every button by the difference from the current offset.
// Adding the current offset back to each bottom measures the content as if it were unscrolled, so
// the maximum does not depend on the present scroll position.
void TChapterBForm::scrollPicker(int offset) {
    const QList<TCnBitBtn *> buttons = pickerButtons(SelectQuestionPanel);
    if (buttons.isEmpty())
        return;
    const int current = pickerOffset();
    int bottom = 0;
    for (const TCnBitBtn *button : buttons)
        bottom = qMax(bottom, button->geometry().bottom() + 1 + current);
    // Whole rows only, so that no row shows cut in half.
    const int overflow = bottom - (PickerViewHeight - 1);
    // Take six rows of 23-high buttons. The last top is 157 and its bottom is 180, so overflow =
    // 180 - 124 = 56. Rounding up to whole rows gives (56+30)/31*31 = 62, which is two rows.
    const int maximum = overflow > 0 ? (overflow + PickerRow - 1) / PickerRow * PickerRow : 0;
    offset = qBound(0, offset, maximum);
    const int delta = offset - current;
    // A zero difference, for example paging past either end after clamping, moves nothing.
    if (delta != 0) {
        for (TCnBitBtn *button : buttons)
            button->move(button->x(), button->y() - delta);
    }
    updatePicker();
}

void TChapterBForm::pickerUpBtnClick() {
    // A page is four rows. scrollPicker clamps the result, so paging up from row one stops at 0.
    scrollPicker(pickerOffset() - 4 * PickerRow);
}

void TChapterBForm::pickerDownBtnClick() {
    scrollPicker(pickerOffset() + 4 * PickerRow);
}

// Both page buttons appear as soon as any row is out of view in either direction. Each one is
// enabled only toward a hidden side: up while the offset is above 0, down while some button's
// bottom passes y=124.
void TChapterBForm::updatePicker() {
    const QList<TCnBitBtn *> buttons = pickerButtons(SelectQuestionPanel);
    const int offset = pickerOffset();
    int bottom = 0;
    for (const TCnBitBtn *button : buttons)
        bottom = qMax(bottom, button->geometry().bottom() + 1);
    const bool above = offset > 0;
    const bool below = bottom > PickerViewHeight - 1;
    pickerUpBtn->setVisible(above || below);
    pickerDownBtn->setVisible(above || below);
    pickerUpBtn->setEnabled(above);
    pickerDownBtn->setEnabled(below);
    // Buttons made after the strip would stand in front of it.
    pickerFooter->raise();
    BitmapButton11->raise();
    pickerUpBtn->raise();
    pickerDownBtn->raise();
}

bool TChapterBForm::eventFilter(QObject *watched, QEvent *event) {
    // Releases on the viewport become Memo1MouseUp and still go on to the edit afterwards.
    if (watched == Memo1->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        Memo1MouseUp(mouse->button(), mouse->modifiers(), mouse->position().toPoint());
    } else if (watched == SelectQuestionPanel && event->type() == QEvent::Wheel) {
        // One row is scrolled per 120 units of wheel angle, which is one standard notch; a
        // positive delta scrolls up. For example, a delta of 240 gives 2 steps and subtracts 62
        // from the offset. Remainders below 120 are dropped, and the wheel event is consumed
        // either way.
        const int steps = static_cast<QWheelEvent *>(event)->angleDelta().y() / 120;
        if (steps != 0)
            scrollPicker(pickerOffset() - steps * PickerRow);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TChapterBForm::keyPressEvent(QKeyEvent *event) {
    // Keys that a control of the window typed into and let pass are not the window's own.
    if (QWidget *focus = focusWidget(); focus && focus != this) {
        QWidget::keyPressEvent(event);
        return;
    }
    // FormKeyDown compares the key code from virtualKey against VkF4, so the key has to go through
    // virtualKey first.
    int key = qv::ui::virtualKey(event);
    FormKeyDown(key, event->modifiers());
    // Only an Alt+F4 that FormKeyDown cleared is accepted here. Every other key goes on to
    // QWidget.
    if (key == 0 && event->key() == Qt::Key_F4)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void TChapterBForm::mouseReleaseEvent(QMouseEvent *event) {
    // This catches releases on the window's own area, outside any child that takes them.
    FormMouseUp(event->button(), event->modifiers(), event->position().toPoint());
    QWidget::mouseReleaseEvent(event);
}

void TChapterBForm::closeEvent(QCloseEvent *event) {
    // The desktop's close request is Alt+F4 here (the window has no close button): it is swallowed. The
    // program's own close() hides the window.
    if (!qv::ui::refuseDesktopClose(event))
        QWidget::closeEvent(event);
}
