/*
 * Defines the launcher, a small window whose creation starts quorvane.exe from the launcher's own
 * folder and then asks the application to terminate. LauncherMain builds the application, creates
 * the window, calls FormCreate before show and the event loop, and on return deletes the window
 * and clears Form1.
 */
#include "launcher/Unit1.h"

#include "platform/os/Processes.h"
#include "platform/os/ProgramFolder.h"
#include "platform/ui/Application.h"

#include <QFont>

TForm1 *Form1 = nullptr;

TForm1::TForm1(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("启动程序"));
    setGeometry(755, 301, 123, 79);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
}

void TForm1::FormCreate() {
    // Found beside the launcher first, whatever the current folder; a missing program is not reported.
    qv::os::startProgram(QStringLiteral("quorvane.exe"), qv::os::programFolder());
    // Without an application instance there is nothing to end.
    if (qv::ui::Application *app = qv::ui::Application::instance())
        app->terminate();
}

int LauncherMain(int argc, char **argv) {
    qv::ui::Application app(argc, argv);
    app.setTitle(QStringLiteral("Quorvane启动程序"));
    Form1 = new TForm1;
    Form1->FormCreate();
    Form1->show();
    qv::ui::Application::exec();
    delete Form1;
    Form1 = nullptr;
    return 0;
}
