#include "sampling/ProcessLib.h"
#include "platform/Hot.h"

namespace hw {

HW_HOT quint64 ProcessLib::GetFrontProcess()
{
    const quint64 id = mProcess ? mProcess->FrontProcess() : 0;
    return id ? id : kNothingInFront;
}

QString ProcessLib::GetProcessName(quint64 psn)
{
    // The last guard before a name is stored: whatever the probe answered, no row is
    // ever named "" and none is longer than a window class may be.
    if (psn == kNothingInFront || !mProcess)
        return NothingInFrontName();
    return StorableAppName(mProcess->ProcessName(psn));
}

quint32 ProcessLib::GetProcessPID(quint64 psn)
{
    return psn == kNothingInFront || !mProcess ? 0 : mProcess->ProcessPID(psn);
}

} // namespace hw
