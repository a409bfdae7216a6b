// The whole program on a fresh sample installation with the real Flash engine: the main menu's "设置/升级"
// opens the settings dialog, "不全屏" is chosen and the dialog closed, and the exam question screen laid out
// next is a window of the bank's base size.
#include "engine/Kelv.h"
#include "engine/ctlModel.h"
#include "platform/flash/RuffleRuntime.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "screens/AppMain.h"
#include "screens/Chapter.h"
#include "screens/ExamineB.h"
#include "screens/Main.h"
#include "screens/setting.h"
#include "screens/viewModel.h"
#include "tests/e2e/E2eSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <exception>
#include <gtest/gtest.h>

namespace {

using e2e::click;
using e2e::menuRunning;

QByteArray contents(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(Settings, NotFullScreenChosenFromTheMainMenuMakesTheNextExamAWindowOfTheBanksBaseSize) {
    QTemporaryDir dir;
    ASSERT_EQ(e2e::writeSample(dir), "");
    const QString program = dir.filePath(QStringLiteral("program"));
    const QString ini = program + QStringLiteral("/profile.ini");
    QFile::remove(ini);
    TKelv::SetProgramFolder(program);
    qv::flash::setRuffleFolder(QStringLiteral(QUORVANE_BINARY_DIR "/bin/ruffle/"));
    qv::ui::Screen::setSize(QSize(1280, 1024));

    enum class Step { Menu, Dialog, Exam, Done } step = Step::Menu;
    QString localVersion;
    QString nowLabel;
    QString onlineLabel;
    QByteArray writtenWhileOpen;
    QSize examWindow;
    QPoint examPlace;
    QElapsedTimer clock;
    int clicks = 0;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        driver.stop();
        switch (step) {
        case Step::Menu:
            if (MainForm && MainForm->isVisible() && Ctl && Ctl->FTid == 1 && menuRunning()) {
                click(MainForm->ShockwaveFlash1, QPoint(620, 642)); // 设置/升级
                clock.start();
                step = Step::Dialog;
            }
            break;
        case Step::Dialog:
            if (settingForm->isVisible() && QApplication::activeModalWidget() == settingForm) {
                localVersion = Ctl->LocalBankVersion();
                nowLabel = settingForm->nowVerLabel->text();
                onlineLabel = settingForm->onLineVerLabel->text();
                QTest::keyClick(settingForm->eDisKindCBox, Qt::Key_Down); // "全屏" to "不全屏"
                writtenWhileOpen = contents(ini);
                QTest::mouseClick(settingForm->saveBitBtn, Qt::LeftButton);
                step = Step::Exam;
            } else if (!settingForm->isVisible() && clock.elapsed() > 3000 && clicks < 8) {
                // A click that the page took before it listened is given again.
                click(MainForm->ShockwaveFlash1, QPoint(620, 642));
                ++clicks;
                clock.restart();
            } else if (clicks >= 8 && clock.elapsed() > 3000) {
                ADD_FAILURE() << "the settings dialog did not open";
                qv::ui::Application::instance()->terminate();
                step = Step::Done;
            }
            break;
        case Step::Exam:
            if (!settingForm->isVisible()) {
                Tview::LayoutQuestionScreen(5, TKelv::ScreenFit(Ctl->FTid), Ctl->FTid);
                examWindow = ChapterForm->size();
                examPlace = ChapterForm->pos();
                ExamineBForm->Timer1->stop();
                Tview::BackToMain();
                step = Step::Done;
                qv::ui::Application::instance()->terminate();
            }
            break;
        case Step::Done:
            break;
        }
        if (step != Step::Done)
            driver.start(100);
    });
    driver.start(100);
    QTimer::singleShot(120000, [] { qv::ui::Application::instance()->terminate(); });

    EXPECT_EQ(RunProgram(*qv::ui::Application::instance()), 0);

    EXPECT_EQ(step, Step::Done);
    EXPECT_FALSE(localVersion.isEmpty());
    EXPECT_EQ(nowLabel, localVersion);
    EXPECT_EQ(onlineLabel, localVersion); // the sample's menu knows no newer version: "0"
    EXPECT_EQ(writtenWhileOpen, QByteArray("[operate]\r\nexamViewKind=1\r\n"));
    EXPECT_EQ(examWindow, QSize(800, 600));
    EXPECT_EQ(examPlace, QPoint(0, 0));
    TKelv::SetProgramFolder({});
}

} // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qv::flash::registerUrlScheme();
    qv::ui::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
