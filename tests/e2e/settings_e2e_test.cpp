// The whole program on a fresh sample installation with the real Flash engine: the main menu's "设置/升级"
// opens the settings dialog, "不全屏" is chosen and the dialog closed, and the exam question screen laid out
// next is a window of the bank's base size.
#include "engine/Kelv.h"
#include "engine/ctlModel.h"
#include "screens/Chapter.h"
#include "screens/ExamineB.h"
#include "screens/Main.h"
#include "screens/setting.h"
#include "screens/viewModel.h"
#include "tests/e2e/E2eSupport.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(Settings, NotFullScreenChosenFromTheMainMenuMakesTheNextExamAWindowOfTheBanksBaseSize) {
    const e2e::SampleRun run(e2e::RunOptions().withoutProfile());
    ASSERT_EQ(run.error(), "");
    const QString ini = run.program() + QStringLiteral("/profile.ini");

    QString localVersion;
    QString nowLabel;
    QString onlineLabel;
    QByteArray writtenWhileOpen;
    QSize examWindow;
    QPoint examPlace;
    e2e::Script script;
    script.add("the main menu", e2e::menuUp);
    script.add("the settings dialog", e2e::settingsDialog([&] {
                   localVersion = Ctl->LocalBankVersion();
                   nowLabel = settingForm->nowVerLabel->text();
                   onlineLabel = settingForm->onLineVerLabel->text();
                   QTest::keyClick(settingForm->eDisKindCBox, Qt::Key_Down); // "全屏" to "不全屏"
                   writtenWhileOpen = e2e::contents(ini);
                   QTest::mouseClick(settingForm->saveBitBtn, Qt::LeftButton);
                   return true;
               }));
    script.add("the exam's layout", [&] {
        if (settingForm->isVisible())
            return false;
        Tview::LayoutQuestionScreen(5, TKelv::ScreenFit(Ctl->FTid), Ctl->FTid);
        examWindow = ChapterForm->size();
        examPlace = ChapterForm->pos();
        ExamineBForm->Timer1->stop();
        Tview::BackToMain();
        return true;
    });

    EXPECT_EQ(script.run(120000), 0);

    EXPECT_EQ(script.waitingIn(), "");
    EXPECT_FALSE(localVersion.isEmpty());
    EXPECT_EQ(nowLabel, localVersion);
    EXPECT_EQ(onlineLabel, localVersion); // the sample's menu knows no newer version: "0"
    EXPECT_EQ(writtenWhileOpen, QByteArray("[operate]\r\nexamViewKind=1\r\n"));
    EXPECT_EQ(examWindow, QSize(800, 600));
    EXPECT_EQ(examPlace, QPoint(0, 0));
    TKelv::SetProgramFolder({});
}

} // namespace
