/*
 * Builds the modal settings dialog on a background picture that also serves as its drag handle.
 * The two choice boxes write the picked row's index to profile.ini as soon as the candidate picks
 * it; the two clear buttons ask for confirmation first and clear only on ModalResultOk; the update
 * button hands the online check to Ctl; the save and corner buttons both close. Each way out shown
 * here ends in reject, with result 2.
 */
#include "screens/setting.h"

#include "artwork/Artwork.h"
#include "engine/ctlModel.h"
#include "platform/ui/Application.h"
#include "platform/ui/ToolWindow.h"
#include "platform/ui/WindowDrag.h"
#include "screens/reRemWarn.h"
#include "screens/viewModel.h"

#include <QPixmap>
#include <exception>

TsettingForm *settingForm = nullptr;

namespace {

// Not editable and focused only by a click, so Tab does not land on it; it starts on row 0.
QComboBox *choiceBox(QWidget *parent, const char *name, const QStringList &items, const QRect &bounds) {
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(false);
    box->addItems(items);
    box->setCurrentIndex(0);
    box->setFocusPolicy(Qt::ClickFocus);
    box->setGeometry(bounds);
    return box;
}

// Auto-size is off so the label keeps its given width whatever version text it gets.
TLabel *versionLabel(QWidget *parent, const char *name, const QRect &bounds) {
    auto *label = new TLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAutoSize(false);
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Sans Serif")});
    font.setPixelSize(13);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setGeometry(bounds);
    return label;
}

// A write that fails gets the standard error report here, inside the handler, so that the combo box's own
// code is never left half-way by an exception; the dialog stays open.
void writeChoice(const QString &key, int index) {
    try {
        // The row index is stored as text in the operate section: picking 自动 in eOpeKindCBox
        // writes errorOpeKind=1, picking 手动 writes 0.
        Ctl->WriteIni(QStringLiteral("profile.ini"), QStringLiteral("operate"), key, QString::number(index));
    } catch (const std::exception &e) {
        qv::ui::Application::reportError(e);
    }
}

} // namespace

TsettingForm::TsettingForm(QWidget *parent) : QDialog(parent) {
    namespace art = qv::artwork::setting;
    setObjectName(QStringLiteral("settingForm"));
    setWindowTitle(QStringLiteral("软件设置"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);

    // Made first, so the buttons and boxes made after it lie above the picture.
    Image1 = new TImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->move(0, 0);
    Image1->setAutoSize(true);
    Image1->setPixmap(QPixmap(QLatin1String(art::Image1)));

    BitmapButton6 = qv::ui::pictureButton(this, "BitmapButton6", art::BitmapButton6, {437, 1, 23, 24});
    eOpeKindCBox =
        choiceBox(this, "eOpeKindCBox", {QStringLiteral("手动"), QStringLiteral("自动")}, {343, 99, 75, 21});
    // Both clear buttons use the same artwork; only their geometry and slot tell them apart.
    clearBitBtn1 = qv::ui::pictureButton(this, "clearBitBtn1", art::clearBitBtn, {341, 135, 77, 23});
    clearBitBtn2 = qv::ui::pictureButton(this, "clearBitBtn2", art::clearBitBtn, {341, 209, 77, 23});
    eDisKindCBox = choiceBox(this, "eDisKindCBox", {QStringLiteral("全屏"), QStringLiteral("不全屏")},
                             {343, 288, 75, 21});
    nowVerLabel = versionLabel(this, "nowVerLabel", {145, 369, 192, 17});
    updateBitBtn = qv::ui::pictureButton(this, "updateBitBtn", art::updateBitBtn, {341, 373, 77, 23});
    onLineVerLabel = versionLabel(this, "onLineVerLabel", {145, 397, 192, 20});
    saveBitBtn = qv::ui::pictureButton(this, "saveBitBtn", art::saveBitBtn, {168, 454, 127, 43});

    connect(Image1, &TImage::mouseDown, this, &TsettingForm::Image1MouseDown);
    // activated: a pick by the candidate; filling the boxes when the dialog opens is no selection.
    connect(eOpeKindCBox, &QComboBox::activated, this, &TsettingForm::eOpeKindCBoxSelect);
    connect(eDisKindCBox, &QComboBox::activated, this, &TsettingForm::eDisKindCBoxSelect);
    connect(clearBitBtn1, &TBitmapButton::clicked, this, &TsettingForm::clearBitBtn1Click);
    connect(clearBitBtn2, &TBitmapButton::clicked, this, &TsettingForm::clearBitBtn2Click);
    connect(updateBitBtn, &TBitmapButton::clicked, this, &TsettingForm::updateBitBtnClick);
    connect(saveBitBtn, &TBitmapButton::clicked, this, &TsettingForm::saveBitBtnClick);
    connect(BitmapButton6, &TBitmapButton::clicked, this, &TsettingForm::BitmapButton6Click);
}

// The dialog takes the background picture's size, which needs the picture set in the constructor;
// the labels get 192 pixels of width back at their own heights of 17 and 20.
void TsettingForm::FormCreate() {
    resize(Image1->width(), Image1->height());
    nowVerLabel->resize(192, nowVerLabel->height());
    onLineVerLabel->resize(192, onLineVerLabel->height());
}

void TsettingForm::Image1MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    qv::ui::startWindowDrag(this);
}

void TsettingForm::eOpeKindCBoxSelect() {
    writeChoice(QStringLiteral("errorOpeKind"), eOpeKindCBox->currentIndex());
}

void TsettingForm::eDisKindCBoxSelect() {
    writeChoice(QStringLiteral("examViewKind"), eDisKindCBox->currentIndex());
}

void TsettingForm::clearBitBtn1Click() {
    // A No (7) or Cancel (2) from the confirmation leaves the wrong-question set as it is.
    if (Tview::ConfirmClear(0) == ModalResultOk)
        Ctl->ClearWrongSet();
}

void TsettingForm::clearBitBtn2Click() {
    if (Tview::ConfirmClear(1) == ModalResultOk)
        Ctl->ClearCollection();
}

void TsettingForm::updateBitBtnClick() {
    Ctl->CheckOnlineVersion();
}

// The choices were written when picked, so saving is only a close; QDialog turns the close into
// reject.
void TsettingForm::saveBitBtnClick() {
    close();
}

void TsettingForm::BitmapButton6Click() {
    close();
}

// Reached by Escape and by both closing buttons alike, so the dialog's result does not tell save
// from cancel.
void TsettingForm::reject() {
    done(ModalResultCancel);
}
