#include "WaylandSession.h"

#include "support/ProcessRunner.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <csignal>
#include <unistd.h>

namespace hw::test {

namespace {
constexpr uid_t kNobody = 65534;
}

WaylandSession::WaylandSession() = default;

WaylandSession::~WaylandSession()
{
    // Clients first, the compositor last.
    for (auto it = mProcs.rbegin(); it != mProcs.rend(); ++it)
        Stop(it->get());
}

QStringList WaylandSession::Environment() const
{
    return {QStringLiteral("WAYLAND_DISPLAY=") + mSocket, QStringLiteral("XDG_SESSION_TYPE=wayland"),
            QStringLiteral("DISPLAY="), QStringLiteral("QT_QPA_PLATFORM=offscreen")};
}

QProcess* WaylandSession::Spawn(const QString& program, const QStringList& args)
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), mRuntime.path());
    if (!mSocket.isEmpty())
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), mSocket);
    if (!mIpc.isEmpty())
        env.insert(QStringLiteral("SWAYSOCK"), mIpc);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(program, args);
    if (!p->waitForStarted(10000))
        return nullptr;
    mProcs.push_back(std::move(p));
    return mProcs.back().get();
}

void WaylandSession::Stop(QProcess* p) { StopProcess(p); }

bool WaylandSession::Start()
{
    for (const char* tool : {"sway", "swaymsg", "foot", "wtype"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            mProblem = QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
            return false;
        }
    }
    if (!mRuntime.isValid()) {
        mProblem = QStringLiteral("no temporary folder");
        return false;
    }
    const QString config = mRuntime.filePath(QStringLiteral("sway.conf"));
    {
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly) || f.write("xwayland disable\n") < 0) {
            mProblem = QStringLiteral("cannot write the sway configuration");
            return false;
        }
    }
    QString program = QStringLiteral("sway");
    QStringList args{QStringLiteral("-c"), config};
    if (::geteuid() == 0) {
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()
            || ::chown(QFile::encodeName(mRuntime.path()).constData(), kNobody, kNobody) != 0
            || ::chown(QFile::encodeName(config).constData(), kNobody, kNobody) != 0) {
            mProblem = QStringLiteral("cannot hand a runtime folder to uid 65534 for sway, which refuses root");
            return false;
        }
        args = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                           QStringLiteral("--clear-groups"), program} + args;
        program = QStringLiteral("setpriv");
    }
    // A headless output drawn in software: no GPU, no input devices.
    qputenv("WLR_BACKENDS", "headless");
    qputenv("WLR_LIBINPUT_NO_DEVICES", "1");
    qputenv("WLR_RENDERER", "pixman");
    mSway = Spawn(program, args);
    qunsetenv("WLR_BACKENDS");
    qunsetenv("WLR_LIBINPUT_NO_DEVICES");
    qunsetenv("WLR_RENDERER");
    if (!mSway) {
        mProblem = QStringLiteral("sway cannot be started");
        return false;
    }
    const QDir dir(mRuntime.path());
    const bool up = WaitUntil(
        [&] {
            const QStringList sockets = dir.entryList({QStringLiteral("wayland-*")}, QDir::System);
            const QStringList ipc = dir.entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
            for (const QString& s : sockets)
                if (!s.endsWith(QLatin1String(".lock")))
                    mSocket = dir.filePath(s);
            if (!ipc.isEmpty())
                mIpc = dir.filePath(ipc.first());
            return (!mSocket.isEmpty() && !mIpc.isEmpty()) || mSway->state() == QProcess::NotRunning;
        },
        30000);
    if (!up || mSway->state() == QProcess::NotRunning) {
        mProblem = QStringLiteral("sway did not start: ") + QString::fromLocal8Bit(mSway->readAll()).right(500);
        mSocket.clear();
        return false;
    }
    // The compositor answers its IPC once its outputs are set up.
    if (!WaitUntil([&] { return !Tool(QStringLiteral("swaymsg"), {"-t", "get_version"}).isNull(); }, 20000)) {
        mProblem = QStringLiteral("sway does not answer swaymsg");
        return false;
    }
    return true;
}

void WaylandSession::KillCompositor()
{
    if (mSway && mSway->state() != QProcess::NotRunning) {
        ::kill(pid_t(mSway->processId()), SIGKILL);
        mSway->waitForFinished(5000);
    }
}

QString WaylandSession::Tool(const QString& program, const QStringList& args, int timeoutMs)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), mRuntime.path());
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), mSocket);
    env.insert(QStringLiteral("SWAYSOCK"), mIpc);
    return RunTool(env, program, args, timeoutMs);
}

QString WaylandSession::Tree() { return Tool(QStringLiteral("swaymsg"), {"-t", "get_tree"}); }

QString WaylandSession::TerminalCopy(const QString& name)
{
    const QString copy = mRuntime.filePath(name);
    if (!QFile::exists(copy) && !QFile::copy(QStandardPaths::findExecutable(QStringLiteral("foot")), copy))
        return {};
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    return copy;
}

bool WaylandSession::StartTerminal(const QString& appId, qint64* pid, const QString& program,
                                   const QStringList& command)
{
    QProcess* p = Spawn(program, QStringList{QStringLiteral("--app-id=") + appId} + command);
    if (!p)
        return false;
    if (pid)
        *pid = p->processId();
    const QString needle = QStringLiteral("\"app_id\": \"%1\"").arg(appId);
    return WaitUntil([&] { return Tree().contains(needle) || p->state() == QProcess::NotRunning; }, 30000)
        && p->state() == QProcess::Running;
}

bool WaylandSession::Focus(const QString& appId)
{
    return WaitUntil(
        [&] {
            Tool(QStringLiteral("swaymsg"), {QStringLiteral("[app_id=\"^%1$\"] focus").arg(appId)});
            const QString tree = Tree();
            // The focused node's record carries its app_id after "focused": true.
            const qsizetype at = tree.indexOf(QLatin1String("\"focused\": true"));
            const qsizetype id = tree.indexOf(QLatin1String("\"app_id\": \""), at);
            return at >= 0 && id >= 0 && tree.mid(id + 11, appId.size() + 1) == appId + QLatin1Char('"');
        },
        20000);
}

bool WaylandSession::Type(const QString& text) { return !Tool(QStringLiteral("wtype"), {text}).isNull(); }

} // namespace hw::test
