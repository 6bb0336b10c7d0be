#pragma once
// Reading processes from /proc: their status line and their processor share.

#include "platform/ProcessProbe.h"

#include <QHash>
#include <QString>
#include <functional>

namespace hw {

struct ProcStat {
    bool ok = false;
    QString comm;            // the kernel's short process name
    quint64 cpuTicks = 0;    // user plus system time, in clock ticks
    quint64 startTicks = 0;  // start time after boot, in clock ticks
};

// Parses /proc/PID/stat under procRoot (a test passes a folder of its own).
ProcStat ReadProcStat(const QString& procRoot, quint32 pid);
// Parses the text of one stat line; the name may hold blanks and parentheses.
ProcStat ParseProcStat(const QByteArray& line);

// The processor share of a process: its CPU time since the previous reading of the
// same process divided by the wall time since then. A first reading, and a PID that
// now belongs to another process (a different start time), get the process's
// lifetime average instead: CPU time since it started over the time since it started,
// the only history /proc keeps. The front application's stat file stays open and is
// read again in place every second.
class ProcCpuReader final : public CpuProbe {
public:
    using MonotonicNs = std::function<qint64()>;
    explicit ProcCpuReader(QString procRoot = QStringLiteral("/proc"), MonotonicNs now = {});
    ~ProcCpuReader() override;
    ProcCpuReader(const ProcCpuReader&) = delete;
    ProcCpuReader& operator=(const ProcCpuReader&) = delete;

    double CpuShare(quint32 pid) override;
    double FirstCpuShare(quint32 pid) override;

private:
    struct Reading {
        quint64 startTicks = 0;
        quint64 cpuTicks = 0;
        qint64 atNs = 0;
    };
    // CPU and start ticks of the process, through the file kept open.
    bool ReadTicks(quint32 pid, quint64& cpuTicks, quint64& startTicks);
    double LifetimeShare(quint64 cpuTicks, quint64 startTicks) const;
    void CloseStat();

    QString mRoot;
    MonotonicNs mNow;
    double mTicksPerSecond;
    QHash<quint32, Reading> mLast;
    qint64 mLastPruneNs = 0;
    int mStatFd = -1;
    quint32 mStatPid = 0;
};

} // namespace hw
