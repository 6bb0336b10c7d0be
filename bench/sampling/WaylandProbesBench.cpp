// What the probes cost per heartbeat on Wayland against X11, measured in one run: a
// headless sway with a terminal in front, and an Xvfb with openbox and an xterm in
// front. One heartbeat asks what the sampling loop asks every second: whether the
// desktop can be seen, the front process, the idle time, keys, pointer, pen and what
// was worked since the last ask.
//
//   bench_wayland_probes [iterations]
//
// Prints medians in microseconds and the ratio (target: Wayland at most X11), and
// stops everything it started by PID. sway refuses root: run as root, it is started
// under uid 65534 with a runtime folder handed to that uid.
//
// Where a headless GNOME Shell runs, the GNOME probes beside them: Hourwright's
// extension tells the focus by signal, so a heartbeat takes the answer to the previous
// idle-time ask and sends the next one to mutter, without waiting.

#include "platform/gnome/GnomeProbes.h"
#include "platform/wayland/SocketPeers.h"
#include "platform/wayland/WaylandProbes.h"
#include "platform/x11/X11Probes.h"

#ifdef HW_BENCH_GNOME
#include "e2e/GnomeSession.h"
#endif

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

double MedianMicros(int n, const std::function<void()>& work)
{
    std::vector<double> t;
    t.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const auto a = std::chrono::steady_clock::now();
        work();
        t.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - a).count());
    }
    std::nth_element(t.begin(), t.begin() + t.size() / 2, t.end());
    return t[t.size() / 2];
}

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

struct Started {
    std::vector<std::unique_ptr<QProcess>> procs;
    ~Started()
    {
        for (auto it = procs.rbegin(); it != procs.rend(); ++it) {
            QProcess* p = it->get();
            if (p->state() == QProcess::NotRunning)
                continue;
            ::kill(pid_t(p->processId()), SIGTERM);
            if (!p->waitForFinished(5000)) {
                ::kill(pid_t(p->processId()), SIGKILL);
                p->waitForFinished(2000);
            }
        }
    }
    QProcess* Start(const QString& program, const QStringList& args, const QProcessEnvironment& env)
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->start(program, args);
        if (!p->waitForStarted(10000))
            return nullptr;
        procs.push_back(std::move(p));
        return procs.back().get();
    }
};

template <class Probes>
void Heartbeat(Probes& p)
{
    if (!p.CanSee())
        return;
    p.FrontProcess();
    p.IdleForMilliseconds();
    p.PointerActiveSinceLastAsk();
    p.Pointer();
    p.KeyPressedSinceLastAsk();
    p.KeysDown();
    p.Pen();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::max(100, atoi(argv[1])) : 2000;
    Started started;

    // X11: Xvfb, openbox, an xterm in front.
    QProcessEnvironment xenv = QProcessEnvironment::systemEnvironment();
    xenv.remove("WAYLAND_DISPLAY");
    QProcess* xvfb = started.Start("Xvfb", {"-displayfd", "1", "-noreset", "-nolisten", "tcp"}, xenv);
    QByteArray out;
    if (!xvfb || !WaitFor([&] {
            xvfb->waitForReadyRead(100);
            return (out += xvfb->readAllStandardOutput()).contains('\n');
        }, 30000)) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    const QString display = ":" + QString::fromLatin1(out.trimmed());
    xenv.insert("DISPLAY", display);
    started.Start("openbox", {"--sm-disable"}, xenv);
    QProcess* xterm = started.Start("xterm", {}, xenv);
    QString why;
    auto x11 = hw::X11Probes::Open(display.toLocal8Bit(), &why);
    if (!x11 || !xterm || !WaitFor([&] { return x11->FrontProcess() != 0; }, 30000)) {
        std::fprintf(stderr, "no xterm in front on X11: %s\n", qPrintable(why));
        return 1;
    }

    // Wayland: headless sway and foot.
    QTemporaryDir runtime;
    QFile conf(runtime.filePath("sway.conf"));
    if (!conf.open(QIODevice::WriteOnly) || conf.write("xwayland disable\n") < 0) {
        std::fprintf(stderr, "cannot write the sway configuration\n");
        return 1;
    }
    conf.close();
    QProcessEnvironment wenv = QProcessEnvironment::systemEnvironment();
    wenv.remove("DISPLAY");
    wenv.insert("XDG_RUNTIME_DIR", runtime.path());
    wenv.insert("WLR_BACKENDS", "headless");
    wenv.insert("WLR_LIBINPUT_NO_DEVICES", "1");
    wenv.insert("WLR_RENDERER", "pixman");
    QStringList swayArgs{"-c", conf.fileName()};
    QString sway = "sway";
    if (::geteuid() == 0) {
        if (::chown(QFile::encodeName(runtime.path()).constData(), 65534, 65534) != 0
            || ::chown(QFile::encodeName(conf.fileName()).constData(), 65534, 65534) != 0) {
            std::fprintf(stderr, "cannot hand the runtime folder to uid 65534\n");
            return 1;
        }
        swayArgs = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", sway} + swayArgs;
        sway = "setpriv";
    }
    QProcess* compositor = started.Start(sway, swayArgs, wenv);
    QString socket;
    if (!compositor || !WaitFor([&] {
            for (const QString& s : QDir(runtime.path()).entryList({"wayland-*"}, QDir::System))
                if (!s.endsWith(".lock"))
                    socket = runtime.filePath(s);
            return !socket.isEmpty() || compositor->state() == QProcess::NotRunning;
        }, 30000) || socket.isEmpty()) {
        std::fprintf(stderr, "sway did not start\n");
        return 1;
    }
    wenv.insert("WAYLAND_DISPLAY", socket);
    started.Start("foot", {"--app-id=bench"}, wenv);
    auto wayland = hw::WaylandProbes::Open(QFile::encodeName(socket), &why);
    if (!wayland || !WaitFor([&] { return wayland->FrontProcess() != 0; }, 30000)) {
        std::fprintf(stderr, "no terminal in front on Wayland: %s\n", qPrintable(why));
        return 1;
    }

    // Interleaved in blocks, so that a burst of load elsewhere hits both alike.
    std::vector<double> wb, xb, wt, xt;
    const int blocks = 10;
    for (int b = 0; b < blocks; ++b) {
        wb.push_back(MedianMicros(n / blocks, [&] { Heartbeat(*wayland); }));
        xb.push_back(MedianMicros(n / blocks, [&] { Heartbeat(*x11); }));
        wt.push_back(MedianMicros(n / blocks, [&] { wayland->BareRoundTrip(); }));
        xt.push_back(MedianMicros(n / blocks, [&] { x11->BareRoundTrip(); }));
    }
    const auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    const double w = median(wb), x = median(xb);
    std::printf("front app on Wayland: %s (PID %u)\n", qPrintable(wayland->ProcessName(wayland->FrontProcess())),
                wayland->ProcessPID(wayland->FrontProcess()));
    std::printf("probes per heartbeat, Wayland (%s)  median: %8.1f us  (%d runs)\n", qPrintable(wayland->WindowSource()),
                w, n);
    std::printf("probes per heartbeat, X11                     median: %8.1f us  (%d runs)\n", x, n);
    std::printf("bare round trip, Wayland                      median: %8.1f us\n", median(wt));
    std::printf("bare round trip, X11                          median: %8.1f us\n", median(xt));
    // Only when another window comes to the front on wlroots: its client is looked
    // for among the compositor's socket peers and every readable /proc/PID/fd.
    const double lookup = MedianMicros(50, [&] { hw::UniqueClientPid("bench", QFile::encodeName(socket), "/proc", 0); });
    std::printf("PID lookup via socket peers (window change)   median: %8.1f us  (50 runs, %d processes)\n", lookup,
                int(QDir("/proc").entryList({"[0-9]*"}, QDir::Dirs).size()));
    std::printf("  of which the kernel's list of peers         median: %8.1f us\n",
                MedianMicros(50, [&] { hw::ClientEndsOf(QFile::encodeName(socket)); }));
    std::printf("Wayland / X11 per heartbeat = %.2f   (target: at most 1)\n", w / x);

#ifdef HW_BENCH_GNOME
    // GNOME: a headless shell with the extension and a terminal in front.
    hw::test::GnomeSession gnome;
    QString problem;
    bool cannotRun = false;
    if (!gnome.Start(QStringLiteral(HW_SOURCE_DIR "/gnome-extension/gnome-43"), {}, &problem, &cannotRun)) {
        std::printf("GNOME: not measured, %s\n", qPrintable(problem));
        return 0;
    }
    const qint64 terminal = gnome.StartTerminal(QStringLiteral("bench"));
    auto probes = hw::GnomeProbes::Open(&why, gnome.BusAddress());
    if (!terminal || !probes || !gnome.Focus(terminal)
        || !hw::test::WaitUntil([&] { return probes->ProcessPID(probes->FrontProcess()) == quint32(terminal); }, 30000)) {
        std::fprintf(stderr, "no terminal in front on GNOME: %s\n", qPrintable(why + probes->Blindness()));
        return 1;
    }
    std::vector<double> gb, gt, xb2;
    for (int b = 0; b < blocks; ++b) {
        // Each heartbeat finds the previous one's idle-time answer, as it does a second
        // later in the program: the wait for it is not the heartbeat's.
        std::vector<double> t;
        for (int i = 0; i < n / blocks; ++i) {
            probes->WaitForIdleAnswer();
            t.push_back(MedianMicros(1, [&] { Heartbeat(*probes); }));
        }
        std::nth_element(t.begin(), t.begin() + t.size() / 2, t.end());
        gb.push_back(t[t.size() / 2]);
        xb2.push_back(MedianMicros(n / blocks, [&] { Heartbeat(*x11); }));
        gt.push_back(MedianMicros(n / blocks, [&] { probes->BareRoundTrip(); }));
    }
    const double g = median(gb), x2 = median(xb2);
    std::printf("probes per heartbeat, GNOME (extension)       median: %8.1f us  (%d runs)\n", g, n);
    std::printf("bare round trip, session bus                  median: %8.1f us\n", median(gt));
    std::printf("GNOME / X11 per heartbeat = %.2f\n", g / x2);
#endif
    return 0;
}
