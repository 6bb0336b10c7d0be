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

// The processor share of a process since the previous reading, as a fraction of one
// processor; 0 on the first reading and for a process that is gone.
class CpuProbe {
public:
    virtual ~CpuProbe() = default;
    virtual double CpuShare(quint32 pid) = 0;
};

} // namespace hw
