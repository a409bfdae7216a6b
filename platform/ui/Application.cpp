#include "platform/ui/Application.h"

#include "platform/Error.h"
#include "platform/os/ScreenSize.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Screen.h"

#include <QMetaObject>

namespace qv::ui {

namespace {
// Qt WebEngine wants the shared context before the application object exists.
int &prepareArguments(int &argc) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return argc;
}
} // namespace

Application::Application(int &argc, char **argv) : QApplication(prepareArguments(argc), argv) {
    qv::os::setScreenSizeSource([] { return Screen::size(); });
}

Application::~Application() {
    qv::os::setScreenSizeSource({});
}

Application *Application::instance() {
    return qobject_cast<Application *>(QCoreApplication::instance());
}

void Application::setTitle(const QString &title) {
    m_title = title;
}

QString Application::currentTitle() {
    const Application *app = instance();
    return app ? app->title() : QString();
}

void Application::terminate() {
    m_terminated = true;
    // Queued, so the loop (or the one about to start) ends only after the current handler has returned.
    QMetaObject::invokeMethod(
        this, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

bool Application::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        reportError(error);
    }
    return true;
}

void Application::reportError(const std::exception &error) {
    const auto *own = dynamic_cast<const qv::Error *>(&error);
    const QString text = own ? own->message() : QString::fromUtf8(error.what());
    messageBox(QString(), text, Icon::Error, Buttons::Ok);
}

} // namespace qv::ui
