#pragma once
// The application object: start-up, the heartbeat's receiver and the one quit
// sequence that every way of quitting goes through.

#include "app/Apv.h"
#include "app/MachineSharing.h"
#include "app/MenuBar1.h"
#include "monitor/MonitorWnd.h"
#include "monitor/PrivacyControls.h"
#include "prefs/BPrefs.h"
#include "reports/DerivedTables.h"
#include "reports/DerivedTablesBuilder.h"
#include "reports/HourwiseReports.h"
#include "sampling/HourwiseMgr.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

namespace hw {

// The check marks of the eight view items of the menu bar, as restored from the
// preference store at start-up.
struct ViewChecks {
    bool TimelineAllUserActivity = true;
    bool TimelineMouse = true;
    bool TimelineKeyboard = true;
    bool TimelineCPU = true;
    bool ColumnsMouse = true;
    bool ColumnsKeyboard = true;
    bool ColumnsCPU = true;
    bool ColumnsOther = true;
};

struct AppEnv {
    QString dataFolder;
    const Clock* clock = nullptr;
    bool showWindows = true;   // false for tests that drive the spine alone
    bool interactiveAlerts = true;
    // The desktop as the probes see it; null when there is no X11 display, and then
    // blindReason says why.
    ProcessProbe* processProbe = nullptr;
    InputProbe* inputProbe = nullptr;
    CpuProbe* cpuProbe = nullptr;
    QString blindReason;
    // The probes are the heartbeat's alone and may be asked from a thread of its own.
    bool heartbeatOnThread = false;
};

class App : public QObject {
    Q_OBJECT
public:
    explicit App(AppEnv env, QObject* parent = nullptr);
    ~App() override;

    void Open();
    void PerformAction();
    // Called when the application is asked to quit; the quit is never refused.
    bool CancelClose();
    void Close();

    // The whole quit sequence: veto handler, every window closes, Close, then every
    // running event loop ends and the program exits with status 0. Every quit path
    // (menu, signals, session end) lands here; nothing can refuse it, and a second
    // call still ends the loops.
    void Quit();

    bool IsQuitting = false;

    HourwiseMgr& Mgr() { return *mMgr; }
    BPrefs& Prefs() { return *mPrefs; }
    // The view items' check marks as the menu bar holds them.
    ViewChecks Checks() const;
    MenuBar1& Menus() { return *mMenus; }
    // The reports over the store and the live samples; exists after Open.
    HourwiseReports* Reports() const { return mReports.get(); }
    DerivedTables* Summaries() const { return mDerived.get(); }
    DerivedTablesBuilder* SummaryBuilder() const { return mBuilder.get(); }
    // Pause, never record, forget and keep history; exists from construction.
    PrivacyControls& Privacy() { return *mPrivacy; }
    MonitorWnd* Monitor() const { return mMonitor; }
    // "Share with My Other Machines"; exists after Open.
    MachineSharing* Sharing() const { return mSharing.get(); }
    void ShowMonitor();

    // Run by Close after the sampling module has shut down and before the
    // preference store is saved, so that what they store is written too.
    void AddCloseHook(std::function<void()> hook) { mCloseHooks.push_back(std::move(hook)); }

    QStringList CriticalMessages() const { return mCriticalMessages; }
    // Every alert of the menu commands, in order, also when not shown.
    QStringList Alerts() const { return mAlerts; }

    // A menu command: the monitor window first, then the application's own handler.
    void DispatchCommand(const QString& itemName);
    // The application's handlers; false when it has none for the item.
    bool HandleMenuCommand(const QString& itemName);

    // Filled by the vendor services; until then the three Help items do nothing.
    std::function<void()> CheckForUpdates;
    std::function<void()> ShowFeedback;
    std::function<void()> ShowAbout;
    // How a document or web address is opened; tests record here instead.
    std::function<bool(const QUrl&)> OpenUrl;
    // Where the help file is looked for first; the executable's folder by default.
    QString ExecutableFolder;

private:
    // The resident set is trimmed a little after the last burst of work.
    void TrimSoon();
    // After a refresh or a segment's write: trims again only when something else
    // (a dialog, a long look through the history) has mapped much more since.
    void TrimIfGrown();
    void RestoreViewChecks();
    void CloseWindows();
    void OpenHelp();
    void ShowAlert(const QString& text);
    // The Edit items work on the text field that has the focus.
    static void EditFocused(const QString& itemName);
    void ShowCritical(const QString& message);
    // Says once that nothing can be recorded here, without stopping anything.
    void NoticeBlind();
    void OpenReports();
    // Resume Recording is there only while paused.
    void UpdatePauseItems();
    void ChooseSharedFolder();

    AppEnv mEnv;
    SystemClock mSystemClock;
    std::unique_ptr<HourwiseMgr> mMgr;
    std::unique_ptr<BPrefs> mPrefs;
    std::unique_ptr<MenuBar1> mMenus;
    std::unique_ptr<DerivedTables> mDerived;
    std::unique_ptr<HourwiseReports> mReports;
    std::unique_ptr<DerivedTablesBuilder> mBuilder;
    std::unique_ptr<PrivacyControls> mPrivacy;
    std::unique_ptr<MachineSharing> mSharing;
    QPointer<MonitorWnd> mMonitor;
    std::vector<std::function<void()>> mCloseHooks;
    QStringList mCriticalMessages;
    QStringList mAlerts;
    bool mClosed = false;
    // Lets go of the pages a burst of work mapped once that burst is over.
    QTimer mTrim;
    // The resident set once the quiet work (the heartbeat, the minute's refresh, a
    // segment's write) has mapped again what it needs after a trim; -1 until then.
    qint64 mSettledKiB = -1;
};

} // namespace hw
