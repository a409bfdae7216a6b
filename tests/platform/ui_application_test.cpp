/*
 * Tests error reporting, message boxes, the screen size override and termination, all against one
 * Application that main creates with a fixed title. Boxes go through the UI testing hooks:
 * answerNextBox queues an answer, shownBoxes and lastBox record what was shown, and reset starts
 * each check clean. The escaping-error test drives three kinds of work in the event loop, each
 * throwing once, and expects exactly one error box and a loop that keeps running. The terminate
 * test is declared last because it ends the loop.
 */
#include "engine/Kelv.h"
#include "platform/Error.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Screen.h"
#include "platform/ui/testing/UiTesting.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace uitest = qv::ui::testing;

namespace {

const QString Title = QStringLiteral("模拟考试系统  官网：www.example.invalid");

// Throws from its press handler while armed; counts the presses it handled.
class ThrowingWidget : public QWidget {
public:
    std::function<void()> raise;
    int presses = 0;

protected:
    // The count goes up first, so the press that throws is counted too. exchange disarms before
    // calling, so only the first press throws and the second runs normally.
    void mousePressEvent(QMouseEvent *) override {
        ++presses;
        if (raise) {
            auto r = std::exchange(raise, nullptr);
            r();
        }
    }
};

// Where an error escapes from: each runs `raise` once in that place, then proves the loop still serves it.
struct Source {
    const char *name;
    // goesOn is set true only if the loop serves the same source again after the throw.
    std::function<void(std::function<void()> raise, bool &goesOn)> run;
};

const Source Sources[] = {
    {"timer tick",
     [](std::function<void()> raise, bool &goesOn) {
         QTimer timer;
         int ticks = 0;
         timer.setInterval(5);
         QObject::connect(&timer, &QTimer::timeout, [&] {
             // Only the first tick throws; reaching three ticks shows the timer kept firing after
             // the error.
             if (++ticks == 1)
                 raise();
         });
         timer.start();
         goesOn = QTest::qWaitFor([&] { return ticks >= 3; }, 5000);
     }},
    {"event handler",
     [](std::function<void()> raise, bool &goesOn) {
         ThrowingWidget widget;
         widget.resize(100, 80);
         widget.show();
         ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
         // Armed only after the window is exposed, so the first click is the one that throws;
         // presses reaching 2 shows the second click still got through.
         widget.raise = std::move(raise);
         QTest::mouseClick(widget.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
         QTest::qWait(50);
         QTest::mouseClick(widget.windowHandle(), Qt::LeftButton, {}, QPoint(30, 30));
         goesOn = QTest::qWaitFor([&] { return widget.presses == 2; }, 5000);
     }},
    {"queued call",
     [](std::function<void()> raise, bool &goesOn) {
         bool later = false;
         // Queued calls run in the order posted, so later becomes true only after the throwing
         // call has been handled.
         QMetaObject::invokeMethod(
             qApp, [raise] { raise(); }, Qt::QueuedConnection);
         QMetaObject::invokeMethod(
             qApp, [&later] { later = true; }, Qt::QueuedConnection);
         goesOn = QTest::qWaitFor([&] { return later; }, 5000);
     }},
};

TEST(StandardErrorReport, EscapingErrorGivesOneReportUnderTheTitleAndTheProgramGoesOn) {
    for (const Source &source : Sources) {
        for (bool ownError : {true, false}) {
            SCOPED_TRACE(std::string(source.name) + (ownError ? ", qv::Error" : ", std::runtime_error"));
            // Six passes, three sources times two error kinds; each starts clean and queues Ok so
            // the error box cannot block.
            uitest::reset();
            uitest::answerNextBox(qv::ui::Ok);
            auto raise = [ownError] {
                if (ownError)
                    throw qv::Error(QStringLiteral("无法打开题库：文件已损坏"));
                throw std::runtime_error("disk I/O error");
            };
            bool goesOn = false;
            source.run(raise, goesOn);
            EXPECT_TRUE(goesOn);
            // The box may open after run returns, so this waits for the queued answer to be used.
            // The short wait then gives a second box, if one came, time to show before the count
            // is checked.
            ASSERT_TRUE(uitest::waitForAnswers());
            QTest::qWait(30);
            ASSERT_EQ(uitest::shownBoxes().size(), 1);
            const uitest::ShownBox box = uitest::lastBox();
            EXPECT_EQ(box.caption, Title);
            // The box text is the exception's own message unchanged, for qv::Error and a standard
            // exception alike.
            EXPECT_EQ(box.text, ownError ? QStringLiteral("无法打开题库：文件已损坏")
                                         : QStringLiteral("disk I/O error"));
            EXPECT_EQ(box.icon, qv::ui::Icon::Error);
            EXPECT_EQ(box.answer, qv::ui::Ok);
        }
    }
}

TEST(StandardErrorReport, ReportErrorShowsTheSameBox) {
    uitest::reset();
    uitest::answerNextBox(qv::ui::Ok);
    // Called directly, outside any loop, it gives the same caption and icon as an error escaping
    // from the loop.
    qv::ui::Application::reportError(qv::Error(QStringLiteral("窗口创建失败")));
    ASSERT_EQ(uitest::shownBoxes().size(), 1);
    EXPECT_EQ(uitest::lastBox().caption, Title);
    EXPECT_EQ(uitest::lastBox().text, QStringLiteral("窗口创建失败"));
    EXPECT_EQ(uitest::lastBox().icon, qv::ui::Icon::Error);
}

TEST(MessageBox, TheAnswerReachesTheCaller) {
    const struct {
        qv::ui::Buttons buttons;
        int answer;
    } cases[] = {
        {qv::ui::Buttons::YesNo, qv::ui::Yes},   {qv::ui::Buttons::YesNo, qv::ui::No},
        {qv::ui::Buttons::OkCancel, qv::ui::Ok}, {qv::ui::Buttons::OkCancel, qv::ui::Cancel},
        {qv::ui::Buttons::Ok, qv::ui::Ok},
    };
    for (const auto &c : cases) {
        // Each answer is a button the set offers, and it must come back unchanged as the result.
        SCOPED_TRACE(c.answer);
        uitest::reset();
        uitest::answerNextBox(c.answer);
        const int result =
            qv::ui::messageBox(QStringLiteral("升级提示"), QStringLiteral("发现新版本，是否立即更新"),
                               qv::ui::Icon::Question, c.buttons);
        EXPECT_EQ(result, c.answer);
        ASSERT_EQ(uitest::shownBoxes().size(), 1);
        EXPECT_EQ(uitest::lastBox().caption, QStringLiteral("升级提示"));
        EXPECT_EQ(uitest::lastBox().text, QStringLiteral("发现新版本，是否立即更新"));
        EXPECT_EQ(uitest::lastBox().icon, qv::ui::Icon::Question);
    }
}

TEST(MessageBox, EmptyCaptionMeansTheApplicationTitle) {
    uitest::reset();
    uitest::answerNextBox(qv::ui::Ok);
    // The caption here is empty, so the box takes the title set in main.
    qv::ui::messageBox(QString(), QStringLiteral("软件运行所需的最低分辨率为800*600"), qv::ui::Icon::None,
                       qv::ui::Buttons::Ok);
    EXPECT_EQ(uitest::lastBox().caption, Title);
    EXPECT_EQ(uitest::lastBox().icon, qv::ui::Icon::None);
}

TEST(MessageBox, TimersKeepTickingWhileTheBoxIsOpen) {
    uitest::reset();
    int ticks = 0;
    QTimer clock;
    clock.setInterval(10);
    // The answer is queued only from inside the box's own loop, once the clock has ticked there a few times.
    QObject::connect(&clock, &QTimer::timeout, [&] {
        // activeModalWidget is set only while the box is open, so only ticks inside the box's loop
        // count. If that loop held timers back, no answer would arrive and messageBox would never
        // return.
        if (QApplication::activeModalWidget() && ++ticks == 5)
            uitest::answerNextBox(qv::ui::Ok);
    });
    clock.start();
    qv::ui::messageBox(QStringLiteral("交卷提示"), QStringLiteral("是否交卷？"), qv::ui::Icon::Question,
                       qv::ui::Buttons::OkCancel);
    EXPECT_GE(ticks, 5);
}

TEST(MessageBox, ConsecutiveBoxesAreAnsweredInTurn) {
    uitest::reset();
    // Answers are used in the order queued: the first box gets Ok, the second Cancel.
    uitest::answerNextBox(qv::ui::Ok);
    uitest::answerNextBox(qv::ui::Cancel);
    const int first = qv::ui::messageBox(QStringLiteral("考试时间到。"), QStringLiteral("时间到"),
                                         qv::ui::Icon::Question, qv::ui::Buttons::Ok);
    const int second = qv::ui::messageBox(QStringLiteral("交卷提示"), QStringLiteral("是否交卷？"),
                                          qv::ui::Icon::Question, qv::ui::Buttons::OkCancel);
    EXPECT_EQ(first, qv::ui::Ok);
    EXPECT_EQ(second, qv::ui::Cancel);
    ASSERT_EQ(uitest::shownBoxes().size(), 2);
    EXPECT_EQ(uitest::shownBoxes().at(0).caption, QStringLiteral("考试时间到。"));
    EXPECT_EQ(uitest::shownBoxes().at(1).caption, QStringLiteral("交卷提示"));
}

TEST(Application, ScreenSizeReachesTheScreenFitClass) {
    // With the override, 800 by 600 is classed FitTooSmall and 1280 by 1024 FitFramed. An empty
    // size then drops the override, and size() reports the primary screen again.
    qv::ui::Screen::setSize(QSize(800, 600));
    EXPECT_EQ(TKelv::ScreenFit(2), FitTooSmall);
    qv::ui::Screen::setSize(QSize(1280, 1024));
    EXPECT_EQ(TKelv::ScreenFit(2), FitFramed);
    qv::ui::Screen::setSize({});
    EXPECT_EQ(qv::ui::Screen::size(), QGuiApplication::primaryScreen()->geometry().size());
}

// Last: the loop ends only after the handler that asked has returned.
TEST(Application, TerminateEndsTheLoopAfterTheHandler) {
    auto *app = qv::ui::Application::instance();
    bool handlerFinished = false;
    // singleShot with 0 runs once exec starts. terminate is called inside it, and the loop must
    // not end before handlerFinished is set.
    QTimer::singleShot(0, [&] {
        app->terminate();
        handlerFinished = true;
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // If terminate never ends the loop, the watchdog exits it with 1 and the check fails instead
    // of hanging.
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    watchdog.start(5000);
    EXPECT_EQ(app->exec(), 0);
    EXPECT_TRUE(handlerFinished);
    EXPECT_TRUE(app->isTerminated());

    // Asked before the loop runs: the loop ends at once.
    app->terminate();
    // The watchdog gets a fresh five seconds for the second exec.
    watchdog.start(5000);
    EXPECT_EQ(app->exec(), 0);
}

} // namespace

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    // Created after InitGoogleTest has taken its flags out of argv. The title set here is what the
    // tests expect for empty captions and error reports.
    qv::ui::Application app(argc, argv);
    app.setTitle(Title);
    return RUN_ALL_TESTS();
}
