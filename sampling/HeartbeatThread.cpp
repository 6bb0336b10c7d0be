#include "sampling/HeartbeatThread.h"

#include <pthread.h>

namespace hw {

HeartbeatThread::HeartbeatThread(std::chrono::milliseconds period, std::function<void()> beat)
    : mPeriod(period), mBeat(std::move(beat))
{
}

HeartbeatThread::~HeartbeatThread() { Stop(); }

void HeartbeatThread::Start()
{
    if (mThread.joinable())
        return;
    {
        std::lock_guard lock(mMutex);
        mStop = false;
    }
    mThread = std::thread(&HeartbeatThread::Run, this);
}

void HeartbeatThread::Stop()
{
    if (!mThread.joinable())
        return;
    {
        std::lock_guard lock(mMutex);
        mStop = true;
    }
    mWake.notify_all();
    mThread.join();
}

long HeartbeatThread::Beats() const
{
    std::lock_guard lock(mMutex);
    return mBeats;
}

void HeartbeatThread::Run()
{
    pthread_setname_np(pthread_self(), "hw-heartbeat");
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now() + mPeriod;
    std::unique_lock lock(mMutex);
    while (!mStop) {
        // The steady clock: a wall clock set back or forward moves no beat.
        if (mWake.wait_until(lock, next, [this] { return mStop; }))
            break;
        lock.unlock();
        mBeat();
        lock.lock();
        ++mBeats;
        // On a fixed grid, so that beats do not drift later by the time each takes;
        // after a pause longer than a period (a suspended machine, a beat that
        // waited long for the samples) the missed beats are not made up: as a
        // repeating timer does, the next one comes a period from now.
        next += mPeriod;
        if (const auto now = Clock::now(); next <= now)
            next = now + mPeriod;
    }
}

} // namespace hw
