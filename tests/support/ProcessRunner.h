#pragma once
// Starts the real program as a child process with its own config folder and stops
// it by its PID, whatever happens in the test.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

namespace hw::test {

// Ends a child started by a test: SIGTERM, then SIGKILL when it has not ended in
// termWaitMs. Does nothing for a process that is not running.
void StopProcess(QProcess* p, int termWaitMs = 5000);

// Runs a helper program (xdotool, swaymsg, ...) in env and answers its standard output,
// or a null text when it could not start, failed or outran timeoutMs (then it is killed).
// Success with no output is an empty text, never a null one.
QString RunTool(const QProcessEnvironment& env, const QString& program, const QStringList& args, int timeoutMs);

class ProcessRunner {
public:
    ProcessRunner(QString program, QString configDir, QStringList extraEnv = {});
    ~ProcessRunner();

    bool Start(const QStringList& args = {});
    // Sends a signal and waits up to timeoutMs for the process to end.
    bool Signal(int sig, int timeoutMs = 10000);
    bool IsRunning() const { return mProc.state() != QProcess::NotRunning; }
    int ExitCode() const { return mProc.exitCode(); }
    QProcess::ExitStatus ExitStatus() const { return mProc.exitStatus(); }
    qint64 Pid() const { return mProc.processId(); }
    QString Output(); // stdout and stderr so far

    // Keeps standard output apart from standard error; call before Start.
    void SeparateChannels() { mProc.setProcessChannelMode(QProcess::SeparateChannels); }
    // Waits up to timeoutMs for the process to end on its own.
    bool WaitForFinished(int timeoutMs = 30000) { return mProc.waitForFinished(timeoutMs); }
    QByteArray StandardOutput() { return mProc.readAllStandardOutput(); }
    QString StandardError() { return QString::fromLocal8Bit(mProc.readAllStandardError()); }

private:
    QString mProgram;
    QString mConfigDir;
    QStringList mExtraEnv;
    QProcess mProc;
    QByteArray mOutput;
};

// Polls cond every 50 ms, running the event loop, for at most timeoutMs.
bool WaitUntil(const std::function<bool()>& cond, int timeoutMs);

} // namespace hw::test
