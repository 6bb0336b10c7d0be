#pragma once
// A headless GNOME Shell for one test: its own session bus and a private stand-in for
// the system bus, private HOME and XDG folders, Hourwright's extension installed and
// enabled before the shell starts, and foot terminals as its clients. Started by
// root, everything runs as the unprivileged uid 65534. When it ends, every process
// that carries the session's runtime folder in its environment (the buses, the
// shell, the services the bus started, the terminals) is stopped by its PID. The
// shell's own exit status is never judged: it may crash on SIGTERM.

#include "support/ProcessRunner.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <memory>
#include <unistd.h>
#include <vector>

namespace hw::test {

class GnomeSession {
public:
    static constexpr char kUuid[] = "hourwright-focus@brackenholt.com";

    GnomeSession() : mRoot(QDir::tempPath() + QStringLiteral("/hw-gnome-XXXXXX")) {}
    ~GnomeSession()
    {
        if (mBusOpen)
            QDBusConnection::disconnectFromBus(mBusName);
        StopAll();
    }

    // Starts the shell and waits until the extension answers. False, with the reason
    // in *problem, where the shell cannot run here; *cannotRun tells that case from a
    // shell that runs but does not load the extension.
    bool Start(const QString& extensionSource, const QMap<QString, QString>& desktopEntries, QString* problem,
               bool* cannotRun)
    {
        *cannotRun = true;
        for (const char* tool : {"gnome-shell", "dbus-daemon", "gsettings", "foot"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                *problem = QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
                return false;
            }
        if (::geteuid() == 0 && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()) {
            *problem = QStringLiteral("setpriv is missing: the shell must not run as root");
            return false;
        }
        if (!mRoot.isValid()) {
            *problem = QStringLiteral("no temporary folder");
            return false;
        }
        const QDir root(mRoot.path());
        mRun = root.filePath(QStringLiteral("run"));
        const QString home = root.filePath(QStringLiteral("home"));
        const QString data = home + QStringLiteral("/.local/share");
        const QString ext = data + QStringLiteral("/gnome-shell/extensions/") + QLatin1String(kUuid);
        for (const QString& d : {mRun, ext, data + QStringLiteral("/applications"), home + QStringLiteral("/.config"),
                                 home + QStringLiteral("/.cache")})
            root.mkpath(d);
        QFile::setPermissions(mRun, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        for (const QString& f : {QStringLiteral("metadata.json"), QStringLiteral("extension.js")})
            if (!QFile::copy(extensionSource + QLatin1Char('/') + f, ext + QLatin1Char('/') + f)) {
                *problem = QStringLiteral("cannot copy the extension from ") + extensionSource;
                *cannotRun = false;
                return false;
            }
        for (auto it = desktopEntries.cbegin(); it != desktopEntries.cend(); ++it)
            Write(data + QStringLiteral("/applications/") + it.key() + QStringLiteral(".desktop"), it.value().toUtf8());
        // Any user may connect: the test and the program run as root beside the shell.
        const QString conf = root.filePath(QStringLiteral("bus.conf"));
        Write(conf, "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                    "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                    "<busconfig><type>session</type><keep_umask/><listen>unix:tmpdir=/tmp</listen>"
                    "<auth>EXTERNAL</auth><standard_session_servicedirs/>"
                    "<policy context=\"default\"><allow user=\"*\"/><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                    "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        if (::geteuid() == 0 && !ChownTree(mRoot.path())) {
            *problem = QStringLiteral("cannot hand the session's folders to uid 65534");
            return false;
        }
        mBusAddress = QStringLiteral("unix:path=") + mRun + QStringLiteral("/bus");
        mEnv = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP",
                              "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM"})
            mEnv.remove(QString::fromLatin1(v));
        mEnv.insert(QStringLiteral("HOME"), home);
        // uid 65534's login shell is nologin: a terminal that fell back on it would
        // close at once where the caller's environment names no shell.
        mEnv.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/sh"));
        mEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), mRun);
        mEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        mEnv.insert(QStringLiteral("XDG_DATA_HOME"), data);
        mEnv.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        mEnv.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), mBusAddress);
        mEnv.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=") + mRun + QStringLiteral("/system_bus"));
        for (const char* bus : {"bus", "system_bus"}) {
            const QString socket = mRun + QLatin1Char('/') + QLatin1String(bus);
            if (!Spawn(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + conf,
                                                        QStringLiteral("--address=unix:path=") + socket, QStringLiteral("--nofork")})
                || !WaitUntil([&] { return QFile::exists(socket); }, 20000)) {
                *problem = QStringLiteral("dbus-daemon did not start");
                return false;
            }
        }
        if (Tool(QStringLiteral("gsettings"), {QStringLiteral("set"), QStringLiteral("org.gnome.shell"),
                                               QStringLiteral("enabled-extensions"),
                                               QStringLiteral("['%1']").arg(QLatin1String(kUuid))})
                .isNull()) {
            *problem = QStringLiteral("gsettings cannot enable the extension");
            return false;
        }
        mShell = Spawn(QStringLiteral("gnome-shell"),
                       {QStringLiteral("--headless"), QStringLiteral("--unsafe-mode"), QStringLiteral("--wayland"),
                        QStringLiteral("--no-x11"), QStringLiteral("--virtual-monitor"), QStringLiteral("1280x800"),
                        QStringLiteral("--wayland-display=hw-gnome")});
        if (!mShell) {
            *problem = QStringLiteral("gnome-shell cannot be started");
            return false;
        }
        mBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(mBusAddress, mBusName));
        mBusOpen = true;
        if (!mBus->isConnected()) {
            *problem = QStringLiteral("the session bus does not take a connection: ") + mBus->lastError().message();
            return false;
        }
        // Ready when the shell lists the extension as enabled and its name is owned.
        const bool ready = WaitUntil(
            [&] { return mShell->state() == QProcess::NotRunning || (ExtensionState() == 1 && FocusServiceOwned()); },
            120000);
        if (mShell->state() == QProcess::NotRunning) {
            *problem = QStringLiteral("gnome-shell ended at start: ") + QString::fromLocal8Bit(mShell->readAll().right(800));
            return false;
        }
        *cannotRun = false;
        if (!ready) {
            *problem = QStringLiteral("the extension did not come up (state %1): %2")
                           .arg(ExtensionState())
                           .arg(QString::fromLocal8Bit(mShell->readAll().right(800)));
            return false;
        }
        // GNOME 43 opens the overview at start, and new windows would not get the focus.
        QDBusMessage set = QDBusMessage::createMethodCall("org.gnome.Shell", "/org/gnome/Shell",
                                                          "org.freedesktop.DBus.Properties", "Set");
        set << QStringLiteral("org.gnome.Shell") << QStringLiteral("OverviewActive") << QVariant::fromValue(QDBusVariant(false));
        mBus->call(set, QDBus::Block, 10000);
        mEnv.insert(QStringLiteral("WAYLAND_DISPLAY"), mRun + QStringLiteral("/hw-gnome"));
        return true;
    }

    QString BusAddress() const { return mBusAddress; }
    QDBusConnection& Bus() { return *mBus; }
    // What Hourwright needs to find this desktop.
    QStringList AppEnvironment() const
    {
        return {QStringLiteral("WAYLAND_DISPLAY=") + mRun + QStringLiteral("/hw-gnome"), QStringLiteral("DISPLAY="),
                QStringLiteral("XDG_SESSION_TYPE=wayland"), QStringLiteral("XDG_CURRENT_DESKTOP=GNOME"),
                QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + mBusAddress,
                QStringLiteral("XDG_DATA_HOME=") + mEnv.value(QStringLiteral("XDG_DATA_HOME"))};
    }

    // Runs JavaScript in the shell (it runs with --unsafe-mode); the result as JSON,
    // or a null text when it failed.
    QString Eval(const QString& js)
    {
        QDBusMessage call = QDBusMessage::createMethodCall("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "Eval");
        call << js;
        const QDBusMessage r = mBus->call(call, QDBus::Block, 10000);
        if (r.type() != QDBusMessage::ReplyMessage || r.arguments().size() != 2 || !r.arguments()[0].toBool())
            return {};
        return r.arguments()[1].toString();
    }
    // Starts foot with the given application id and waits until the shell maps its
    // window; its PID, or 0.
    qint64 StartTerminal(const QString& appId, const QStringList& command = {})
    {
        QProcess* p = Spawn(QStringLiteral("foot"), QStringList{QStringLiteral("--app-id=") + appId} + command);
        if (!p)
            return 0;
        const qint64 pid = p->processId();
        const bool mapped = WaitUntil(
            [&] {
                return Eval(QStringLiteral("global.get_window_actors().some(a => a.meta_window.get_pid() === %1)").arg(pid))
                    == QLatin1String("true");
            },
            60000);
        if (!mapped)
            return 0;
        // The actor exists before the shell shows the window and gives a new window the
        // focus: on a loaded machine that can come after a test has moved the focus
        // elsewhere. Waiting for it here keeps the focus where the test puts it.
        if (!WaitUntil([&] { return FocusPid() == pid; }, 15000) && !Focus(pid))
            return 0;
        return pid;
    }
    // Activates the window of the given PID and waits until the extension tells it.
    bool Focus(qint64 pid)
    {
        const QString js = QStringLiteral("const w = global.get_window_actors().map(a => a.meta_window)"
                                          ".find(w => w.get_pid() === %1); "
                                          "w.activate(global.display.get_current_time_roundtrip()); true")
                               .arg(pid);
        return WaitUntil(
            [&] {
                if (FocusPid() == pid)
                    return true;
                Eval(js);
                return false;
            },
            30000);
    }
    qint64 FocusPid()
    {
        QDBusMessage call = QDBusMessage::createMethodCall("com.brackenholt.Hourwright.Focus", "/com/brackenholt/Hourwright/Focus",
                                                           "com.brackenholt.Hourwright.Focus1", "GetFocus");
        const QDBusMessage r = mBus->call(call, QDBus::Block, 5000);
        return r.type() == QDBusMessage::ReplyMessage && r.arguments().size() == 3 ? r.arguments()[2].toUInt() : -1;
    }
    // One key pressed and released through mutter's remote desktop session: input the
    // idle monitor counts. The session lives as long as this test's connection.
    bool PressKey()
    {
        if (mRemote.isEmpty()) {
            QDBusMessage create = QDBusMessage::createMethodCall("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                                                                 "org.gnome.Mutter.RemoteDesktop", "CreateSession");
            const QDBusMessage r = mBus->call(create, QDBus::Block, 10000);
            if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty())
                return false;
            mRemote = qvariant_cast<QDBusObjectPath>(r.arguments()[0]).path();
            if (!CallRemote("Start", {}))
                return false;
        }
        return CallRemote("NotifyKeyboardKeysym", {0x78u, true}) && CallRemote("NotifyKeyboardKeysym", {0x78u, false});
    }
    bool DisableExtension()
    {
        QDBusMessage call = QDBusMessage::createMethodCall("org.gnome.Shell", "/org/gnome/Shell",
                                                           "org.gnome.Shell.Extensions", "DisableExtension");
        call << QString::fromLatin1(kUuid);
        const QDBusMessage r = mBus->call(call, QDBus::Block, 10000);
        return r.type() == QDBusMessage::ReplyMessage && !FocusServiceOwnedAfterWait(false);
    }
    // GetExtensionInfo's state for our extension; 0 when the shell does not answer or know it.
    int ExtensionState()
    {
        QDBusMessage call = QDBusMessage::createMethodCall("org.gnome.Shell", "/org/gnome/Shell",
                                                           "org.gnome.Shell.Extensions", "GetExtensionInfo");
        call << QString::fromLatin1(kUuid);
        call.setAutoStartService(false);
        const QDBusMessage r = mBus->call(call, QDBus::Block, 5000);
        if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty())
            return 0;
        return qRound(qdbus_cast<QVariantMap>(r.arguments()[0]).value(QStringLiteral("state")).toDouble());
    }
    bool FocusServiceOwned()
    {
        const QDBusReply<bool> r = mBus->interface()->isServiceRegistered(QStringLiteral("com.brackenholt.Hourwright.Focus"));
        return r.isValid() && r.value();
    }
    QString ShellOutput() { return mShell ? QString::fromLocal8Bit(mShell->readAll()) : QString(); }

private:
    bool FocusServiceOwnedAfterWait(bool owned)
    {
        WaitUntil([&] { return FocusServiceOwned() == owned; }, 20000);
        return FocusServiceOwned();
    }
    bool CallRemote(const char* method, const QVariantList& args)
    {
        QDBusMessage call = QDBusMessage::createMethodCall("org.gnome.Mutter.RemoteDesktop", mRemote,
                                                           "org.gnome.Mutter.RemoteDesktop.Session", method);
        call.setArguments(args);
        return mBus->call(call, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
    }
    static void Write(const QString& path, const QByteArray& content)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
    }
    static bool ChownTree(const QString& path)
    {
        if (::chown(QFile::encodeName(path).constData(), 65534, 65534) != 0)
            return false;
        const QFileInfo info(path);
        if (info.isDir() && !info.isSymLink())
            for (const QString& e : QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System))
                if (!ChownTree(path + QLatin1Char('/') + e))
                    return false;
        return true;
    }
    // Under uid 65534 when started by root.
    QStringList Wrapped(const QString& program, const QStringList& args) const
    {
        if (::geteuid() != 0)
            return QStringList{program} + args;
        return QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                           QStringLiteral("--clear-groups"), program} + args;
    }
    QProcess* Spawn(const QString& program, const QStringList& args)
    {
        const QStringList all = Wrapped(program, args);
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(mEnv);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(all.first(), all.mid(1));
        if (!p->waitForStarted(10000))
            return nullptr;
        mProcs.push_back(std::move(p));
        return mProcs.back().get();
    }
    QString Tool(const QString& program, const QStringList& args)
    {
        const QStringList all = Wrapped(program, args);
        return RunTool(mEnv, all.first(), all.mid(1), 30000);
    }
    // The processes of this session: those with its runtime folder in their environment.
    std::vector<pid_t> Members() const
    {
        std::vector<pid_t> out;
        if (mRun.isEmpty())
            return out;
        const QByteArray mine = "XDG_RUNTIME_DIR=" + QFile::encodeName(mRun);
        for (const QString& e : QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs)) {
            const pid_t pid = pid_t(e.toInt());
            if (pid <= 1 || pid == ::getpid())
                continue;
            QFile env(QStringLiteral("/proc/%1/environ").arg(e));
            if (env.open(QIODevice::ReadOnly) && env.readAll().split('\0').contains(mine))
                out.push_back(pid);
        }
        return out;
    }
    void StopAll()
    {
        // The bus may start a service while the others end: looked for again until
        // none is left.
        for (int round = 0; round < 5; ++round) {
            std::vector<pid_t> all = Members();
            for (const auto& p : mProcs)
                if (p->state() != QProcess::NotRunning && p->processId() > 1)
                    all.push_back(pid_t(p->processId()));
            if (all.empty())
                break;
            for (pid_t pid : all)
                ::kill(pid, SIGTERM);
            WaitUntil([&] { return std::none_of(all.begin(), all.end(), [](pid_t pid) { return Alive(pid); }); }, 10000);
            for (pid_t pid : all)
                if (Alive(pid))
                    ::kill(pid, SIGKILL);
            for (const auto& p : mProcs)
                p->waitForFinished(round == 0 ? 5000 : 0);
            WaitUntil([&] { return std::none_of(all.begin(), all.end(), [](pid_t pid) { return Alive(pid); }); }, 5000);
        }
    }
    // Running, and not a zombie waiting for its parent.
    static bool Alive(pid_t pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
    }

    QTemporaryDir mRoot;
    QString mRun;
    QString mBusAddress;
    const QString mBusName = QStringLiteral("hw-gnome-test");
    bool mBusOpen = false;
    std::unique_ptr<QDBusConnection> mBus;
    QProcessEnvironment mEnv;
    QProcess* mShell = nullptr;
    QString mRemote;
    std::vector<std::unique_ptr<QProcess>> mProcs;
};

} // namespace hw::test
