#pragma once
// A KWin compositor for one test (kwin_wayland --virtual inside dbus-run-session)
// with KWin's Xwayland and X terminals (foot cannot run on KWin's virtual output): the
// first, class HwFirst, started by KWin; the second, HwSecond, when the test asks, so
// that the order in which they map (and KWin activates them) is the test's. Everything
// it started is stopped by PID when it ends.

#include "support/ProcessRunner.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

namespace hw::test {

// KWin shows its window list only to programs with an installed desktop entry naming
// their absolute path and asking for the interface: this test binary gets one, in a
// data folder of the compositor's own.
class KWinSession {
public:
    ~KWinSession()
    {
        // dbus-run-session leaves its children running when it is ended: everything
        // started under it (the bus, KWin, Xwayland, the terminals) is stopped by PID.
        std::vector<pid_t> all;
        for (const auto& p : mProcs)
            if (p->state() != QProcess::NotRunning) // an ended one has no PID (0): never its "children"
                for (quint32 d : Descendants(quint32(p->processId())))
                    all.push_back(pid_t(d));
        for (const char* cls : {"HwFirst", "HwSecond"})
            if (const quint32 t = TerminalPid(cls))
                all.push_back(pid_t(t));
        for (pid_t d : all)
            ::kill(d, SIGTERM);
        for (int i = 0; i < 50 && std::any_of(all.begin(), all.end(), [](pid_t d) { return ::kill(d, 0) == 0; }); ++i)
            QThread::msleep(100);
        for (pid_t d : all)
            ::kill(d, SIGKILL);
        for (auto it = mProcs.rbegin(); it != mProcs.rend(); ++it) {
            StopProcess(it->get());
        }
    }
    // Starts KWin with desktop entries that let the programs at clientPaths see the
    // window list; false, with the reason in *problem, where KWin cannot run.
    bool Start(const QStringList& clientPaths, QString* problem)
    {
        const QString kwin = QStandardPaths::findExecutable("kwin_wayland");
        const QString dbus = QStandardPaths::findExecutable("dbus-run-session");
        if (kwin.isEmpty() || dbus.isEmpty() || QStandardPaths::findExecutable("Xwayland").isEmpty()
            || QStandardPaths::findExecutable("xterm").isEmpty()) {
            *problem = "kwin_wayland, dbus-run-session, Xwayland or xterm is not installed";
            return false;
        }
        QDir root(mRoot.path());
        root.mkpath("data/applications");
        root.mkpath("home");
        for (int i = 0; i < clientPaths.size(); ++i) {
            QFile entry(root.filePath(QStringLiteral("data/applications/hourwright-wayland-test-%1.desktop").arg(i)));
            if (!entry.open(QIODevice::WriteOnly)
                || entry.write("[Desktop Entry]\nType=Application\nName=Hourwright Wayland test\nExec="
                               + QFile::encodeName(clientPaths[i])
                               + "\nNoDisplay=true\nX-KDE-Wayland-Interfaces=org_kde_plasma_window_management,"
                                 "org_kde_kwin_idle\n")
                       < 0) {
                *problem = "cannot write the desktop entry";
                return false;
            }
        }
        // The packaged binary carries a file capability that some containers refuse to
        // run; a plain copy runs anywhere.
        const QString copy = root.filePath("kwin_wayland");
        if (!QFile::copy(kwin, copy)) {
            *problem = "cannot copy kwin_wayland";
            return false;
        }
        mEnv = QProcessEnvironment::systemEnvironment();
        mEnv.remove("DISPLAY");
        mEnv.remove("WAYLAND_DISPLAY");
        mEnv.insert("XDG_RUNTIME_DIR", mRoot.path());
        mEnv.insert("HOME", root.filePath("home"));
        mEnv.insert("XDG_CONFIG_HOME", root.filePath("home"));
        mEnv.insert("XDG_DATA_HOME", root.filePath("data"));
        mEnv.insert("XDG_CACHE_HOME", root.filePath("cache"));
        mEnv.remove("QT_QPA_PLATFORM");
        // foot divides by the output's physical size, which the virtual output leaves
        // unset: the clients are X terminals under KWin's Xwayland, started by KWin.
        QProcess* k = Spawn(dbus, {"--", copy, "--virtual", "--xwayland", "--socket=hw-kwin", "--no-lockscreen",
                                   "--no-global-shortcuts", "xterm -class HwFirst"});
        mSocket = root.filePath("hw-kwin");
        if (!k || !WaitUntil([&] { return QFile::exists(mSocket) || k->state() == QProcess::NotRunning; }, 30000)
            || k->state() == QProcess::NotRunning) {
            *problem = "kwin_wayland did not start: " + QString::fromLocal8Bit(k ? k->readAll().right(400) : "");
            return false;
        }
        mEnv.insert("WAYLAND_DISPLAY", mSocket);
        return true;
    }
    QString Socket() const { return mSocket; }
    // Every process below the given one, children before their own children.
    static std::vector<quint32> Descendants(quint32 root)
    {
        if (root == 0)
            return {}; // below 0 would be every process of the machine

        QHash<quint32, quint32> parent;
        for (const QString& e : QDir("/proc").entryList({"[0-9]*"}, QDir::Dirs)) {
            QFile f("/proc/" + e + "/stat");
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = f.readAll();
            const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
            parent.insert(e.toUInt(), rest.value(1).toUInt());
        }
        std::vector<quint32> out{};
        std::vector<quint32> todo{root};
        while (!todo.empty()) {
            const quint32 p = todo.back();
            todo.pop_back();
            for (auto it = parent.cbegin(); it != parent.cend(); ++it)
                if (it.value() == p) {
                    out.push_back(it.key());
                    todo.push_back(it.key());
                }
        }
        return out;
    }
    // The PID of the terminal started with the given class in this session (KWin
    // starts them detached: found by the runtime folder in their environment); 0 if none.
    quint32 TerminalPid(const char* cls) const
    {
        const QByteArray mine = "XDG_RUNTIME_DIR=" + QFile::encodeName(mRoot.path());
        for (const QString& e : QDir("/proc").entryList({"[0-9]*"}, QDir::Dirs)) {
            QFile comm("/proc/" + e + "/comm");
            QFile cmd("/proc/" + e + "/cmdline");
            QFile env("/proc/" + e + "/environ");
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "xterm" && cmd.open(QIODevice::ReadOnly)
                && cmd.readAll().replace('\0', ' ').contains(QByteArray("-class ") + cls)
                && env.open(QIODevice::ReadOnly) && env.readAll().split('\0').contains(mine))
                return e.toUInt();
        }
        return 0;
    }
    // Starts the second terminal on KWin's Xwayland, found through the first one's
    // environment (KWin picks the display and its authority file); false without it.
    bool StartSecondTerminal()
    {
        const quint32 first = TerminalPid("HwFirst");
        QFile env(QStringLiteral("/proc/%1/environ").arg(first));
        if (!first || !env.open(QIODevice::ReadOnly))
            return false;
        QProcessEnvironment x = mEnv;
        bool display = false;
        for (const QByteArray& kv : env.readAll().split('\0')) {
            if (kv.startsWith("DISPLAY=") || kv.startsWith("XAUTHORITY=")) {
                const int eq = kv.indexOf('=');
                x.insert(QString::fromLocal8Bit(kv.left(eq)), QString::fromLocal8Bit(kv.mid(eq + 1)));
                display = display || kv.startsWith("DISPLAY=");
            }
        }
        if (!display)
            return false;
        // Detached like the first, so that the test may end it by PID (TerminalPid)
        // and the session stops it by that PID as well.
        QProcess p;
        p.setProcessEnvironment(x);
        p.setProgram(QStringLiteral("xterm"));
        p.setArguments({"-class", "HwSecond"});
        return p.startDetached();
    }
    QProcess* Spawn(const QString& program, const QStringList& args)
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(mEnv);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(program, args);
        if (!p->waitForStarted(10000))
            return nullptr;
        mProcs.push_back(std::move(p));
        return mProcs.back().get();
    }
    QProcessEnvironment Environment() const { return mEnv; }

private:
    QTemporaryDir mRoot;
    QProcessEnvironment mEnv;
    QString mSocket;
    std::vector<std::unique_ptr<QProcess>> mProcs;
};

} // namespace hw::test
