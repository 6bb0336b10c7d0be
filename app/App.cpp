#include "app/App.h"

#include "monitor/MonitorWnd.h"
#include "sampling/DebugLog.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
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

    PrefsEnv pe;
    pe.folder = mEnv.dataFolder;
    pe.version = Apv::BuildVersion();
    pe.debugMsg = [](const QString& m) { DebugMsg(m); };
    mPrefs = std::make_unique<BPrefs>(std::move(pe));
}

App::~App() = default;

void App::Open()
{
    // A quit that the event loop delivered before this start-up has already closed
    // the store's side: opening it now would leave a launch without its quit.
    if (mClosed)
        return;
    mMgr->Init();
    if (mMgr->CriticalRaised())
        return;
    OpenReports();
    if (!mMgr->CanSample())
        NoticeBlind();
    RestoreViewChecks();
    if (mEnv.showWindows)
        ShowMonitor();
}

void App::OpenReports()
{
    mDerived = std::make_unique<DerivedTables>(
        mMgr->Db, [this](const QString& s, const QVariantList& v) { return mMgr->DbWriteMutex(s, v); });
    mReports = std::make_unique<HourwiseReports>(*mMgr, mEnv.clock ? *mEnv.clock : mSystemClock);
    mReports->SetDerivedTables(mDerived.get());

    // An older store gets its summary tables built in short steps between the
    // heartbeats; until they are complete the reports read the rows themselves.
    mBuilder = std::make_unique<DerivedTablesBuilder>(*mDerived);
    if (mBuilder->Start() && mEnv.showWindows) {
        auto* dialog = new QProgressDialog(tr("Preparing the reports of your activity history\u2026"), QString(), 0, 1000);
        dialog->setWindowTitle(Apv::AppName());
        dialog->setWindowModality(Qt::NonModal);
        dialog->setCancelButton(nullptr);
        dialog->setMinimumDuration(1000);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(mBuilder.get(), &DerivedTablesBuilder::ProgressChanged, dialog,
                [dialog](double p) { dialog->setValue(int(p * 1000)); });
        connect(mBuilder.get(), &DerivedTablesBuilder::Finished, dialog, &QProgressDialog::close);
        connect(mBuilder.get(), &QObject::destroyed, dialog, &QProgressDialog::close);
    }
}

void App::RestoreViewChecks()
{
    // The first access of the preference store: it is loaded here. A setting of
    // another kind than boolean reads as its default.
    auto check = [this](const char* key) { return mPrefs->Lookup(key, true).ToBool(true); };
    mChecks.TimelineAllUserActivity = check("TimelineAllUserActivity");
    mChecks.TimelineMouse = check("TimelineMouse");
    mChecks.TimelineKeyboard = check("TimelineKeyboard");
    mChecks.TimelineCPU = check("TimelineCPU");
    mChecks.ColumnsMouse = check("ColumnsMouse");
    mChecks.ColumnsKeyboard = check("ColumnsKeyboard");
    mChecks.ColumnsCPU = check("ColumnsCPU");
    mChecks.ColumnsOther = check("ColumnsOther");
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
    // The build resumes at the next launch from where it stopped; it must not
    // outlive the store's connection.
    mBuilder.reset();
    mMgr->CleanUp();
    for (auto& hook : mCloseHooks)
        hook();
    // The only time the preference file is written.
    mPrefs->Save();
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
    MonitorEnv env;
    env.mgr = mMgr.get();
    env.reports = mReports.get();
    env.prefs = mPrefs.get();
    env.clock = mEnv.clock;
    mMonitor = MonitorWnd::Accessor(env);
    if (mMonitor)
        connect(mMonitor, &MonitorWnd::QuitRequested, this, &App::Quit, Qt::UniqueConnection);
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
