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

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

int main(int argc, char **argv) {
    qv::flash::registerUrlScheme();
    qv::flash::setWithheldFiles({InstallationSettings::fileName()});
    qv::ui::Application app(argc, argv);
    qv::flash::setRuffleFolder(QStringLiteral(QUORVANE_BINARY_DIR "/bin/ruffle/"));
    qv::ui::Screen::setSize(QSize(1280, 1024));

    enum class Step { Menu, Dialog, Done } step = Step::Menu;
    bool menuRan = false;
    QString nowVersion;
    QString onlineVersion;
    QElapsedTimer clock;
    int clicks = 0;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        driver.stop();
        if (step == Step::Menu && MainForm && MainForm->isVisible() && Ctl && Ctl->FTid != 0 &&
            e2e::menuRunning()) {
            menuRan = true;
            e2e::click(MainForm->ShockwaveFlash1, QPoint(620, 642)); // 设置/升级
            clock.start();
            step = Step::Dialog;
        } else if (step == Step::Dialog && settingForm->isVisible() &&
                   QApplication::activeModalWidget() == settingForm) {
            nowVersion = settingForm->nowVerLabel->text();
            onlineVersion = settingForm->onLineVerLabel->text();
            qv::ui::testing::answerNextBox(qv::ui::Ok);
            QTest::mouseClick(settingForm->updateBitBtn, Qt::LeftButton); // 马上升级
            QTest::mouseClick(settingForm->saveBitBtn, Qt::LeftButton);
            step = Step::Done;
            qv::ui::Application::instance()->terminate();
        } else if (step == Step::Dialog && !settingForm->isVisible() && clock.elapsed() > 3000 &&
                   clicks < 8) {
            // A click that the page took before it listened is given again.
            e2e::click(MainForm->ShockwaveFlash1, QPoint(620, 642));
            ++clicks;
            clock.restart();
        }
        if (step != Step::Done)
            driver.start(100);
    });
    driver.start(100);
    QTimer::singleShot(90000, [] { qv::ui::Application::instance()->terminate(); });

    const int code = RunProgram(app);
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
