#pragma once
// Time as a parameter: the app reads the system clocks, tests set a fake one.

#include <QDateTime>

namespace hw {

// The system's monotonic clock in nanoseconds, read directly: the heartbeat's code
// calls it every second and keeps it on its own pages.
qint64 MonotonicNs();

class Clock {
public:
    virtual ~Clock() = default;
    // Current local date-time. Differences between two readings are real elapsed
    // seconds (QDateTime compares instants), so a daylight-saving jump is no time.
    virtual QDateTime Now() const = 0;
    // The wall clock as milliseconds since the epoch: the instant of Now() without
    // the time-zone work, cheap enough for every heartbeat.
    virtual qint64 WallMs() const { return Now().toMSecsSinceEpoch(); }
    // Milliseconds on a clock that nobody sets: only differences mean anything. The
    // wall clock can be set back or forward; this one keeps counting real time.
    virtual qint64 MonotonicMs() const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime Now() const override;
    qint64 WallMs() const override;
    qint64 MonotonicMs() const override;
};

// A clock that only moves when told to. Advance moves both readings; Set and
// AdvanceWall move the wall clock alone, as a user or a time service setting the
// clock would.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2008, 3, 12), QTime(14, 2, 30))) : mNow(std::move(start)) {}
    QDateTime Now() const override { return mNow; }
    qint64 MonotonicMs() const override { return mMonotonicMs; }
    void Set(const QDateTime& t) { mNow = t; }
    void Advance(qint64 seconds) { AdvanceMs(seconds * 1000); }
    void AdvanceMs(qint64 ms)
    {
        mNow = mNow.addMSecs(ms);
        mMonotonicMs += ms;
    }
    void AdvanceWall(qint64 seconds) { mNow = mNow.addSecs(seconds); }
    void AdvanceMonotonic(qint64 ms) { mMonotonicMs += ms; }

private:
    QDateTime mNow;
    qint64 mMonotonicMs = 1'000'000; // any origin will do; not 0, so a reset shows
};

} // namespace hw
