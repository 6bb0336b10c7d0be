#include "app/App.h"

#include "app/HelpDocument.h"
#include "app/StartupTrace.h"
#include "monitor/MonitorWnd.h"
#include "monitor/TimelinePage.h"
#include "platform/ResidentSet.h"
#include "sampling/DebugLog.h"
#include "services/VendorSettings.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QMessageBox>
#include <QTimer>

namespace hw {

namespace {
// Long enough for the paint that follows a refresh; short next to a minute.
constexpr int kTrimDelayMs = 2000;
// How far the resident set may grow past where it settled before it is trimmed again.
constexpr qint64 kRegrowKiB = 12 * 1024;
Q_LOGGING_CATEGORY(lcResident, "hourwright.resident", QtWarningMsg)
} // namespace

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
    he.heartbeatOnThread = mEnv.heartbeatOnThread;
    mMgr = std::make_unique<HourwiseMgr>(std::move(he), this);

    PrefsEnv pe;
    pe.folder = mEnv.dataFolder;
    pe.version = Apv::BuildVersion();
    pe.debugMsg = [](const QString& m) { DebugMsg(m); };
    mPrefs = std::make_unique<BPrefs>(std::move(pe));

    mMenus = std::make_unique<MenuBar1>(QString::fromUtf8(vendor::kSiteName));
    connect(mMenus.get(), &MenuBar1::Command, this, &App::DispatchCommand);
    mPrivacy = std::make_unique<PrivacyControls>(*mMgr, *mPrefs, mEnv.clock ? *mEnv.clock : mSystemClock);
    connect(mMgr.get(), &HourwiseMgr::PauseChanged, this, &App::UpdatePauseItems);
    UpdatePauseItems();
    OpenUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    mTrim.setSingleShot(true);
    mTrim.setInterval(kTrimDelayMs);
    connect(&mTrim, &QTimer::timeout, this, [this] {
        const TrimOutcome t = TrimResidentSet();
        mSettledKiB = -1;
        qCDebug(lcResident) << "resident set trimmed:" << t.droppedKiB << "KiB in" << t.ranges << "ranges";
    });
    connect(mMgr.get(), &HourwiseMgr::SegmentClosed, this, &App::TrimIfGrown);
    ExecutableFolder = QCoreApplication::applicationDirPath();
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
    // A pause and the never-record list hold from the first second on.
    mPrivacy->SetReports(mReports.get(), mDerived.get());
    mPrivacy->Restore();
    // A probe that says why it sees nothing (GNOME's extension not answering yet) may
    // see later; the status line and the diagnostics carry its reason instead.
    if (!mMgr->CanSample() && mMgr->Process.Blindness().isEmpty())
        NoticeBlind();
    RestoreViewChecks();
    // The window is about to be shown and the heartbeat runs: the start-up
    // benchmark's trace (nothing without its variable) watches both from here.
    StartStartupTrace(this, *mMgr, mBuilder.get());
    if (mEnv.showWindows)
        ShowMonitor();
    // Start-up maps far more than a quiet second touches (fonts, the first report,
    // the window's first paint); every later wake-up would pay for it.
    TrimSoon();
}

void App::OpenReports()
{
    mDerived = std::make_unique<DerivedTables>(
        mMgr->Db, [this](const QString& s, const QVariantList& v) { return mMgr->DbWriteMutex(s, v); });
    mReports = std::make_unique<HourwiseReports>(*mMgr, mEnv.clock ? *mEnv.clock : mSystemClock);
    mReports->SetDerivedTables(mDerived.get());
    mSharing = std::make_unique<MachineSharing>(*mPrefs, *mMgr, *mReports, mEnv.clock ? *mEnv.clock : mSystemClock);
    if (QAction* share = mMenus->Item(QStringLiteral("FileShareWithMyOtherMachines")))
        share->setChecked(mSharing->Enabled());
    if (QAction* now = mMenus->Item(QStringLiteral("FileShareSnapshotNow")))
        now->setEnabled(mSharing->Enabled());
    // A forgotten row must not live on in the copy other machines read.
    connect(mPrivacy.get(), &PrivacyControls::StoreChanged, mSharing.get(), &MachineSharing::RefreshAfterForget);

    // An older store gets its stamp index and summary tables built by a worker
    // thread; until they are complete the window reads what is fast and shows the
    // rest as being prepared, with the build's progress.
    mBuilder = std::make_unique<DerivedTablesBuilder>(*mDerived);
    mBuilder->SetWriteCheck([this] { return mMgr->OwnsStoreWrites(); });
    mBuilder->Start();
}

void App::UpdatePauseItems()
{
    QAction* resume = mMenus->Item(QStringLiteral("FileResumeRecording"));
    resume->setVisible(mMgr->IsPaused());
    resume->setEnabled(mMgr->IsPaused());
}

void App::RestoreViewChecks()
{
    // The first access of the preference store: it is loaded here. A setting of
    // another kind than boolean reads as its default.
    for (const QString& name : MenuBar1::ViewItemNames())
        mMenus->Item(name)->setChecked(mPrefs->Lookup(name, true).ToBool(true));
}

ViewChecks App::Checks() const
{
    auto on = [this](const char* name) { return mMenus->Item(QString::fromLatin1(name))->isChecked(); };
    ViewChecks c;
    c.TimelineAllUserActivity = on("TimelineAllUserActivity");
    c.TimelineMouse = on("TimelineMouse");
    c.TimelineKeyboard = on("TimelineKeyboard");
    c.TimelineCPU = on("TimelineCPU");
    c.ColumnsMouse = on("ColumnsMouse");
    c.ColumnsKeyboard = on("ColumnsKeyboard");
    c.ColumnsCPU = on("ColumnsCPU");
    c.ColumnsOther = on("ColumnsOther");
    return c;
}

void App::DispatchCommand(const QString& itemName)
{
    const bool viewItem = MenuBar1::ViewItemNames().contains(itemName);
    if (mMonitor && mMonitor->HandleMenuCommand(itemName)) {
        // The window stored the new state of a view item; the check mark shows
        // what it stored, so the two cannot drift apart.
        if (viewItem)
            mMenus->Item(itemName)->setChecked(mPrefs->Lookup(itemName, true).ToBool(true));
        return;
    }
    HandleMenuCommand(itemName);
}

bool App::HandleMenuCommand(const QString& name)
{
    if (MenuBar1::ViewItemNames().contains(name)) {
        // The menu has already flipped the check mark; the window, closed or not
        // in front, shows the stored state when it next opens.
        mPrefs->Value(name, mMenus->Item(name)->isChecked());
        return false;
    }
    if (name == QLatin1String("WindowMonitor")) {
        ShowMonitor();
    } else if (name == QLatin1String("ViewasApplication") || name == QLatin1String("ViewasTimeline") ||
               name == QLatin1String("WindowPreferences")) {
        ShowMonitor();
        if (mMonitor)
            mMonitor->PressViewButton(name == QLatin1String("ViewasApplication") ? 0
                                      : name == QLatin1String("ViewasTimeline") ? 1
                                                                                 : 2);
    } else if (name == QLatin1String("PauseFor15Minutes")) {
        mPrivacy->Pause(PauseLength::Minutes15);
    } else if (name == QLatin1String("PauseFor1Hour")) {
        mPrivacy->Pause(PauseLength::Hour1);
    } else if (name == QLatin1String("PauseUntilTomorrow")) {
        mPrivacy->Pause(PauseLength::UntilTomorrow);
    } else if (name == QLatin1String("PauseUntilResumed")) {
        mPrivacy->Pause(PauseLength::UntilResumed);
    } else if (name == QLatin1String("FileResumeRecording")) {
        mPrivacy->Resume();
    } else if (name == QLatin1String("FileExportReport") || name == QLatin1String("FileForget")) {
        ShowMonitor();
        if (mMonitor)
            mMonitor->HandleMenuCommand(name);
    } else if (name == QLatin1String("FileShareWithMyOtherMachines")) {
        ChooseSharedFolder();
    } else if (name == QLatin1String("FileShareSnapshotNow")) {
        if (mSharing)
            mSharing->SnapshotNow();
    } else if (name == QLatin1String("FileQuit")) {
        QTimer::singleShot(0, this, &App::Quit);
    } else if (name == QLatin1String("FileClose") || name == QLatin1String("WindowMinimize") ||
               name == QLatin1String("WindowZoom")) {
        // Another window of ours in front: the command is for it.
        if (QWidget* front = QApplication::activeWindow()) {
            if (name == QLatin1String("FileClose"))
                front->close();
            else if (name == QLatin1String("WindowMinimize"))
                front->showMinimized();
            else
                front->isMaximized() ? front->showNormal() : front->showMaximized();
        }
    } else if (name.startsWith(QLatin1String("Edit"))) {
        EditFocused(name);
    } else if (name == QLatin1String("HelpHourwrightHelp")) {
        OpenHelp();
    } else if (name == QLatin1String("HelpBrackenholt")) {
        const QString home = QString::fromUtf8(vendor::kHomeUrl);
        if (OpenUrl && !OpenUrl(QUrl(home)))
            ShowAlert(UrlNotOpenedText(home));
    } else if (name == QLatin1String("HelpCheckforUpdates")) {
        if (CheckForUpdates)
            CheckForUpdates();
    } else if (name == QLatin1String("HelpFeedback")) {
        if (ShowFeedback)
            ShowFeedback();
    } else if (name == QLatin1String("HelpAbout")) {
        if (ShowAbout)
            ShowAbout();
    }
    return false;
}

void App::EditFocused(const QString& name)
{
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        if (name == QLatin1String("EditUndo"))
            line->undo();
        else if (name == QLatin1String("EditCut"))
            line->cut();
        else if (name == QLatin1String("EditCopy"))
            line->copy();
        else if (name == QLatin1String("EditPaste"))
            line->paste();
        else if (name == QLatin1String("EditClear"))
            line->del();
        else if (name == QLatin1String("EditSelectAll"))
            line->selectAll();
        return;
    }
    auto text = [&name](auto* edit) {
        if (name == QLatin1String("EditUndo"))
            edit->undo();
        else if (name == QLatin1String("EditCut"))
            edit->cut();
        else if (name == QLatin1String("EditCopy"))
            edit->copy();
        else if (name == QLatin1String("EditPaste"))
            edit->paste();
        else if (name == QLatin1String("EditClear"))
            edit->textCursor().removeSelectedText();
        else if (name == QLatin1String("EditSelectAll"))
            edit->selectAll();
    };
    if (auto* edit = qobject_cast<QTextEdit*>(focus))
        text(edit);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        text(plain);
    else if (auto* view = qobject_cast<QAbstractItemView*>(focus); view && name == QLatin1String("EditSelectAll"))
        view->selectAll();
}

void App::OpenHelp()
{
    const QString path = FindHelpDocument(ExecutableFolder);
    if (path.isEmpty()) {
        ShowAlert(HelpMissingText(QString::fromUtf8(vendor::kHomeUrl)));
        return;
    }
    // Without a program for PDF files the desktop only tells the error stream.
    if (OpenUrl && !OpenUrl(QUrl::fromLocalFile(path)))
        ShowAlert(HelpNotOpenedText(path, QString::fromUtf8(vendor::kHomeUrl)));
}

void App::ShowAlert(const QString& text)
{
    mAlerts << text;
    if (!mEnv.interactiveAlerts)
        return;
    QMessageBox box(QMessageBox::Warning, Apv::AppName(), text, QMessageBox::Ok, mMonitor);
    box.exec();
}

void App::PerformAction() { mMgr->NextProcessFrame(); }

void App::TrimSoon() { mTrim.start(); }

void App::TrimIfGrown()
{
    // Not after every refresh: what a refresh maps it maps again the next minute,
    // and dropping and faulting it back costs more than keeping it.
    const qint64 now = ResidentKiB();
    if (now < 0)
        return;
    if (mSettledKiB < 0)
        mSettledKiB = now;
    else if (now - mSettledKiB > kRegrowKiB)
        TrimSoon();
}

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
    // After the quit row: the other machines see this run to its end.
    if (mSharing)
        mSharing->SnapshotAtQuit();
    for (auto& hook : mCloseHooks)
        hook();
    // The only time the preference file is written.
    mPrefs->Save();
}

void App::Quit()
{
    // Every call goes to the end, also one that comes after a quit that something held
    // up: only Close's work is done once.
    CancelClose();
    CloseWindows();
    Close();
    // Not QCoreApplication::quit: that asks every window to close first and gives up
    // when one refuses (a form still sending says "Canceled" and stays). exit ends
    // every running loop, the nested ones of modal dialogs included, and a loop
    // entered after it returns at once, so an alert that would open later cannot hold
    // the program either.
    QCoreApplication::exit(0);
}

void App::CloseWindows()
{
    // The monitor window stores its place and its selections as it closes: before the
    // settings are saved.
    if (mMonitor)
        mMonitor->close();
    // Then every other window of ours, modal or not. A window that refuses to close is
    // hidden: a quit is never refused.
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() != Qt::Desktop)
            windows << w;
    for (const QPointer<QWidget>& w : windows) {
        if (w && w->isVisible())
            w->close();
        if (w && w->isVisible())
            w->hide();
    }
}

void App::ShowMonitor()
{
    MonitorEnv env;
    env.mgr = mMgr.get();
    env.reports = mReports.get();
    env.prefs = mPrefs.get();
    env.clock = mEnv.clock;
    env.builder = mBuilder.get();
    env.privacy = mPrivacy.get();
    if (mSharing) {
        env.machines = &mSharing->Machines();
        env.chooseMachine = [this](const MachineChoice& c) {
            if (mSharing)
                mSharing->Choose(c);
        };
        env.sharingStatus = [this] { return mSharing ? mSharing->StatusText() : QString(); };
    }
    mMonitor = MonitorWnd::Accessor(env);
    if (!mMonitor)
        return;
    connect(mMonitor, &MonitorWnd::QuitRequested, this, &App::Quit, Qt::UniqueConnection);
    connect(mMonitor, &MonitorWnd::DataRefreshed, this, &App::TrimIfGrown, Qt::UniqueConnection);
    // A new window shows the application's menus, and its timeline check boxes
    // drive the View > Timeline items.
    if (!mMonitor->findChild<QMenuBar*>(QStringLiteral("MenuBar1"))) {
        mMonitor->setMenuBar(mMenus->CreateMenuBar(mMonitor));
        if (TimelinePage* timeline = mMonitor->TimelineView()) {
            std::array<QAction*, 4> actions{};
            for (int i = 0; i < 4; ++i)
                actions[i] = mMenus->Item(TimelinePage::CommandNames()[i]);
            timeline->SetSeriesActions(actions);
        }
    }
}

void App::ChooseSharedFolder()
{
    QAction* share = mMenus->Item(QStringLiteral("FileShareWithMyOtherMachines"));
    if (!mSharing)
        return;
    if (mSharing->Enabled()) {
        mSharing->Configure(false, mSharing->Settings().folder);
    } else {
        const QString folder = mEnv.interactiveAlerts
            ? QFileDialog::getExistingDirectory(mMonitor, tr("Share with My Other Machines: a folder your sync tool keeps "
                                                             "in step"),
                                                mSharing->Settings().folder)
            : mSharing->Settings().folder;
        if (!folder.isEmpty())
            mSharing->Configure(true, folder);
    }
    if (share)
        share->setChecked(mSharing->Enabled());
    if (QAction* now = mMenus->Item(QStringLiteral("FileShareSnapshotNow")))
        now->setEnabled(mSharing->Enabled());
    if (mMonitor)
        mMonitor->RefreshData();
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
