/*
 * Tests ClockTimer against whichever Clock is current. With the fixture's ManualClock installed, a
 * timer fires only when advance brings the clock to its due time, and it fires inside that advance
 * call. Real time passing in the event loop changes nothing. Clearing the current clock with
 * setCurrent(nullptr) falls back to a clock that follows real time, and deleting a clock stops the
 * timers started on it.
 */
#include "platform/os/Clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

using qv::os::Clock;
using qv::os::ClockTimer;
using qv::os::ManualClock;

namespace {

class ClockTimerTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setCurrent(&clock); }
    // Clearing it again keeps the fixture's clock, destroyed with the fixture, from staying
    // current for later tests.
    void TearDown() override { Clock::setCurrent(nullptr); }
    // Lets the loop run a while of real time, in which a manual clock does not move.
    static void spin(int ms = 120) {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    ManualClock clock;
};

TEST_F(ClockTimerTest, TicksWhenTheClockReachesTheDueTimeNotWhenRealTimePasses) {
    ClockTimer timer;
    int ticks = 0;
    QObject::connect(&timer, &ClockTimer::timeout, [&] { ++ticks; });
    timer.setInterval(100);
    timer.start();
    spin(); // 120 ms of real time, none on the clock
    EXPECT_EQ(ticks, 0);
    clock.advance(99);
    EXPECT_EQ(ticks, 0);
    clock.advance(1);
    // 99 + 1 reaches the 100 ms due time, and the tick has already happened when advance returns,
    // with no event loop run.
    EXPECT_EQ(ticks, 1);
    // Repeating: the next one is due 100 ms after the first was.
    clock.advance(99);
    EXPECT_EQ(ticks, 1);
    clock.advance(1);
    // 199 on the clock is one short, and 200 gives the second tick.
    EXPECT_EQ(ticks, 2);
    timer.stop();
    clock.advance(1000);
    spin(60);
    // Neither a stopped timer nor real time produces a late tick.
    EXPECT_EQ(ticks, 2);
    EXPECT_FALSE(timer.isActive());
}

TEST_F(ClockTimerTest, SingleShotTicksOnceAndARestartCountsFromNow) {
    ClockTimer timer;
    timer.setSingleShot(true);
    int ticks = 0;
    QObject::connect(&timer, &ClockTimer::timeout, [&] { ++ticks; });
    timer.start(50);
    clock.advance(40);
    timer.start(50); // due at 90 now
    // Restarted at 40, so 40 + 49 = 89 is still one short of the due time.
    clock.advance(49);
    EXPECT_EQ(ticks, 0);
    clock.advance(1);
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(timer.isActive());
    clock.advance(500);
    EXPECT_EQ(ticks, 1);
}

TEST_F(ClockTimerTest, TheSteadyClockTicksWithRealTime) {
    Clock::setCurrent(nullptr);
    ClockTimer timer;
    timer.setSingleShot(true);
    bool ticked = false;
    QObject::connect(&timer, &ClockTimer::timeout, [&] { ticked = true; });
    const qint64 started = Clock::current().now();
    timer.start(30);
    QDeadlineTimer deadline(5000);
    while (!ticked && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(ticked);
    // The tick came no sooner than the full 30 ms measured on the same real-time clock.
    EXPECT_GE(Clock::current().now() - started, 30); // never early
}

TEST_F(ClockTimerTest, AClockThatGoesAwayStopsItsTimers) {
    auto *shortLived = new ManualClock;
    Clock::setCurrent(shortLived);
    ClockTimer timer;
    int ticks = 0;
    QObject::connect(&timer, &ClockTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    // The timer was started on shortLived. The current clock is switched away before deleting it,
    // and the timer must end inactive without firing on real time or on the new clock.
    Clock::setCurrent(&clock);
    delete shortLived;
    spin(60);
    EXPECT_EQ(ticks, 0);
    EXPECT_FALSE(timer.isActive());
}

} // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest removes its own flags first. The application object is needed for
    // processEvents in spin and for the real-time timer.
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
