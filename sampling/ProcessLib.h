#pragma once
// The four questions the sampling loop asks about applications, answered through the
// desktop's process probe and the processor-share reader.

#include "platform/ProcessProbe.h"

#include <QString>

namespace hw {

class ProcessLib {
public:
    ProcessLib(ProcessProbe* process, CpuProbe* cpu) : mProcess(process), mCpu(cpu) {}

    bool CanSeeFront() const { return mProcess && mProcess->CanSee(); }

    // Failures become values: id and process number 0, an empty name, a share of 0.
    quint64 GetFrontProcess() { return mProcess ? mProcess->FrontProcess() : 0; }
    QString GetProcessName(quint64 psn) { return mProcess ? mProcess->ProcessName(psn) : QString(); }
    quint32 GetProcessPID(quint64 psn) { return mProcess ? mProcess->ProcessPID(psn) : 0; }
    double GetCPUPercentage(quint32 pid) { return mCpu && pid != 0 ? mCpu->CpuShare(pid) : 0.0; }
    // The first reading of a process that has just come to the front; see CpuProbe.
    double GetFirstCPUPercentage(quint32 pid) { return mCpu && pid != 0 ? mCpu->FirstCpuShare(pid) : 0.0; }

private:
    ProcessProbe* mProcess;
    CpuProbe* mCpu;
};

} // namespace hw
