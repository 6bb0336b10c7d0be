#pragma once
// The one-second heartbeat on a thread of its own. On the virtual machines we measured,
// waking the main thread's event loop cost more than all of an ordinary second's work;
// a small thread that sleeps on the monotonic clock and wakes only to count the second
// lets the event loop sleep until the window or a segment's end needs it.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace hw {

class HeartbeatThread {
public:
    // beat runs on the thread once per period, never twice at once.
    HeartbeatThread(std::chrono::milliseconds period, std::function<void()> beat);
    ~HeartbeatThread();
    HeartbeatThread(const HeartbeatThread&) = delete;
    HeartbeatThread& operator=(const HeartbeatThread&) = delete;

    void Start();
    // Waits for a beat under way to end; none follows. Never from a beat, and never
    // while holding anything that a beat takes.
    void Stop();
    bool IsRunning() const { return mThread.joinable(); }
    // How many beats have run; for tests and the benchmarks.
    long Beats() const;

private:
    void Run();

    const std::chrono::milliseconds mPeriod;
    const std::function<void()> mBeat;
    mutable std::mutex mMutex;
    std::condition_variable mWake;
    bool mStop = false;
    long mBeats = 0;
    std::thread mThread;
};

} // namespace hw
