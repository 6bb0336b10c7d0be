#pragma once
// What the sampling loop asks the desktop about applications. Qt Core only: the X11
// implementation lives in platform/x11, tests use a fake of a dozen lines.

#include <QString>
#include <QtGlobal>

namespace hw {

class ProcessProbe {
public:
    virtual ~ProcessProbe() = default;
    // A 64-bit id of the front application's process, stable for the life of that
    // process and different from every other process; 0 when nothing is in front.
    virtual quint64 FrontProcess() = 0;
    // The name the desktop shows the user for the application of that id; empty
    // when it cannot be found.
    virtual QString ProcessName(quint64 psn) = 0;
    // The process number behind the id; 0 when unknown.
    virtual quint32 ProcessPID(quint64 psn) = 0;
    // False once the desktop cannot be seen any more (its display went away): from
    // then on no answer above means anything.
    virtual bool CanSee() const { return true; }
};

// The processor share of a process as a fraction of one processor; 0 for a process
// that is gone.
class CpuProbe {
public:
    virtual ~CpuProbe() = default;
    // The share since the previous reading of the same process; on a first reading,
    // an estimate from the process's own history.
    virtual double CpuShare(quint32 pid) = 0;
    // For a process that has just come to the front: forget any earlier reading (the
    // time since then was spent in the background), take a new one as the base of
    // the next CpuShare, and answer with an estimate from the process's history.
    virtual double FirstCpuShare(quint32 pid) { return CpuShare(pid); }
};

} // namespace hw
