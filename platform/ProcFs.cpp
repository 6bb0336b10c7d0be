#include "platform/ProcFs.h"
#include "platform/Clock.h"
#include "platform/Hot.h"

#include <QFile>
#include <QList>

#include <cstring>
#include <string.h>
#include <fcntl.h>
#include <unistd.h>

namespace hw {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\n' || c == '\t'; }

// The numbers this reader needs from the fields after the name, without building a
// list of fields: this runs every second. Field 0 is the state; utime is 11, stime
// 12 and starttime 19.
HW_HOT bool ParseTicks(const char* p, const char* end, quint64& cpuTicks, quint64& startTicks)
{
    quint64 utime = 0, stime = 0;
    for (int field = 0;; ++field) {
        while (p < end && IsBlank(*p))
            ++p;
        if (p >= end)
            return false;
        if (field == 11 || field == 12 || field == 19) {
            quint64 v = 0;
            const char* digits = p;
            while (p < end && *p >= '0' && *p <= '9')
                v = v * 10 + quint64(*p++ - '0');
            if (p == digits || (p < end && !IsBlank(*p)))
                return false;
            if (field == 11)
                utime = v;
            else if (field == 12)
                stime = v;
            else {
                cpuTicks = utime + stime;
                startTicks = v;
                return true;
            }
        } else {
            while (p < end && !IsBlank(*p))
                ++p;
        }
    }
}

// The name runs from the first "(" to the last ")": it may hold both itself.
HW_HOT bool FindName(const char* line, qsizetype n, qsizetype& open, qsizetype& close)
{
    // The name runs from the first '(' to the last ')': it may hold either itself.
    // Searched with the C library's word-at-a-time scans: this runs every second.
    const auto* o = static_cast<const char*>(std::memchr(line, '(', size_t(n)));
    const auto* c = static_cast<const char*>(::memrchr(line, ')', size_t(n)));
    open = o ? o - line : -1;
    close = c ? c - line : -1;
    return open >= 0 && close > open;
}

} // namespace

ProcStat ParseProcStat(const QByteArray& line)
{
    ProcStat st;
    qsizetype open = 0, close = 0;
    if (!FindName(line.constData(), line.size(), open, close))
        return st;
    if (!ParseTicks(line.constData() + close + 1, line.constData() + line.size(), st.cpuTicks, st.startTicks))
        return {};
    st.comm = QString::fromUtf8(line.mid(open + 1, close - open - 1));
    st.ok = true;
    return st;
}

ProcStat ReadProcStat(const QString& procRoot, quint32 pid)
{
    if (pid == 0)
        return {};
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
    const long hz = ::sysconf(_SC_CLK_TCK);
    mTicksPerSecond = hz > 0 ? double(hz) : 100.0;
}

ProcCpuReader::~ProcCpuReader() { CloseStat(); }

void ProcCpuReader::CloseStat()
{
    if (mStatFd >= 0)
        ::close(mStatFd);
    mStatFd = -1;
    mStatPid = 0;
}

HW_HOT bool ProcCpuReader::ReadTicks(quint32 pid, quint64& cpuTicks, quint64& startTicks)
{
    if (pid == 0)
        return false;
    char buf[1024];
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (mStatPid != pid || mStatFd < 0) {
            CloseStat();
            const QByteArray path = QFile::encodeName(mRoot) + '/' + QByteArray::number(pid) + "/stat";
            mStatFd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
            if (mStatFd < 0)
                return false;
            mStatPid = pid;
        }
        // Read in place: the kernel writes the line afresh at offset 0. Once the
        // process is gone the read fails; the PID may since belong to another
        // process, so the file is opened once more by name.
        const ssize_t n = ::pread(mStatFd, buf, sizeof buf, 0);
        qsizetype open = 0, close = 0;
        if (n > 0 && FindName(buf, n, open, close) && ParseTicks(buf + close + 1, buf + n, cpuTicks, startTicks))
            return true;
        CloseStat();
    }
    return false;
}

double ProcCpuReader::LifetimeShare(quint64 cpuTicks, quint64 startTicks) const
{
    // Seconds since boot, the clock that the start time counts on.
    const QByteArray path = QFile::encodeName(mRoot) + "/uptime";
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0.0;
    char buf[64];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0)
        return 0.0;
    buf[n] = 0;
    bool ok = false;
    const double uptime = QByteArray(buf, n).split(' ').value(0).toDouble(&ok);
    const double lived = uptime - double(startTicks) / mTicksPerSecond;
    if (!ok || lived <= 0)
        return 0.0;
    return double(cpuTicks) / mTicksPerSecond / lived;
}

double ProcCpuReader::FirstCpuShare(quint32 pid)
{
    mLast.remove(pid);
    return CpuShare(pid);
}

HW_HOT double ProcCpuReader::CpuShare(quint32 pid)
{
    // The system's clock read here, not through a wrapper: one page less each second.
    const qint64 now = mNow ? mNow() : hw::MonotonicNs();
    // Readings of processes that left the front long ago only take room.
    constexpr qint64 kKeepNs = 600LL * 1000 * 1000 * 1000;
    if (now - mLastPruneNs > kKeepNs) {
        mLastPruneNs = now;
        mLast.removeIf([now](const auto& it) { return now - it.value().atNs > kKeepNs; });
    }

    quint64 cpuTicks = 0, startTicks = 0;
    if (!ReadTicks(pid, cpuTicks, startTicks)) {
        mLast.remove(pid);
        return 0.0;
    }
    const auto it = mLast.find(pid);
    if (it != mLast.end() && it->startTicks == startTicks && now > it->atNs && cpuTicks >= it->cpuTicks) {
        const double cpuSeconds = double(cpuTicks - it->cpuTicks) / mTicksPerSecond;
        const double wallSeconds = double(now - it->atNs) / 1e9;
        *it = Reading{startTicks, cpuTicks, now};
        return cpuSeconds / wallSeconds;
    }
    mLast.insert(pid, Reading{startTicks, cpuTicks, now});
    return LifetimeShare(cpuTicks, startTicks);
}

} // namespace hw
