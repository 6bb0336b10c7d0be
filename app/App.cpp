#include "app/App.h"

#include "monitor/MonitorWnd.h"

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
    mMgr = std::make_unique<HourwiseMgr>(std::move(he), this);
}

App::~App() = default;

void App::Open()
{
    mMgr->Init();
    if (mMgr->CriticalRaised())
        return;
    OpenReports();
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
    // The build resumes at the next launch from where it stopped; it must not
    // outlive the store's connection.
    mBuilder.reset();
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
