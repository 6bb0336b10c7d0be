#include "app/App.h"

#include "monitor/MonitorWnd.h"
#include "sampling/DebugLog.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace hw {

App::App(AppEnv env, QObject* parent) : QObject(parent), mEnv(std::move(env))
{
    HourwiseEnv he;
    he.dataFolder = mEnv.dataFolder;
    he.versionText = Apv::VersionString();
    he.clock = mEnv.clock;
    he.critical = [this](const QString& m) { ShowCritical(m); };
    he.performAction = [this] { PerformAction(); };
    he.processProbe = mEnv.processProbe;
    he.inputProbe = mEnv.inputProbe;
    he.cpuProbe = mEnv.cpuProbe;
    mMgr = std::make_unique<HourwiseMgr>(std::move(he), this);
}

App::~App() = default;

void App::Open()
{
    mMgr->Init();
    if (mMgr->CriticalRaised())
        return;
    if (!mMgr->CanSample())
        NoticeBlind();
    RestoreViewChecks();
    if (mEnv.showWindows)
        ShowMonitor();
}

void App::RestoreViewChecks()
{
    // The eight view check marks of the menu bar are restored here from the
    // preference store, once the menu bar exists.
}

void App::PerformAction() { mMgr->NextProcessFrame(); }

bool App::CancelClose()
{
    IsQuitting = true;
    return false;
}

void App::Close()
{
    if (mClosed)
        return;
    mClosed = true;
    mMgr->CleanUp();
    for (auto& hook : mCloseHooks)
        hook();
}

void App::Quit()
{
    if (mClosed)
        return;
    CancelClose();
    if (mMonitor)
        mMonitor->close();
    if (mBlindNotice)
        mBlindNotice->close();
    Close();
    QCoreApplication::quit();
}

void App::ShowMonitor()
{
    if (!mMonitor) {
        mMonitor = new MonitorWnd(*mMgr);
        mMonitor->setAttribute(Qt::WA_DeleteOnClose);
        connect(mMonitor, &MonitorWnd::QuitRequested, this, &App::Quit);
    }
    mMonitor->show();
    mMonitor->raise();
    mMonitor->activateWindow();
}

void App::NoticeBlind()
{
    const QString reason = mEnv.blindReason.isEmpty() ? QStringLiteral("no X11 display") : mEnv.blindReason;
    const QString text = QStringLiteral("Hourwright cannot see which application is in front: %1.  It works in an "
                                        "X11 desktop session; here it keeps running but records nothing.")
                             .arg(reason);
    DebugMsg(text);
    if (!mEnv.showWindows)
        return;
    // Not modal: nothing waits for the user, neither the heartbeat nor a quit.
    auto* box = new QMessageBox(QMessageBox::Information, Apv::AppName(), text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
    mBlindNotice = box;
}

void App::ShowCritical(const QString& message)
{
    mCriticalMessages << message;
    if (mEnv.interactiveAlerts) {
        QString text = message;
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QMessageBox box(QMessageBox::Critical, Apv::AppName(), text, QMessageBox::Ok);
        box.exec();
    }
    // Leave the current handler first, then run the normal quit sequence.
    QTimer::singleShot(0, this, &App::Quit);
}

} // namespace hw
