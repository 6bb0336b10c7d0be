#include "support/ProcessRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QThread>

#include <csignal>

namespace hw::test {

void StopProcess(QProcess* p, int termWaitMs)
{
    if (!p || p->state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(p->processId()), SIGTERM);
    if (!p->waitForFinished(termWaitMs)) {
        ::kill(pid_t(p->processId()), SIGKILL);
        p->waitForFinished(5000);
    }
}

QString RunTool(const QProcessEnvironment& env, const QString& program, const QStringList& args, int timeoutMs)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return {};
    if (!p.waitForFinished(timeoutMs)) {
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished(2000);
        return {};
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput()).append(QLatin1String(""));
}

ProcessRunner::ProcessRunner(QString program, QString configDir, QStringList extraEnv)
    : mProgram(std::move(program)), mConfigDir(std::move(configDir)), mExtraEnv(std::move(extraEnv))
{
    mProc.setProcessChannelMode(QProcess::MergedChannels);
}

ProcessRunner::~ProcessRunner()
{
    if (IsRunning()) {
        ::kill(pid_t(mProc.processId()), SIGKILL);
        mProc.waitForFinished(5000);
    }
}

bool ProcessRunner::Start(const QStringList& args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), mConfigDir);
    env.insert(QStringLiteral("HOME"), mConfigDir + QStringLiteral("/home"));
    // The program's private runtime folder (where one running copy per store is
    // arranged) belongs to the test as well, so runs of tests never meet.
    const QString runtime = mConfigDir + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const QString& kv : mExtraEnv) {
        const int eq = kv.indexOf(QLatin1Char('='));
        env.insert(kv.left(eq), kv.mid(eq + 1));
    }
    mProc.setProcessEnvironment(env);
    mProc.start(mProgram, args);
    return mProc.waitForStarted(10000);
}

bool ProcessRunner::Signal(int sig, int timeoutMs)
{
    if (!IsRunning())
        return true;
    ::kill(pid_t(mProc.processId()), sig);
    return mProc.waitForFinished(timeoutMs);
}

QString ProcessRunner::Output()
{
    mOutput += mProc.readAll();
    return QString::fromLocal8Bit(mOutput);
}

bool WaitUntil(const std::function<bool()>& cond, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(50);
    }
    return true;
}

} // namespace hw::test
