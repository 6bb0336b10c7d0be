// What one heartbeat costs on a real X server, against the two yardsticks it must
// beat: one bare X round trip, and spawning the process-status command once (the way
// the processor share used to be read). Also the two heartbeats that do more than an
// ordinary second: one at which another window has come to the front, and one that
// ends a segment (every sample writes its row). The clock moves one second per
// heartbeat, as it does in the program.
//
// Each kind of heartbeat also says how many X round trips it made, as the probes count
// them (a wait for an answer that had to be sent for): none on an ordinary second
// while the probes listen, at most two when another window has come to the front.
//
//   bench_sampling [iterations]        (HW_BENCH_PARTS=1 also times the parts;
//                                       HOURWRIGHT_X11_PROBES=poll: the polling probes)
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
    QProcess* xterm2 = started.Start("xterm", {}, display);
    if (!xterm || !xterm2) {
        std::fprintf(stderr, "xterm did not start\n");
        return 1;
    }

    QString why;
    auto probes = hw::X11Probes::Open(display.toLocal8Bit(), &why);
    if (!probes) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    const auto activateOne = [&](QProcess* which) {
        QProcess tool;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("DISPLAY"), display);
        tool.setProcessEnvironment(e);
        // --all: the pid and the class, not either (both xterms have that class).
        tool.start("timeout", {"5", "xdotool", "search", "--sync", "--all", "--pid", QString::number(which->processId()),
                               "--class", "^XTerm$", "windowactivate", "--sync"});
        tool.waitForFinished(10000);
    };
    const auto activate = [&] { activateOne(xterm); };
    if (!WaitFor([&] { return (probes->FrontProcess() >> 32) == quint64(xterm->processId()) || (activate(), false); },
                 30000)) {
        std::fprintf(stderr, "the xterm never came to the front\n");
        return 1;
    }

    QTemporaryDir dir;
    hw::FakeClock clock; // moved one second before every heartbeat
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
    // One heartbeat a second after the last. An ordinary heartbeat must not end the
    // segment: the one that would is run first, untimed.
    const auto secondsIntoSegment = [&] { return mgr.TimeSegment.secsTo(clock.Now()); };
    const auto beat = [&] {
        clock.Advance(1);
        mgr.NextProcessFrame();
    };
    const auto plainBeat = [&] {
        if (secondsIntoSegment() >= 299)
            beat();
    };
    for (int i = 0; i < 50; ++i) { // warm up: caches, the first sample, the first /proc reading
        beat();
        probes->BareRoundTrip();
    }
    // Interleaved in blocks, so that a burst of load elsewhere hits all three alike.
    std::vector<double> beats, trip, ps;
    std::vector<int> beatTrips;
    const int blocks = 10;
    const int psPerBlock = std::max(1, n / 200);
    for (int b = 0; b < blocks; ++b) {
        std::vector<double> t;
        for (int i = 0; i < n / blocks; ++i) {
            plainBeat();
            clock.Advance(1);
            const int before = probes->RoundTrips();
            t.push_back(MedianMicros(1, [&] { mgr.NextProcessFrame(); }));
            beatTrips.push_back(probes->RoundTrips() - before);
        }
        std::nth_element(t.begin(), t.begin() + t.size() / 2, t.end());
        beats.push_back(t[t.size() / 2]);
        trip.push_back(MedianMicros(n / blocks, [&] { probes->BareRoundTrip(); }));
        ps.push_back(MedianMicros(psPerBlock, [&] { SpawnPs(pid_t(xterm->processId())); }));
    }

    // Heartbeats at which the other xterm has just come to the front (activated, and
    // the window manager done, before the clock starts).
    const int changes = std::max(11, n / 20);
    std::vector<double> change;
    std::vector<int> changeTrips;
    for (int i = 0; i < changes; ++i) {
        plainBeat();
        activateOne(i % 2 ? xterm : xterm2);
        clock.Advance(1);
        const int before = probes->RoundTrips();
        change.push_back(MedianMicros(1, [&] { mgr.NextProcessFrame(); }));
        changeTrips.push_back(probes->RoundTrips() - before);
    }
    activate();
    beat();

    // Heartbeats that end a segment: the clock is set to the segment's last second.
    std::vector<double> segmentEnd;
    for (int i = 0; i < changes; ++i) {
        beat(); // the front application has a second in this segment
        clock.Advance(299 - secondsIntoSegment());
        segmentEnd.push_back(MedianMicros(1, beat));
    }

    const auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    const double heartbeat = median(beats), roundTrip = median(trip), spawn = median(ps);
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
    const auto tripsLine = [](const char* what, const std::vector<int>& v) {
        const int most = v.empty() ? 0 : *std::max_element(v.begin(), v.end());
        long total = 0;
        for (int t : v)
            total += t;
        std::printf("X round trips, %-26s %ld in %zu heartbeats (at most %d in one)\n", what, total, v.size(), most);
    };
    std::printf("probes: %s\n", probes->Listens() ? "listening for changes" : "polling every second");
    tripsLine("ordinary seconds:", beatTrips);
    tripsLine("another window in front:", changeTrips);
    std::printf("heartbeat, ordinary second           median: %9.1f us  (%d runs)\n", heartbeat, n);
    std::printf("heartbeat, another window in front   median: %9.1f us  (%d runs)\n", median(change), changes);
    std::printf("heartbeat that ends a segment        median: %9.1f us  (%d runs)\n", median(segmentEnd), changes);
    std::printf("bare X round trip                    median: %9.1f us  (%d runs)\n", roundTrip, n);
    std::printf("spawning \"ps -c -opcpu -p PID\"       median: %9.1f us  (%d runs)\n", spawn, blocks * psPerBlock);
    std::printf("heartbeat / round trip = %.2f   (target: at most 4)\n", heartbeat / roundTrip);
    std::printf("ps spawn / heartbeat   = %.1f   (target: at least 50)\n", spawn / heartbeat);
    mgr.CleanUp();
    return 0;
}
