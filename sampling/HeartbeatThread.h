#pragma once
// The one-second heartbeat on a thread of its own. On the virtual machines we measured,
// waking the main thread's event loop cost more than all of an ordinary second's work;
// a small thread that sleeps on the monotonic clock and wakes only to count the second
// lets the event loop sleep until the window or a segment's end needs it.

#include <atomic>
#include <chrono>
#include <thread>

namespace hw {

class HeartbeatThread {
public:
    // beat(context) runs on the thread once per period, never twice at once. A plain
    // function: a type-erased callable would run wrapper code of its own every second.
    using Beat = void (*)(void* context);
    HeartbeatThread(std::chrono::milliseconds period, Beat beat, void* context);
    ~HeartbeatThread();
    HeartbeatThread(const HeartbeatThread&) = delete;
    HeartbeatThread& operator=(const HeartbeatThread&) = delete;

    // False when the thread could not be made (no eventfd left): the caller then
    // beats some other way.
    bool Start();
    // Waits for a beat under way to end; none follows. Never from a beat, and never
    // while holding anything that a beat takes.
    void Stop();

private:
    void Run();

    const std::chrono::milliseconds mPeriod;
    const Beat mBeat;
    void* const mContext;
    int mStopFd = -1; // an eventfd: one poll both sleeps until the next beat and hears the stop
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

} // namespace hw
