#pragma once
// A real X server for one test: Xvfb on a display it picks itself, optionally a
// window manager, X applications, and xdotool bounded by time-outs. Every process it
// starts is stopped by its PID when the session ends.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace hw::test {

class XSession {
public:
    XSession();
    ~XSession();

    // Starts Xvfb (-noreset, so it survives its last client leaving); false on failure.
    // extraArgs go to Xvfb as they are, e.g. {"-extension", "MIT-SCREEN-SAVER"} to
    // leave an extension out.
    bool Start(const QStringList& extraArgs = {});
    QString Display() const { return mDisplay; }
    void StopServer();

    // Starts openbox and waits until it has announced itself on the root window.
    bool StartWindowManager();
    void StopWindowManager();
    // Starts an X application and waits for its window, found by WM_CLASS class.
    // Returns the window id (0 on failure); *pid gets the process's PID.
    quint32 StartApp(const QString& program, const QStringList& args, const QString& wmClass, qint64* pid = nullptr);

    // Runs xdotool (or xprop) with a time-out; returns its standard output, or a null
    // string when it failed or timed out.
    QString Tool(const QString& program, const QStringList& args, int timeoutMs = 10000);
    QString Xdotool(const QStringList& args) { return Tool(QStringLiteral("xdotool"), args); }

    // Gives the window the keyboard: through the window manager when one runs,
    // directly otherwise. Waits until the X server reports the focus there.
    bool Activate(quint32 window);

    QStringList Environment() const; // DISPLAY and what an X client of the session needs

private:
    QProcess* Spawn(const QString& program, const QStringList& args);
    void Stop(QProcess* p);

    std::vector<std::unique_ptr<QProcess>> mProcs;
    QProcess* mXvfb = nullptr;
    QProcess* mWm = nullptr;
    QString mDisplay;
};

} // namespace hw::test
