/*
 * Runs the standalone updater: sets the title, creates the global database and update forms,
 * centres the update window and runs the event loop, returning its exit code, or 1 if setup
 * throws.
 */
#include "update/UpdaterBody.h"

#include "engine/InstallationSettings.h"
#include "engine/dbModel.h"
#include "platform/ui/Application.h"
#include "update/Service.h"
#include "update/update.h"

#include <QGuiApplication>
#include <QScreen>

#include <exception>

int RunUpdater(qv::ui::Application &app) {
    app.setQuitOnLastWindowClosed(false);
    RegisterService1Soap();
    try {
        app.setTitle(InstallationSettings::read().appTitle);
        dbForm = new TdbForm(&app);
        dbForm->FormCreate();
        updateForm = new TupdateForm;
        updateForm->FormCreate();
    } catch (const std::exception &e) {
        qv::ui::Application::reportError(e);
        return 1;
    }
    // With quit-on-last-window off, closing the window ends the program only while no update is
    // running; a running update ends the program itself.
    QObject::connect(updateForm, &TupdateForm::closed, &app, [&app] {
        if (!updateForm->Running())
            app.terminate();
    });
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        updateForm->move(screen->availableGeometry().center() - updateForm->rect().center());
    updateForm->show();
    const int code = qv::ui::Application::exec();
    delete updateForm;
    updateForm = nullptr;
    return code;
}
