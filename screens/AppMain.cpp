#include "screens/AppMain.h"

#include "engine/InstallationSettings.h"
#include "engine/dbModel.h"
#include "platform/Error.h"
#include "platform/flash/FlashErrors.h"
#include "platform/flash/FlashProbe.h"
#include "platform/flash/RuffleRuntime.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Shell.h"
#include "screens/Chapter.h"
#include "screens/ChapterB.h"
#include "screens/ExamineB.h"
#include "screens/Main.h"
#include "screens/loading.h"
#include "screens/login.h"
#include "screens/reRemWarn.h"
#include "screens/scoreCount.h"
#include "screens/setting.h"
#include "update/Service.h"
#include "update/share.h"
#include "update/update.h"

#include <exception>

namespace {

// A creation handler's error is reported and the start-up goes on with the next window.
template <typename Form> void runFormCreate(Form *form) {
    try {
        form->FormCreate();
    } catch (const std::exception &e) {
        qv::ui::Application::reportError(e);
    }
}

QStringList &creationOrder() {
    static QStringList order;
    return order;
}

template <typename Form> Form *createForm(Form *&instance) {
    instance = new Form;
    creationOrder().append(instance->objectName());
    runFormCreate(instance);
    return instance;
}

template <typename Form> void destroyForm(Form *&instance) {
    delete instance;
    instance = nullptr;
}

} // namespace

QStringList StartupCreationOrder() {
    return creationOrder();
}

void CreateStartupWindows() {
    creationOrder().clear();
    createForm(loadingForm);
    createForm(shareForm);
    createForm(dbForm);
    createForm(MainForm);
    createForm(ChapterForm);
    createForm(loginForm);
    createForm(ExamineBForm);
    createForm(updateForm);
    createForm(scoreCountForm);
    createForm(ChapterBForm);
    createForm(reRemWarnForm);
    createForm(settingForm);
    StartupWindowsCreated = true;
}

void DestroyStartupWindows() {
    StartupWindowsCreated = false;
    // The reverse of the creation order.
    destroyForm(settingForm);
    destroyForm(reRemWarnForm);
    destroyForm(ChapterBForm);
    destroyForm(scoreCountForm);
    destroyForm(updateForm);
    destroyForm(ExamineBForm);
    destroyForm(loginForm);
    destroyForm(ChapterForm);
    destroyForm(MainForm);
    destroyForm(dbForm);
    destroyForm(shareForm);
    destroyForm(loadingForm);
}

int AppMain(int argc, char **argv) {
    qv::flash::registerUrlScheme();
    // The installation's secrets are no movie's business.
    qv::flash::setWithheldFiles({InstallationSettings::fileName()});
    qv::ui::Application app(argc, argv);
    return RunProgram(app);
}

int RunProgram(qv::ui::Application &app) {
    // The hidden splash is the main window; closing any other window only hides it.
    app.setQuitOnLastWindowClosed(false);
    try {
        qv::flash::FlashProbe();
        app.setTitle(InstallationSettings::read().appTitle);
        RegisterService1Soap();
        CreateStartupWindows();
        // The loop starts by showing the application's main window: the splash.
        if (!app.isTerminated()) {
            loadingForm->show();
            qv::ui::Application::exec();
        }
    } catch (const qv::flash::EngineMissingError &) {
        qv::ui::messageBox(QStringLiteral("错误提示"),
                           QStringLiteral("系统缺少软件运行所需的Flash Player组件，请下载安装相应组件"),
                           qv::ui::Icon::Error, qv::ui::Buttons::Ok);
        QString downloadPage;
        try {
            downloadPage = InstallationSettings::read().flashDownloadPage;
        } catch (const qv::Error &) {
            // Without the installation's settings there is no page to open.
        }
        if (!downloadPage.isEmpty())
            qv::ui::openDocument(downloadPage);
        app.terminate();
    } catch (const qv::Error &error) {
        // Any other fault at start-up, such as broken installation settings, is no missing engine.
        qv::ui::Application::reportError(error);
        app.terminate();
    }
    DestroyStartupWindows();
    return 0;
}
