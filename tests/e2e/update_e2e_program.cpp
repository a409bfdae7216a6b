// Not a test: the program body with the candidate's hand of update_e2e_test on it, started again through
// `start` after the update. It opens the settings dialog from the main menu, reads the versions shown, asks
// "马上升级" once more, and writes what it saw to the report "program".
#include "engine/InstallationSettings.h"
#include "engine/ctlModel.h"
#include "platform/flash/RuffleRuntime.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/testing/UiTesting.h"
#include "screens/AppMain.h"
#include "screens/Main.h"
#include "screens/setting.h"
#include "tests/e2e/E2eSupport.h"
#include "tests/e2e/UpdateE2eReport.h"

#include <QCoreApplication>
#include <QTest>

int main(int argc, char **argv) {
    qv::flash::registerUrlScheme();
    qv::flash::setWithheldFiles({InstallationSettings::fileName()});
    qv::ui::Application app(argc, argv);
    qv::flash::setRuffleFolder(QStringLiteral(QUORVANE_BINARY_DIR "/bin/ruffle/"));
    qv::ui::Screen::setSize(QSize(1280, 1024));

    bool menuRan = false;
    QString nowVersion;
    QString onlineVersion;
    e2e::Script script;
    script.add("the main menu", [&] {
        menuRan = MainForm && MainForm->isVisible() && Ctl && Ctl->FTid != 0 && e2e::menuRunning();
        return menuRan;
    });
    script.add("the settings dialog's update", e2e::settingsDialog([&] {
                   nowVersion = settingForm->nowVerLabel->text();
                   onlineVersion = settingForm->onLineVerLabel->text();
                   qv::ui::testing::answerNextBox(qv::ui::Ok);
                   QTest::mouseClick(settingForm->updateBitBtn, Qt::LeftButton); // 马上升级
                   QTest::mouseClick(settingForm->saveBitBtn, Qt::LeftButton);
                   return true;
               }));

    const int code = script.run(90000);
    e2e::writeReport(
        QStringLiteral("program"),
        QJsonObject{{QStringLiteral("program"), QCoreApplication::applicationFilePath()},
                    {QStringLiteral("arguments"), QJsonArray::fromStringList(app.arguments().mid(1))},
                    {QStringLiteral("menuRan"), menuRan},
                    {QStringLiteral("nowVersion"), nowVersion},
                    {QStringLiteral("onlineVersion"), onlineVersion},
                    {QStringLiteral("boxes"), e2e::shownBoxesJson()},
                    {QStringLiteral("exitCode"), code}});
    return code;
}
