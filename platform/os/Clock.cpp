#include "platform/os/Clock.h"

#include <QElapsedTimer>

#include <algorithm>
#include <limits>

namespace qv::os {

namespace {
class SteadyClock final : public Clock {
public:
    SteadyClock() { m_start.start(); }
    qint64 now() const override { return m_start.elapsed(); }

private:
    QElapsedTimer m_start;
};

SteadyClock &steadyClock() {
    static SteadyClock clock;
    return clock;
}

Clock *&installed() {
    static Clock *clock = nullptr;
    return clock;
}
} // namespace

Clock &Clock::current() {
    Clock *clock = installed();
    return clock ? *clock : steadyClock();
}

void Clock::setCurrent(Clock *clock) {
    installed() = clock;
}

void ManualClock::advance(qint64 ms) {
    m_now += ms;
    Q_EMIT jumped();
}

ClockTimer::ClockTimer(QObject *parent) : QObject(parent) {
    m_wake.setSingleShot(true);
    m_wake.setTimerType(Qt::PreciseTimer);
    connect(&m_wake, &QTimer::timeout, this, &ClockTimer::check);
}

void ClockTimer::start(int ms) {
    m_interval = ms;
    start();
}

void ClockTimer::start() {
    if (m_clock)
        disconnect(m_clock, &Clock::jumped, this, &ClockTimer::check);
    m_clock = &Clock::current();
    connect(m_clock, &Clock::jumped, this, &ClockTimer::check);
    m_due = m_clock->now() + std::max(m_interval, 0);
    m_active = true;
    sleepUntilDue();
}

void ClockTimer::stop() {
    m_active = false;
    m_wake.stop();
}

void ClockTimer::sleepUntilDue() {
    const qint64 left = std::clamp<qint64>(m_due - m_clock->now(), 0, std::numeric_limits<int>::max());
    m_wake.start(static_cast<int>(left));
}

void ClockTimer::check() {
    if (!m_active)
        return;
    if (!m_clock) {
        // The clock it ran on is gone (a test's); nothing is due any more.
        stop();
        return;
    }
    const qint64 now = m_clock->now();
    if (now < m_due) {
        // Woken before the due time. A clock that does not follow the passing of time (a test's) has not
        // moved far enough: look again now and then, its jumps wake the timer anyway.
        const qint64 least = m_clock == &steadyClock() ? 0 : 50;
        m_wake.start(
            static_cast<int>(std::clamp<qint64>(m_due - now, least, std::numeric_limits<int>::max())));
        return;
    }
    if (m_singleShot) {
        m_active = false;
        m_wake.stop();
    } else {
        // The next due time counts from this one, so a late tick does not shift the ones after it.
        m_due += std::max(m_interval, 1);
        if (m_due <= now)
            m_due = now + std::max(m_interval, 1);
        sleepUntilDue();
    }
    Q_EMIT timeout();
}

} // namespace qv::os
