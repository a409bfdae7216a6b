// The whole program on a fresh sample installation with the real Flash engine: the main movie's buttons,
// clicked like a candidate would, reach the main window's dispatch.
#include "engine/Kelv.h"
#include "platform/flash/RuffleRuntime.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/testing/UiTesting.h"
#include "screens/AppMain.h"
#include "screens/Main.h"
#include "tests/e2e/E2eSupport.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace uitest = qv::ui::testing;

namespace {

using e2e::click;

TEST(MainMenu, ButtonsOfTheRealMainMovieReachTheDispatch) {
    QTemporaryDir dir;
    ASSERT_EQ(e2e::writeSample(dir), "");
    TKelv::SetProgramFolder(dir.filePath(QStringLiteral("program")));
    qv::flash::setRuffleFolder(QStringLiteral(QUORVANE_BINARY_DIR "/bin/ruffle/"));
    qv::ui::Screen::setSize(QSize(1280, 1024));

    enum class Step { WaitForMenu, CollectionClicked, QuitClicked } step = Step::WaitForMenu;
    bool menuRunning = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (step == Step::WaitForMenu && MainForm && MainForm->isVisible()) {
            driver.stop();
            // Answers once the main movie has run its first frame.
            menuRunning = MainForm->ShockwaveFlash1->GetVariable(QStringLiteral("onLineVersion")) == "0";
            uitest::answerNextBox(qv::ui::Ok);
            click(MainForm->ShockwaveFlash1, QPoint(380, 642)); // 收藏夹
            step = Step::CollectionClicked;
            driver.start(50);
        } else if (step == Step::CollectionClicked && uitest::pendingAnswers() == 0) {
            click(MainForm->ShockwaveFlash1, QPoint(860, 642)); // 退出
            step = Step::QuitClicked;
        }
    });
    driver.start(50);
    // Whatever happens, the run ends.
    QTimer::singleShot(60000, [] { qv::ui::Application::instance()->terminate(); });

    EXPECT_EQ(RunProgram(*qv::ui::Application::instance()), 0);

    EXPECT_TRUE(menuRunning);
    ASSERT_EQ(uitest::shownBoxes().size(), 1);
    EXPECT_EQ(uitest::lastBox().caption, QStringLiteral("温馨提示"));
    EXPECT_EQ(uitest::lastBox().text, QStringLiteral("收藏夹为空，可将练习时遇到的难题收藏，便于加强复习"));
    EXPECT_EQ(step, Step::QuitClicked);
    EXPECT_EQ(ChapterCount, 8);
    TKelv::SetProgramFolder({});
}

} // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qv::flash::registerUrlScheme();
    qv::ui::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
