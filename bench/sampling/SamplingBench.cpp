// What one heartbeat costs on a real X server, against the two yardsticks it must
// beat: one bare X round trip, and spawning the process-status command once (the way
// the processor share used to be read).
//
//   bench_sampling [iterations]        (HW_BENCH_PARTS=1 also times the parts)
//
// Starts its own Xvfb (with openbox and an xterm in front), measures, prints medians
// in microseconds and the two ratios, and stops everything it started by PID.

#include "platform/Clock.h"
#include "platform/ProcFs.h"
#include "platform/x11/X11Probes.h"
#include "sampling/HourwiseMgr.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

double MedianMicros(int n, const std::function<void()>& work)
{
    std::vector<double> t;
    t.reserve(n);
    for (int i = 0; i < n; ++i) {
        const auto a = std::chrono::steady_clock::now();
        work();
        const auto b = std::chrono::steady_clock::now();
        t.push_back(std::chrono::duration<double, std::micro>(b - a).count());
    }
    std::nth_element(t.begin(), t.begin() + n / 2, t.end());
    return t[n / 2];
}

// "ps -c -opcpu -p PID", spawned directly (no shell in between, the cheapest form)
// and read to its end.
bool SpawnPs(pid_t pid)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    const std::string p = std::to_string(pid);
    char* argv[] = {const_cast<char*>("ps"), const_cast<char*>("-c"), const_cast<char*>("-opcpu"),
                    const_cast<char*>("-p"), const_cast<char*>(p.c_str()), nullptr};
    pid_t child = 0;
    const int rc = posix_spawnp(&child, "ps", &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    char buf[256];
    while (rc == 0 && ::read(fds[0], buf, sizeof buf) > 0) {
    }
    ::close(fds[0]);
    int status = 0;
    return rc == 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Started {
    std::vector<QProcess*> procs;
    ~Started()
    {
        for (auto it = procs.rbegin(); it != procs.rend(); ++it) {
            QProcess* p = *it;
            if (p->state() != QProcess::NotRunning) {
                ::kill(pid_t(p->processId()), SIGTERM);
                if (!p->waitForFinished(5000)) {
                    ::kill(pid_t(p->processId()), SIGKILL);
                    p->waitForFinished(2000);
                }
            }
            delete p;
        }
    }
    QProcess* Start(const QString& program, const QStringList& args, const QString& display)
    {
        auto* p = new QProcess;
        if (!display.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("DISPLAY"), display);
            p->setProcessEnvironment(env);
        }
        procs.push_back(p);
        p->start(program, args);
        return p->waitForStarted(10000) ? p : nullptr;
    }
};

bool WaitFor(const std::function<bool()>& cond, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::max(11, atoi(argv[1])) : 2001;

    Started started;
    QProcess* xvfb = started.Start("Xvfb", {"-displayfd", "1", "-noreset", "-nolisten", "tcp"}, {});
    QByteArray out;
    const auto displayNumberRead = [&] {
        xvfb->waitForReadyRead(100);
        return (out += xvfb->readAllStandardOutput()).contains('\n');
    };
    if (!xvfb || !WaitFor(displayNumberRead, 30000)) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    const QString display = ":" + QString::fromLatin1(out.trimmed());
    started.Start("openbox", {"--sm-disable"}, display);
    QProcess* xterm = started.Start("xterm", {}, display);
    if (!xterm) {
        std::fprintf(stderr, "xterm did not start\n");
        return 1;
    }

    QString why;
    auto probes = hw::X11Probes::Open(display.toLocal8Bit(), &why);
    if (!probes) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    const auto activate = [&] {
        QProcess tool;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("DISPLAY"), display);
        tool.setProcessEnvironment(e);
        tool.start("timeout", {"5", "xdotool", "search", "--pid", QString::number(xterm->processId()), "--class",
                               "^XTerm$", "windowactivate"});
        tool.waitForFinished(10000);
    };
    if (!WaitFor([&] { return (probes->FrontProcess() >> 32) == quint64(xterm->processId()) || (activate(), false); },
                 30000)) {
        std::fprintf(stderr, "the xterm never came to the front\n");
        return 1;
    }

    QTemporaryDir dir;
    hw::FakeClock clock; // standing still: every heartbeat is an ordinary second of one segment
    hw::ProcCpuReader cpu;
    hw::HourwiseEnv env;
    env.dataFolder = dir.path();
    env.clock = &clock;
    env.processProbe = probes.get();
    env.inputProbe = probes.get();
    env.cpuProbe = &cpu;
    hw::HourwiseMgr mgr(env);
    mgr.Init();
    mgr.Heartbeat->stop();

    if (!SpawnPs(pid_t(xterm->processId()))) {
        std::fprintf(stderr, "\"ps -c -opcpu -p\" cannot be run here (procps missing?)\n");
        return 1;
    }
    for (int i = 0; i < 50; ++i) { // warm up: caches, the first sample, the first /proc reading
        mgr.NextProcessFrame();
        probes->BareRoundTrip();
    }
    // Interleaved in blocks, so that a burst of load elsewhere hits all three alike.
    std::vector<double> beat, trip, ps;
    const int blocks = 10;
    const int psPerBlock = std::max(1, n / 200);
    for (int b = 0; b < blocks; ++b) {
        beat.push_back(MedianMicros(n / blocks, [&] { mgr.NextProcessFrame(); }));
        trip.push_back(MedianMicros(n / blocks, [&] { probes->BareRoundTrip(); }));
        ps.push_back(MedianMicros(psPerBlock, [&] { SpawnPs(pid_t(xterm->processId())); }));
    }
    const auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    const double heartbeat = median(beat), roundTrip = median(trip), spawn = median(ps);
    if (qEnvironmentVariableIsSet("HW_BENCH_PARTS")) {
        const quint32 pid = quint32(xterm->processId());
        std::printf("parts: front process %.1f us, front and input %.1f us, processor share %.1f us\n",
                    MedianMicros(n, [&] { probes->FrontProcess(); }), MedianMicros(n, [&] {
                        probes->FrontProcess();
                        probes->IdleForMilliseconds();
                        probes->KeysDown();
                        probes->Pointer();
                        probes->Pen();
                    }),
                    MedianMicros(n, [&] { cpu.CpuShare(pid); }));
    }
    const hw::AppSample* s = mgr.Mgr.isEmpty() ? nullptr : mgr.Mgr.first().get();

    std::printf("sampled application: %s (%d seconds accumulated)\n", s ? qPrintable(s->Name) : "-",
                s ? s->ActiveSeconds() : 0);
    std::printf("heartbeat (all probes + accumulator) median: %9.1f us  (%d runs)\n", heartbeat, n);
    std::printf("bare X round trip                    median: %9.1f us  (%d runs)\n", roundTrip, n);
    std::printf("spawning \"ps -c -opcpu -p PID\"       median: %9.1f us  (%d runs)\n", spawn, blocks * psPerBlock);
    std::printf("heartbeat / round trip = %.2f   (target: at most 4)\n", heartbeat / roundTrip);
    std::printf("ps spawn / heartbeat   = %.1f   (target: at least 50)\n", spawn / heartbeat);
    mgr.CleanUp();
    return 0;
}
