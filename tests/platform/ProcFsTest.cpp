// Reading processes from /proc: the status line, and the processor share since the
// previous reading.

#include "platform/ProcFs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QThread>

#include <csignal>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray StatLine(const QByteArray& comm, quint64 utime, quint64 stime, quint64 start)
{
    // pid (comm) state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt
    // utime stime cutime cstime priority nice threads itrealvalue starttime vsize ...
    return "123 (" + comm + ") S 1 123 123 0 -1 4194304 10 0 0 0 " + QByteArray::number(utime) + " "
        + QByteArray::number(stime) + " 0 0 20 0 1 0 " + QByteArray::number(start) + " 1000 10 18446744073709551615\n";
}

TEST(ProcStat, ReadsANameWithBlanksAndParentheses)
{
    const hw::ProcStat st = hw::ParseProcStat(StatLine("my (odd) app", 70, 30, 5555));
    ASSERT_TRUE(st.ok);
    EXPECT_EQ(st.comm, "my (odd) app");
    EXPECT_EQ(st.cpuTicks, 100u);
    EXPECT_EQ(st.startTicks, 5555u);
}

TEST(ProcStat, RefusesTruncatedOrGarbledLines)
{
    for (const QByteArray& line : {QByteArray(), QByteArray("123 (x) S 1 2"), QByteArray("no parentheses at all"),
                                   StatLine("x", 1, 2, 5555).replace(" 5555", " x")})
        EXPECT_FALSE(hw::ParseProcStat(line).ok) << line.constData();
}

class CpuReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile f(dir.path() + "/uptime");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("100.50 180.00\n");
    }
    QString StatPath(quint32 pid) const { return dir.path() + "/" + QString::number(pid) + "/stat"; }
    // CPU time since start over time since start, with the uptime file's 100.5 s.
    double Lifetime(quint64 cpuTicks, quint64 start) const { return (cpuTicks / hz) / (100.5 - start / hz); }
    void Write(quint32 pid, quint64 cpuTicks, quint64 start)
    {
        QDir(dir.path()).mkpath(QString::number(pid));
        QFile f(StatPath(pid));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(StatLine("app", cpuTicks, 0, start));
    }
    void Gone(quint32 pid) { QDir(dir.path() + "/" + QString::number(pid)).removeRecursively(); }
    double Read(quint32 pid, double atSeconds)
    {
        nowNs = qint64(atSeconds * 1e9);
        return reader.CpuShare(pid);
    }

    QTemporaryDir dir;
    qint64 nowNs = 0;
    const double hz = double(::sysconf(_SC_CLK_TCK));
    hw::ProcCpuReader reader{dir.path(), [this] { return nowNs; }};
};

TEST_F(CpuReader, IsTheCpuTimeSinceThePreviousReadingOverTheWallTime)
{
    Write(7, 1000, 50);
    EXPECT_DOUBLE_EQ(Read(7, 10.0), Lifetime(1000, 50)) << "a first reading: the lifetime average";
    Write(7, 1000 + quint64(hz / 4), 50);
    EXPECT_DOUBLE_EQ(Read(7, 11.0), 0.25);
    Write(7, 1000 + quint64(hz / 4) + quint64(hz * 3), 50);
    EXPECT_DOUBLE_EQ(Read(7, 13.0), 1.5) << "a busy process with two threads passes 1";
}

TEST_F(CpuReader, APidTakenOverByAnotherProcessStartsAfresh)
{
    Write(7, 1000, 50);
    Read(7, 10.0);
    Write(7, 5, 9999); // the old process ended, a new one got its number
    EXPECT_DOUBLE_EQ(Read(7, 11.0), Lifetime(5, 9999));
    Write(7, 5 + quint64(hz), 9999);
    EXPECT_DOUBLE_EQ(Read(7, 13.0), 0.5);
}

TEST_F(CpuReader, AFirstReadingForgetsTheTimeInTheBackground)
{
    Write(7, 1000, 50);
    Read(7, 10.0);
    Write(7, 1000 + quint64(hz * 3), 50); // 3 s of processor time in 300 s behind
    nowNs = qint64(310.0 * 1e9);
    EXPECT_DOUBLE_EQ(reader.FirstCpuShare(7), Lifetime(1000 + quint64(hz * 3), 50));
    Write(7, 1000 + quint64(hz * 3) + quint64(hz / 2), 50);
    EXPECT_DOUBLE_EQ(Read(7, 311.0), 0.5) << "measured from the first reading, not from before";
}

TEST_F(CpuReader, ReadsTheFrontProcessInPlaceThroughTheFileKeptOpen)
{
    Write(7, 1000, 50);
    Read(7, 10.0);
    QFile f(StatPath(7));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(QFile::remove(StatPath(7))); // no longer there by name
    f.write(StatLine("app", 1000 + quint64(hz), 0, 50));
    f.flush();
    EXPECT_DOUBLE_EQ(Read(7, 11.0), 1.0);
}

TEST_F(CpuReader, AGoneProcessReadsZero)
{
    Write(7, 1000, 50);
    Read(7, 10.0);
    Gone(7);
    EXPECT_EQ(Read(7, 11.0), 0.0);
    EXPECT_EQ(Read(0, 12.0), 0.0);
    EXPECT_EQ(Read(4000000, 12.0), 0.0);
}

TEST(CpuReaderOnTheRealProc, SeesThisProcessWorking)
{
    hw::ProcCpuReader reader;
    const quint32 self = quint32(::getpid());
    const double lifetime = reader.CpuShare(self);
    EXPECT_GE(lifetime, 0.0);
    EXPECT_LE(lifetime, QThread::idealThreadCount() + 0.5);
    // Half a second of processor time, however long the loaded machine takes for it.
    const std::clock_t until = std::clock() + CLOCKS_PER_SEC / 2;
    volatile double sink = 0;
    while (std::clock() < until)
        sink = sink + 1.0;
    const double share = reader.CpuShare(self);
    EXPECT_GT(share, 0.05);
    EXPECT_LT(share, 2.5);
}

TEST(CpuReaderOnTheRealProc, AProcessThatEndedReadsZeroThoughItsFileWasOpen)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    hw::ProcCpuReader reader;
    reader.CpuShare(quint32(child));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(reader.CpuShare(quint32(child)), 0.0);
}

} // namespace
