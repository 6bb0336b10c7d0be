#pragma once
// The four questions the sampling loop asks about applications, answered through the
// desktop's process probe and the processor-share reader.

#include "platform/ProcessProbe.h"

#include <QString>

namespace hw {

class ProcessLib {
public:
    // The id of "nothing in front". The probe says 0; here it becomes an id of its own,
    // which no process can have (no PID reaches 2^32 - 1), so that those seconds are
    // counted from the first one, under one fixed name and without a process.
    static constexpr quint64 kNothingInFront = ~quint64(0);

    ProcessLib(ProcessProbe* process, CpuProbe* cpu) : mProcess(process), mCpu(cpu) {}

    bool CanSeeFront() const { return mProcess && mProcess->CanSee(); }
    QString Blindness() const { return mProcess ? mProcess->Blindness() : QString(); }

    // Failures become values: process number 0, a share of 0. Names are never empty:
    // what cannot be named is NothingInFrontName().
    quint64 GetFrontProcess();
    QString GetProcessName(quint64 psn);
    quint32 GetProcessPID(quint64 psn);
    double GetCPUPercentage(quint32 pid) { return mCpu && pid != 0 ? mCpu->CpuShare(pid) : 0.0; }
    // The first reading of a process that has just come to the front; see CpuProbe.
    double GetFirstCPUPercentage(quint32 pid) { return mCpu && pid != 0 ? mCpu->FirstCpuShare(pid) : 0.0; }

private:
    ProcessProbe* mProcess;
    CpuProbe* mCpu;
};

} // namespace hw
