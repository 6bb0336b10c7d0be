#include "platform/ProcFs.h"

#include <QFile>
#include <QList>

#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace hw {

ProcStat ParseProcStat(const QByteArray& line)
{
    ProcStat st;
    const int open = line.indexOf('(');
    const int close = line.lastIndexOf(')');
    if (open < 0 || close < open)
        return st;
    // Fields after the name, counted from the state (field 3 of the line).
    const QList<QByteArray> f = line.mid(close + 1).simplified().split(' ');
    if (f.size() < 20)
        return st;
    bool okU = false, okS = false, okStart = false;
    const quint64 utime = f[11].toULongLong(&okU);
    const quint64 stime = f[12].toULongLong(&okS);
    st.startTicks = f[19].toULongLong(&okStart);
    if (!okU || !okS || !okStart)
        return st;
    st.comm = QString::fromUtf8(line.mid(open + 1, close - open - 1));
    st.cpuTicks = utime + stime;
    st.ok = true;
    return st;
}

ProcStat ReadProcStat(const QString& procRoot, quint32 pid)
{
    if (pid == 0)
        return {};
    // Read every second for the front application: plain system calls, no QFile.
    const QByteArray path = QFile::encodeName(procRoot) + '/' + QByteArray::number(pid) + "/stat";
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buf[1024];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    if (n <= 0)
        return {};
    return ParseProcStat(QByteArray::fromRawData(buf, int(n)));
}

ProcCpuReader::ProcCpuReader(QString procRoot, MonotonicNs now) : mRoot(std::move(procRoot)), mNow(std::move(now))
{
    if (!mNow)
        mNow = [] {
            return std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
    const long hz = ::sysconf(_SC_CLK_TCK);
    mTicksPerSecond = hz > 0 ? double(hz) : 100.0;
}

double ProcCpuReader::CpuShare(quint32 pid)
{
    const qint64 now = mNow();
    // Readings of processes that left the front long ago only take room.
    constexpr qint64 kKeepNs = 600LL * 1000 * 1000 * 1000;
    if (now - mLastPruneNs > kKeepNs) {
        mLastPruneNs = now;
        mLast.removeIf([now](const auto& it) { return now - it.value().atNs > kKeepNs; });
    }

    const ProcStat st = ReadProcStat(mRoot, pid);
    if (!st.ok) {
        mLast.remove(pid);
        return 0.0;
    }
    const Reading current{st.startTicks, st.cpuTicks, now};
    const auto it = mLast.constFind(pid);
    double share = 0.0;
    if (it != mLast.constEnd() && it->startTicks == st.startTicks && now > it->atNs && st.cpuTicks >= it->cpuTicks) {
        const double cpuSeconds = double(st.cpuTicks - it->cpuTicks) / mTicksPerSecond;
        const double wallSeconds = double(now - it->atNs) / 1e9;
        share = cpuSeconds / wallSeconds;
    }
    mLast.insert(pid, current);
    return share;
}

} // namespace hw
