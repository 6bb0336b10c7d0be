#include "XSession.h"

#include "support/ProcessRunner.h"

#include <QProcessEnvironment>
#include <QRegularExpression>

#include <csignal>

namespace hw::test {

XSession::XSession() = default;

XSession::~XSession()
{
    // Clients first, the server last.
    for (auto it = mProcs.rbegin(); it != mProcs.rend(); ++it)
        Stop(it->get());
}

QStringList XSession::Environment() const
{
    return {QStringLiteral("DISPLAY=") + mDisplay, QStringLiteral("XDG_SESSION_TYPE=x11")};
}

QProcess* XSession::Spawn(const QString& program, const QStringList& args)
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (!mDisplay.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), mDisplay);
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
    p->setProcessEnvironment(env);
    p->start(program, args);
    if (!p->waitForStarted(10000))
        return nullptr;
    mProcs.push_back(std::move(p));
    return mProcs.back().get();
}

void XSession::Stop(QProcess* p) { StopProcess(p); }

bool XSession::Start(const QStringList& extraArgs)
{
    // The server picks a free display and writes its number to the given descriptor,
    // so parallel test runs never race for one.
    mXvfb = Spawn(QStringLiteral("Xvfb"), QStringList{"-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0",
                                                      "1280x1024x24"}
                                              + extraArgs);
    if (!mXvfb)
        return false;
    QByteArray out;
    if (!WaitUntil(
            [&] {
                out += mXvfb->readAllStandardOutput();
                return out.contains('\n') || mXvfb->state() == QProcess::NotRunning;
            },
            30000))
        return false;
    bool ok = false;
    const int n = out.trimmed().toInt(&ok);
    if (!ok)
        return false;
    mDisplay = QStringLiteral(":%1").arg(n);
    return true;
}

void XSession::StopServer()
{
    Stop(mXvfb);
}

QString XSession::Tool(const QString& program, const QStringList& args, int timeoutMs)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), mDisplay);
    return RunTool(env, program, args, timeoutMs);
}

bool XSession::StartWindowManager()
{
    mWm = Spawn(QStringLiteral("openbox"), {"--sm-disable"});
    if (!mWm)
        return false;
    return WaitUntil(
        [&] {
            return Tool(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id");
        },
        30000);
}

void XSession::StopWindowManager()
{
    Stop(mWm);
    mWm = nullptr;
}

quint32 XSession::StartApp(const QString& program, const QStringList& args, const QString& wmClass, qint64* pid)
{
    QProcess* p = Spawn(program, args);
    if (!p)
        return 0;
    if (pid)
        *pid = p->processId();
    quint32 window = 0;
    WaitUntil(
        [&] {
            // Only windows of this process that are mapped: the search must not find a
            // window of an application started before it with the same class. Without
            // --all, xdotool takes a window that meets any one of the conditions.
            const QString out = Xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(p->processId()),
                                         "--class", "^" + wmClass + "$"});
            window = out.split('\n', Qt::SkipEmptyParts).value(0).toUInt();
            return window != 0 || p->state() == QProcess::NotRunning;
        },
        30000);
    return window;
}

bool XSession::Activate(quint32 window)
{
    const QString id = QString::number(window);
    return WaitUntil(
        [&] {
            if (mWm)
                Xdotool({"windowactivate", id});
            else
                Xdotool({"windowfocus", id});
            return Xdotool({"getwindowfocus", "-f"}).trimmed() == id;
        },
        20000);
}

} // namespace hw::test
