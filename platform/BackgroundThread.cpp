#include "platform/BackgroundThread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace hw {

void MakeThisThreadBackground()
{
    // On Linux a thread has a nice value of its own, set through its thread id.
    const pid_t tid = pid_t(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, id_t(tid), 10);
#ifdef SYS_ioprio_set
    // The best-effort class at its lowest level: the disk still serves it at once
    // when nothing else asks (unlike the idle class, which can starve it).
    constexpr int kWhoProcess = 1, kClassBestEffort = 2, kClassShift = 13, kLowest = 7;
    ::syscall(SYS_ioprio_set, kWhoProcess, int(tid), (kClassBestEffort << kClassShift) | kLowest);
#endif
}

} // namespace hw
