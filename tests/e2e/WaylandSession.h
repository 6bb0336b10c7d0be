#pragma once
// A headless sway compositor for one test, with Wayland clients (foot), swaymsg and
// wtype bounded by time-outs. sway refuses to run as root: started by root, it runs
// under the unprivileged uid 65534 with a runtime folder of its own. Every process it
// starts is stopped by its PID when the session ends.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace hw::test {

class WaylandSession {
public:
    WaylandSession();
    ~WaylandSession();

    // Starts sway; false, with the reason in Problem(), when it is missing or cannot
    // start here.
    bool Start();
    QString Problem() const { return mProblem; }
    // The compositor's socket as an absolute path: usable as WAYLAND_DISPLAY by a
    // client with any runtime folder.
    QString Socket() const { return mSocket; }
    void KillCompositor();

    // Starts foot with the given application id and waits until sway lists its window.
    bool StartTerminal(const QString& appId, qint64* pid = nullptr, const QString& program = QStringLiteral("foot"),
                       const QStringList& command = {});
    // A copy of foot under another file name (its own process name), in the runtime folder.
    QString TerminalCopy(const QString& name);
    bool Focus(const QString& appId);
    bool Type(const QString& text);
    QString Tool(const QString& program, const QStringList& args, int timeoutMs = 10000);

    // What Hourwright needs to find this compositor (and no X server).
    QStringList Environment() const;

private:
    QProcess* Spawn(const QString& program, const QStringList& args);
    void Stop(QProcess* p);
    QString Tree();

    QTemporaryDir mRuntime;
    std::vector<std::unique_ptr<QProcess>> mProcs;
    QProcess* mSway = nullptr;
    QString mSocket;
    QString mIpc;
    QString mProblem;
};

} // namespace hw::test
