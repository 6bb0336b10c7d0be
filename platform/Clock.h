#pragma once
// Local wall-clock time as a parameter: the app reads the system clock, tests set a fake one.

#include <QDateTime>

namespace hw {

class Clock {
public:
    virtual ~Clock() = default;
    // Current local date-time. Differences between two readings are real elapsed
    // seconds (QDateTime compares instants), so daylight-saving jumps and a clock
    // set back never look like a segment's worth of time.
    virtual QDateTime Now() const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime Now() const override;
};

// A clock that only moves when told to.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2008, 3, 12), QTime(14, 2, 30))) : mNow(std::move(start)) {}
    QDateTime Now() const override { return mNow; }
    void Set(const QDateTime& t) { mNow = t; }
    void Advance(qint64 seconds) { mNow = mNow.addSecs(seconds); }

private:
    QDateTime mNow;
};

} // namespace hw
