#include "screens/login.h"

#include "artwork/Artwork.h"
#include "artwork/Backdrop.h"
#include "engine/ctlModel.h"
#include "platform/ui/Application.h"
#include "platform/ui/ToolWindow.h"

#include <QCloseEvent>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>

TloginForm *loginForm = nullptr;

namespace {

TBitmapButton *pictureButton(QWidget *parent, const char *name, const char *picture) {
    auto *button = new TBitmapButton(parent);
    button->setObjectName(QLatin1String(name));
    const QPixmap strip{QString::fromLatin1(picture)};
    button->setBitmap(strip);
    button->resize(strip.width() / 4, strip.height());
    return button;
}

QLineEdit *entry(QWidget *parent, const char *name, const QString &text) {
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    QFont font = edit->font();
    font.setPixelSize(21);
    edit->setFont(font);
    // Wide enough for the 18 digits of an identity number, and still inside the picture's card.
    edit->resize(260, 30);
    return edit;
}

} // namespace

TloginForm::TloginForm(QWidget *parent) : QWidget(parent) {
    namespace art = qv::artwork::login;
    setObjectName(QStringLiteral("loginForm"));
    setWindowTitle(qv::ui::Application::currentTitle());
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);

    CnPanel1 = new TCnPanel(this);
    CnPanel1->setObjectName(QStringLiteral("CnPanel1"));
    CnPanel1->setTransparent(true);
    image1 = new TImage(CnPanel1);
    image1->setObjectName(QStringLiteral("image1"));
    image1->setAutoSize(true);
    image1->setPixmap(QPixmap(QLatin1String(art::image1)));
    Edit1 = entry(CnPanel1, "Edit1", QStringLiteral("01"));
    Edit2 = entry(CnPanel1, "Edit2", QStringLiteral("110101198001010011"));
    BitmapButton1 = pictureButton(CnPanel1, "BitmapButton1", art::BitmapButton1);
    BitmapButton2 = pictureButton(CnPanel1, "BitmapButton2", art::BitmapButton2);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->resize(1028, 16);

    Timer1 = new qv::os::ClockTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);

    connect(BitmapButton1, &TBitmapButton::clicked, this, &TloginForm::BitmapButton1Click);
    connect(BitmapButton2, &TBitmapButton::clicked, this, &TloginForm::BitmapButton2Click);
    connect(Timer1, &qv::os::ClockTimer::timeout, this, &TloginForm::Timer1Timer);
}

void TloginForm::FormCreate() {}

void TloginForm::BitmapButton1Click() {
    // A press that began on the login and ended after the exam replaced it is no click on the login.
    if (!isVisible())
        return;
    // A second press while the bar fills changes nothing: the timer keeps its rhythm.
    if (!Timer1->isActive())
        Timer1->start();
}

void TloginForm::BitmapButton2Click() {
    if (!isVisible())
        return;
    // A bar still filling would otherwise open the exam over the main window a moment later.
    Timer1->stop();
    ProgressBar1->setValue(ProgressBar1->minimum());
    Ctl->BackToMain();
}

void TloginForm::Timer1Timer() {
    ProgressBar1->setValue(qMin(ProgressBar1->value() + 10, ProgressBar1->maximum()));
    if (ProgressBar1->value() != ProgressBar1->maximum())
        return;
    // Off before the exam opens: an exam that cannot open raises, and a running timer would raise again
    // at every tick.
    Timer1->stop();
    Ctl->EnterExam(2);
}

void TloginForm::paintEvent(QPaintEvent *) {
    QPainter p(this);
    qv::artwork::paintLoginBackdrop(p, rect(), ProgressBar1->geometry());
}

void TloginForm::resizeEvent(QResizeEvent *event) {
    CnPanel1->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void TloginForm::closeEvent(QCloseEvent *event) {
    // Borderless: only the desktop's close command comes unasked, and it would leave no window to act on.
    if (!qv::ui::refuseDesktopClose(event))
        QWidget::closeEvent(event);
}
