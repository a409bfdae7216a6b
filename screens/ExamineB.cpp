/*
 * Builds the floating exam window and drives it. Its tool buttons call the controller Ctl and
 * close the two overlay panels, the picker and infoPanel. Only one overlay is open at a time, and
 * each opens at y=24 over the question text. Each Timer1 tick advances ExamElapsed and the
 * progress bar and rewrites the countdown label. When ExamElapsed reaches ExamSeconds, the timer
 * stops, a message box appears and the exam is handed in. An event filter on every child catches
 * key presses, so Alt+F4 is swallowed wherever the focus is.
 */
#include "screens/ExamineB.h"

#include "artwork/Artwork.h"
#include "engine/ctlModel.h"
#include "platform/os/InputMethods.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ToolWindow.h"
#include "screens/Chapter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QShowEvent>
#include <QWindow>

TExamineBForm *ExamineBForm = nullptr;
// The label's starting text, 50 minutes, matches 3000 / 60. If this value changes, the label stays
// wrong until the first tick rewrites it.
int ExamSeconds = 3000;
int ExamElapsed = 0;
bool ImeMenuBuilt = false;

namespace {

// Loads the picture from the given file path. A file that cannot be read gives a null pixmap, so
// the image shows nothing.
TImage *picture(QWidget *parent, const char *name, const char *file, const QRect &bounds) {
    auto *image = new TImage(parent);
    image->setObjectName(QLatin1String(name));
    image->setPixmap(QPixmap(QLatin1String(file)));
    image->setGeometry(bounds);
    return image;
}

QFont songTi() {
    QFont font;
    // The family list falls back in order, so the Latin family name is used when the Chinese one
    // is not matched. The size is a fixed 13 pixels.
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun")});
    font.setPixelSize(13);
    return font;
}

// A menu caption shows "&" as it stands instead of taking it for an access key.
QString menuCaption(const QString &text) {
    QString caption = text;
    // For example, "A&B" becomes "A&&B", which the menu shows as A&B.
    return caption.replace(QLatin1Char('&'), QLatin1String("&&"));
}

QString timeUpText() {
    return QStringLiteral("\"交卷\"表示您已经完成本次考试，\r\n"
                          "交卷完成后，您将不能重新登录进入本场考试。\r\n"
                          "按\"确定\"同意交卷");
}

} // namespace

TExamineBForm::TExamineBForm(QWidget *parent) : QWidget(parent) {
    namespace art = qv::artwork::ExamineB;
    setObjectName(QStringLiteral("ExamineBForm"));
    setWindowTitle(qv::ui::Application::currentTitle());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // resize, unlike the practice window's setFixedSize, sets only a starting size.
    resize(333, 209);

    prevBtn = qv::ui::pictureButton(this, "prevBtn", art::prevBtn, {2, 0, 53, 23});
    nextBtn = qv::ui::pictureButton(this, "nextBtn", art::nextBtn, {66, 0, 53, 23});
    redoBtn = qv::ui::pictureButton(this, "redoBtn", art::redoBtn, {131, 0, 60, 23});
    markBtn = qv::ui::pictureButton(this, "markBtn", art::markBtn, {203, 0, 60, 23});
    choBtn = qv::ui::pictureButton(this, "choBtn", art::choBtn, {277, 0, 47, 23});

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setFont(songTi());
    // The text ends at y=136, above the lower button row at 144.
    Memo1->setGeometry(0, 24, 329, 112);

    CnPanel1 = new TCnPanel(this);
    CnPanel1->setObjectName(QStringLiteral("CnPanel1"));
    CnPanel1->setColor(Qt::white);
    // This panel is placed at x=345, outside the 333-wide window, so it is out of view as built.
    CnPanel1->setGeometry(345, 48, 334, 115);
    Image2 = new TImage(CnPanel1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->move(0, 0);
    Image2->setAutoSize(true);

    endBtn = qv::ui::pictureButton(this, "endBtn", art::endBtn, {2, 144, 60, 23});
    infBtn = qv::ui::pictureButton(this, "infBtn", art::infBtn, {131, 144, 75, 23});
    showBtn = qv::ui::pictureButton(this, "showBtn", art::showBtn, {260, 144, 64, 23});

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(0, 176, 329, 33);

    Image4 = picture(this, "Image4", art::Image4, {6, 186, 25, 17});

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    // The bar's range is read from ExamSeconds once, here. A later change to ExamSeconds does not
    // rescale the bar.
    ProgressBar1->setRange(0, ExamSeconds);
    ProgressBar1->setValue(0);
    ProgressBar1->setGeometry(87, 182, 100, 23);

    // Laid out after the bar so that the countdown text stands over its left end.
    Label1 = new QLabel(QStringLiteral("50分钟"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The translucent background lets the progress bar show through under the text.
    Label1->setAttribute(Qt::WA_TranslucentBackground);
    Label1->setFont(songTi());
    Label1->setGeometry(36, 187, 100, 13);

    Image3 = picture(this, "Image3", art::Image3, {196, 186, 57, 17});

    immBtn = new QPushButton(QStringLiteral("CH"), this);
    immBtn->setObjectName(QStringLiteral("immBtn"));
    immBtn->setFlat(true);
    // The button takes no focus, so clicking it leaves the keyboard focus on whatever control had
    // it.
    immBtn->setFocusPolicy(Qt::NoFocus);
    immBtn->setStyleSheet(QStringLiteral("QPushButton { color: white; background-color: palette(highlight); "
                                         "border: none; }"));
    immBtn->setGeometry(295, 181, 28, 24);

    infoPanel = new TCnPanel(this);
    infoPanel->setObjectName(QStringLiteral("infoPanel"));
    infoPanel->setColor(palette().color(QPalette::Window));
    // Like the picker below, this panel is built outside the window's area. infBtnMouseUp and
    // choBtnMouseUp move their panel to (0,24) before showing it.
    infoPanel->setGeometry(348, 243, 331, 155);
    Image1 = picture(infoPanel, "Image1", art::infoImage1, {3, 6, 265, 127});
    BitmapButton10 =
        qv::ui::pictureButton(infoPanel, "BitmapButton10", art::BitmapButton10, {127, 128, 64, 25});
    infoPanel->hide();

    SelectQuestionPanel = new TCnPanel(this);
    SelectQuestionPanel->setObjectName(QStringLiteral("SelectQuestionPanel"));
    SelectQuestionPanel->setColor(palette().color(QPalette::Window));
    SelectQuestionPanel->setGeometry(12, 242, 331, 157);
    BitmapButton11 =
        qv::ui::pictureButton(SelectQuestionPanel, "BitmapButton11", art::BitmapButton11, {127, 129, 64, 24});
    SelectQuestionPanel->hide();

    Timer1 = new qv::os::ClockTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    ImesPopMenu = new QMenu(this);
    ImesPopMenu->setObjectName(QStringLiteral("ImesPopMenu"));
    // The "CH" entry is always the first item in the menu. Its data is what makes en1Click also
    // toggle the input mode.
    en1 = ImesPopMenu->addAction(QStringLiteral("CH"));
    en1->setObjectName(QStringLiteral("en1"));
    en1->setData(QStringLiteral("CH"));

    connect(prevBtn, &TBitmapButton::mouseUp, this, &TExamineBForm::prevBtnMouseUp);
    connect(nextBtn, &TBitmapButton::mouseUp, this, &TExamineBForm::nextBtnMouseUp);
    connect(redoBtn, &TBitmapButton::mouseUp, this, &TExamineBForm::redoBtnMouseUp);
    connect(markBtn, &TBitmapButton::mouseUp, this, &TExamineBForm::markBtnMouseUp);
    connect(choBtn, &TBitmapButton::mouseUp, this, &TExamineBForm::choBtnMouseUp);
    connect(endBtn, &TBitmapButton::mouseUp, this, &TExamineBForm::endBtnMouseUp);
    connect(infBtn, &TBitmapButton::mouseUp, this, &TExamineBForm::infBtnMouseUp);
    connect(showBtn, &TBitmapButton::mouseUp, this, &TExamineBForm::showBtnMouseUp);
    connect(BitmapButton11, &TBitmapButton::mouseUp, this, &TExamineBForm::BitmapButton11MouseUp);
    connect(BitmapButton10, &TBitmapButton::clicked, this, &TExamineBForm::BitmapButton10Click);
    connect(SelectQuestionPanel, &TCnPanel::mouseUp, this, &TExamineBForm::SelectQuestionPanelMouseUp);
    connect(infoPanel, &TCnPanel::mouseUp, this, &TExamineBForm::infoPanelMouseUp);
    connect(immBtn, &QPushButton::clicked, this, &TExamineBForm::immBtnClick);
    // Every menu item, not just en1, reaches en1Click through triggered, with the item's data
    // carrying its description.
    connect(ImesPopMenu, &QMenu::triggered, this, &TExamineBForm::en1Click);
    connect(Timer1, &qv::os::ClockTimer::timeout, this, &TExamineBForm::Timer1Timer);

    Memo1->viewport()->installEventFilter(this);
    Image2->installEventFilter(this);
    // The window sees the key presses before its controls do.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
}

void TExamineBForm::FormCreate() {
    KeepFront();
}

// Runs on every show the program requests, but appends the installed input methods only the first
// time, so repeated shows add no duplicates. The flag is a global, so the once-only rule applies
// across every instance of this form.
void TExamineBForm::FormShow() {
    if (!ImeMenuBuilt) {
        for (const QString &description : qv::os::InputMethods::installed()) {
            // The caption escapes "&", while the data keeps the raw description that
            // ActivateImeByName needs.
            QAction *item = ImesPopMenu->addAction(menuCaption(description));
            item->setData(description);
        }
    }
    ImeMenuBuilt = true;
}

void TExamineBForm::KeepFront() {
    qv::ui::keepFront(this);
}

void TExamineBForm::hidePanels() {
    SelectQuestionPanel->hide();
    infoPanel->hide();
}

void TExamineBForm::FormKeyDown(int &key, Qt::KeyboardModifiers shift) {
    if (key == qv::ui::VkF4 && shift.testFlag(Qt::AltModifier))
        key = 0;
}

void TExamineBForm::FormMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    KeepFront();
}

void TExamineBForm::SelectQuestionPanelMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    KeepFront();
}

void TExamineBForm::Memo1MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    KeepFront();
}

void TExamineBForm::infoPanelMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    KeepFront();
}

void TExamineBForm::Image2MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    KeepFront();
}

// The controller acts first here; showBtnMouseUp acts last.
void TExamineBForm::prevBtnMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    Ctl->PrevQuestion();
    KeepFront();
    hidePanels();
}

void TExamineBForm::nextBtnMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    Ctl->NextQuestion();
    KeepFront();
    hidePanels();
}

void TExamineBForm::redoBtnMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    Ctl->Redo();
    KeepFront();
    hidePanels();
}

void TExamineBForm::markBtnMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    Ctl->FlagQuestion();
    KeepFront();
    hidePanels();
}

void TExamineBForm::showBtnMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    KeepFront();
    hidePanels();
    Ctl->ShowAnswer(ChapterForm->ShockwaveFlash1);
}

// The handlers for endBtn, infBtn and the two close buttons do not call KeepFront.
void TExamineBForm::endBtnMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    infoPanel->hide();
    SelectQuestionPanel->hide();
    Ctl->HandIn();
}

void TExamineBForm::choBtnMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    KeepFront();
    // Opening the picker closes the info panel, so only one overlay shows at a time. This picker
    // has no scrolling.
    SelectQuestionPanel->move(0, 24);
    SelectQuestionPanel->show();
    SelectQuestionPanel->raise();
    infoPanel->hide();
}

void TExamineBForm::infBtnMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    infoPanel->move(0, 24);
    infoPanel->show();
    infoPanel->raise();
    SelectQuestionPanel->hide();
}

void TExamineBForm::BitmapButton11MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    SelectQuestionPanel->hide();
}

void TExamineBForm::BitmapButton10Click() {
    infoPanel->hide();
}

void TExamineBForm::immBtnClick() {
    const QPoint below = mapToGlobal(QPoint(immBtn->x(), immBtn->y() + immBtn->height()));
    // The menu is centred on the button's bottom-left corner in screen coordinates. For example,
    // with the window at screen x=100, the corner is at x=395, and a menu 120 wide is placed at
    // x=335.
    ImesPopMenu->popup(QPoint(below.x() - ImesPopMenu->sizeHint().width() / 2, below.y()));
}

void TExamineBForm::en1Click(QAction *item) {
    // The chosen method is activated first; for the "CH" entry the active method's mode is then
    // toggled as well.
    const QString name = item->data().toString();
    ActivateImeByName(name);
    if (name == QLatin1String("CH"))
        ToggleImeMode();
}

void TExamineBForm::ActivateImeByName(const QString &name) {
    // Nothing happens for an empty name or when no input method is installed.
    if (name.isEmpty() || qv::os::InputMethods::installed().isEmpty())
        return;
    qv::os::InputMethods::activate(name);
}

void TExamineBForm::ToggleImeMode() {
    // Nothing toggles while no method is active, that is, while active() is empty.
    if (!qv::os::InputMethods::active().isEmpty())
        qv::os::InputMethods::toggleMode();
}

void TExamineBForm::Timer1Timer() {
    ++ExamElapsed;
    // The bar is capped at its maximum, so extra ticks cannot push it past the end.
    ProgressBar1->setValue(qMin(ProgressBar1->value() + 1, ProgressBar1->maximum()));
    // Only the exact tick where ExamElapsed equals ExamSeconds ends the exam.
    if (ExamElapsed == ExamSeconds) {
        // Stopped before the box, so that it cannot tick again while the box is open.
        Timer1->stop();
        Label1->setText(QStringLiteral("0 秒"));
        qv::ui::messageBox(QStringLiteral("考试时间到。"), timeUpText(), qv::ui::Icon::Question,
                           qv::ui::Buttons::Ok);
        Ctl->HandIn();
        return;
    }
    const int remaining = ExamSeconds - ExamElapsed;
    // From 1 to 59 seconds left, the label shows seconds. Above 60 it shows whole minutes plus
    // one: 2999 gives 49+1 = 50, and 61 gives 1+1 = 2. At exactly 60 the label is not rewritten
    // and keeps "2分钟".
    if (remaining > 0 && remaining < 60)
        Label1->setText(QStringLiteral("%1 秒").arg(remaining));
    else if (remaining > 60)
        Label1->setText(QStringLiteral("%1分钟").arg(remaining / 60 + 1));
}

bool TExamineBForm::eventFilter(QObject *watched, QEvent *event) {
    // Key presses from every child arrive here, so Alt+F4 is swallowed whichever control has
    // focus. Other keys and all mouse releases continue on to their target.
    if (event->type() == QEvent::KeyPress) {
        int key = qv::ui::virtualKey(static_cast<QKeyEvent *>(event));
        FormKeyDown(key, static_cast<QKeyEvent *>(event)->modifiers());
        if (key == 0 && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F4)
            return true;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Releases on the Memo1 viewport and on Image2 are turned into those widgets' handlers.
        if (watched == Memo1->viewport())
            Memo1MouseUp(mouse->button(), mouse->modifiers(), mouse->position().toPoint());
        else if (watched == Image2)
            Image2MouseUp(mouse->button(), mouse->modifiers(), mouse->position().toPoint());
    }
    return QWidget::eventFilter(watched, event);
}

void TExamineBForm::keyPressEvent(QKeyEvent *event) {
    // This handles keys that reach the window itself, which happens when no child took them first.
    int key = qv::ui::virtualKey(event);
    FormKeyDown(key, event->modifiers());
    if (key == 0 && event->key() == Qt::Key_F4)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void TExamineBForm::mouseReleaseEvent(QMouseEvent *event) {
    FormMouseUp(event->button(), event->modifiers(), event->position().toPoint());
    QWidget::mouseReleaseEvent(event);
}

void TExamineBForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system. Only shows the program requests run FormShow.
    if (!event->spontaneous())
        FormShow();
}

void TExamineBForm::closeEvent(QCloseEvent *event) {
    // The desktop's close request (Alt+F4, or its own close command: the window offers no close box) would
    // leave the exam without its tools; the program's own close() hides the window.
    if (!qv::ui::refuseDesktopClose(event))
        QWidget::closeEvent(event);
}
