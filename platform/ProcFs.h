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
// same process divided by the wall time since then. A PID that now belongs to another
// process (a different start time) counts as a first reading.
class ProcCpuReader final : public CpuProbe {
public:
    using MonotonicNs = std::function<qint64()>;
    explicit ProcCpuReader(QString procRoot = QStringLiteral("/proc"), MonotonicNs now = {});
    double CpuShare(quint32 pid) override;

private:
    struct Reading {
        quint64 startTicks = 0;
        quint64 cpuTicks = 0;
        qint64 atNs = 0;
    };
    QString mRoot;
    MonotonicNs mNow;
    double mTicksPerSecond;
    QHash<quint32, Reading> mLast;
    qint64 mLastPruneNs = 0;
};

} // namespace hw
