#include "platform/Clock.h"
#include "platform/Hot.h"

#include <ctime>

namespace hw {

QDateTime SystemClock::Now() const { return QDateTime::currentDateTime(); }

HW_HOT qint64 SystemClock::WallMs() const
{
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

HW_HOT qint64 MonotonicNs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

HW_HOT qint64 SystemClock::MonotonicMs() const { return MonotonicNs() / 1'000'000; }

} // namespace hw
