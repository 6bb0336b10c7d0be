#include "sampling/HeartbeatThread.h"

#include "platform/Clock.h"
#include "platform/Hot.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

namespace hw {

namespace {

HW_HOT int64_t MonotonicMs() { return MonotonicNs() / 1'000'000; }

} // namespace

HeartbeatThread::HeartbeatThread(std::chrono::milliseconds period, Beat beat, void* context)
    : mPeriod(period), mBeat(beat), mContext(context)
{
}

HeartbeatThread::~HeartbeatThread()
{
    Stop();
    if (mStopFd >= 0)
        ::close(mStopFd);
}

bool HeartbeatThread::Start()
{
    if (mThread.joinable())
        return true;
    if (mStopFd < 0)
        mStopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (mStopFd < 0)
        return false;
    mStop = false;
    mThread = std::thread(&HeartbeatThread::Run, this);
    return true;
}

void HeartbeatThread::Stop()
{
    if (!mThread.joinable())
        return;
    mStop = true;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(mStopFd, &one, sizeof one);
    mThread.join();
    uint64_t drained = 0;
    [[maybe_unused]] const ssize_t m = ::read(mStopFd, &drained, sizeof drained);
}

HW_HOT void HeartbeatThread::Run()
{
    pthread_setname_np(pthread_self(), "hw-heartbeat");
    const int64_t period = mPeriod.count();
    // On a fixed grid of the monotonic clock, so that beats do not drift later by the
    // time each takes, and a wall clock set back or forward moves none.
    int64_t next = MonotonicMs() + period;
    pollfd stop{mStopFd, POLLIN, 0};
    while (!mStop) {
        const int64_t now = MonotonicMs();
        if (now < next) {
            const int wait = int(next - now);
            const int r = ::poll(&stop, 1, wait);
            if (r > 0)
                break; // the stop
            if (r < 0 && errno != EINTR) {
                // Never seen; the beats go on all the same, the stop heard a beat late.
                const timespec t{wait / 1000, long(wait % 1000) * 1'000'000};
                ::nanosleep(&t, nullptr);
            }
            continue; // the time has come, or a signal came first: look again
        }
        mBeat(mContext);
        // After a pause longer than a period (a suspended machine, a beat that waited
        // long for the samples) the missed beats are not made up: as a repeating
        // timer does, the next one comes a period from now.
        next += period;
        if (const int64_t after = MonotonicMs(); next <= after)
            next = after + period;
    }
}

} // namespace hw
