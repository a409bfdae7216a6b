#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

namespace qv::os {

// The program's one clock, in milliseconds. The timers the candidate sees (the splash, the exam countdown,
// the login progress) read it, so tests put a clock of their own in its place instead of waiting.
class Clock : public QObject {
    Q_OBJECT
public:
    virtual qint64 now() const = 0;

    static Clock &current();
    // Puts clock in place (nullptr: the steady clock again). Timers started before keep reading the clock
    // they started on, so swap clocks before any starts.
    static void setCurrent(Clock *clock);

Q_SIGNALS:
    // The clock moved other than by the passing of time; waiting timers look again at once.
    void jumped();
};

// A clock that stands still until a test moves it.
class ManualClock final : public Clock {
    Q_OBJECT
public:
    qint64 now() const override { return m_now; }
    void advance(qint64 ms);

private:
    qint64 m_now = 0;
};

// A timer whose due time is a moment of the current clock. Between ticks it sleeps until that moment is
// expected, so it costs nothing while it waits.
class ClockTimer : public QObject {
    Q_OBJECT
public:
    explicit ClockTimer(QObject *parent = nullptr);

    void setInterval(int ms) { m_interval = ms; }
    int interval() const { return m_interval; }
    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    bool isActive() const { return m_active; }

    void start();
    void start(int ms);
    void stop();

Q_SIGNALS:
    void timeout();

private:
    void check();
    void sleepUntilDue();

    QTimer m_wake;
    QPointer<Clock> m_clock;
    qint64 m_due = 0;
    int m_interval = 0;
    bool m_singleShot = false;
    bool m_active = false;
};

} // namespace qv::os
