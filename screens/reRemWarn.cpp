/*
 * Builds the clear-confirmation dialog from two pictures laid at the origin and two picture
 * buttons, each button ending the modal run with its own result code; the window takes Image1's
 * size once FormCreate runs.
 */
#include "screens/reRemWarn.h"

#include "artwork/Artwork.h"
#include "platform/ui/WindowDrag.h"

#include <QPixmap>

TreRemWarnForm *reRemWarnForm = nullptr;

namespace {

TImage *picture(QWidget *parent, const char *name, const char *file) {
    auto *image = new TImage(parent);
    image->setObjectName(QLatin1String(name));
    image->setAutoSize(true);
    image->setPixmap(QPixmap(QLatin1String(file)));
    image->move(0, 0);
    return image;
}

TBitmapButton *pictureButton(QWidget *parent, const char *name, const char *file, const QRect &bounds) {
    auto *button = new TBitmapButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setBitmap(QPixmap(QLatin1String(file)));
    button->setGeometry(bounds);
    return button;
}

} // namespace

TreRemWarnForm::TreRemWarnForm(QWidget *parent) : QDialog(parent) {
    namespace art = qv::artwork::reRemWarn;
    setObjectName(QStringLiteral("reRemWarnForm"));
    setWindowTitle(QStringLiteral("是否清除错题"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);

    // Image1 is made after Image2, so where both lie at (0, 0) it stacks above it, and the
    // buttons, made later still, stack above both.
    Image2 = picture(this, "Image2", art::Image2);
    Image1 = picture(this, "Image1", art::Image1);
    BitmapButton2 = pictureButton(this, "BitmapButton2", art::BitmapButton2, {81, 114, 80, 26});
    BitmapButton3 = pictureButton(this, "BitmapButton3", art::BitmapButton3, {196, 114, 80, 26});

    // Only the wrong-question picture starts a drag: the collection question cannot be moved.
    connect(Image1, &TImage::mouseDown, this, &TreRemWarnForm::Image1MouseDown);
    connect(BitmapButton2, &TBitmapButton::clicked, this, &TreRemWarnForm::BitmapButton2Click);
    connect(BitmapButton3, &TBitmapButton::clicked, this, &TreRemWarnForm::BitmapButton3Click);
}

// Needs Image1's picture, set in the constructor, to be in place already.
void TreRemWarnForm::FormCreate() {
    resize(Image1->width(), Image1->height());
}

void TreRemWarnForm::Image1MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &) {
    qv::ui::startWindowDrag(this);
}

// Ends the dialog with 1, the only result on which the settings dialog's clear buttons act.
void TreRemWarnForm::BitmapButton2Click() {
    done(ModalResultOk);
}

// Ends with 7; for the settings dialog's clear check this clears nothing, the same as 2.
void TreRemWarnForm::BitmapButton3Click() {
    done(ModalResultNo);
}

void TreRemWarnForm::reject() {
    done(ModalResultCancel);
}
