#include "screens/loading.h"

#include "engine/Kelv.h"
#include "engine/ctlModel.h"
#include "platform/Error.h"
#include "platform/ui/Application.h"
#include "screens/Main.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QTimer>

TloadingForm *loadingForm = nullptr;
bool StartupWindowsCreated = false;

TloadingForm::TloadingForm(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("loadingForm"));
    setWindowTitle(qv::ui::Application::currentTitle());
    setWindowFlags(Qt::FramelessWindowHint);
    setFixedSize(505, 268);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 505, 280);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setAttribute(Qt::WA_TranslucentBackground);
    // The timer counts from the splash's creation, so the creation of the later windows is spent from it.
    Timer2 = new qv::os::ClockTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(3000);
    connect(Timer2, &qv::os::ClockTimer::timeout, this, &TloadingForm::Timer2Timer);
    Timer2->start();
}

void TloadingForm::FormCreate() {
    // The form paints no background of its own.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    const QString path = TKelv::ProgramFolder() + QStringLiteral("data/login.png");
    QImageReader reader(path, "png");
    const QImage picture = reader.read();
    if (picture.isNull())
        throw qv::Error(QStringLiteral("Unable to load the picture %1: %2").arg(path, reader.errorString()));
    Image1->setPixmap(QPixmap::fromImage(picture));
}

void TloadingForm::Timer2Timer() {
    // A tick that comes while the windows are still being made (an error report lets it through) waits.
    if (!MainForm || !Ctl || !StartupWindowsCreated) {
        // Waiting for the windows is no measure of time, so this look-again does not read the clock.
        Timer2->stop();
        QTimer::singleShot(50, this, &TloadingForm::Timer2Timer);
        return;
    }
    hide();
    MainForm->show();
    Timer2->stop();
    Ctl->StartupCheck();
}
