#pragma once
// "Hourwright Monitor", the program's one document window: a self-drawn toolbar over
// three pages without tabs (applications, timeline, preferences), switched by the
// sticky view buttons. The window is a thin shell: it wires the toolbar to the pages,
// runs the one refresh path, and remembers its style, view, range and geometry.

#include "monitor/EmptyHint.h"
#include "monitor/ForgetDialog.h"
#include "monitor/MonitorToolbar.h"
#include "reports/AppStats.h"

#include <QDateTime>
#include <QMainWindow>
#include <functional>
#include <QPointer>

class QLabel;
class QProgressBar;
class QStackedWidget;
class QTimer;

namespace hw {

class AppListPage;
class PreferencesPage;
class TimelinePage;
class XBTypeFilter;
class BPrefs;
class Clock;
class DerivedTablesBuilder;
class HourwiseMgr;
class HourwiseReports;
class ProportionalTable;
class PrivacyControls;
class MachineMenu;
class MachineSet;
struct MachineChoice;

struct MonitorEnv {
    HourwiseMgr* mgr = nullptr;
    HourwiseReports* reports = nullptr; // null until the store is open
    BPrefs* prefs = nullptr;            // null: nothing is read or remembered
    const Clock* clock = nullptr;       // null: the system clock
    // The build of an older store's summary tables, while it runs: null when there
    // is none. The window shows its progress where a report waits for it.
    DerivedTablesBuilder* builder = nullptr;
    PrivacyControls* privacy = nullptr; // null: no pause, never-record or forget here
    // The other machines, while sharing is on: View > Machine chooses among them
    // through chooseMachine, and sharingStatus is told in the status line.
    MachineSet* machines = nullptr;
    std::function<void(const MachineChoice&)> chooseMachine;
    std::function<QString()> sharingStatus;
};

// The words the window shows where a report waits for the build.
QString PreparingText(double share);

// What the refresh remembers of the last timeline load, across windows.
struct TimelineLoad {
    int range = 0;
    QString search;
    QDateTime loadedAt;
    bool loaded = false;
};
// A change of range or search text reloads; so does every refresh of a range that
// takes in today, whose series hold the growing live segment. Past ranges keep theirs.
bool ShouldReloadTimeline(const TimelineLoad& last, int range, const QString& search, const QDate& today);

// Where a window stored at `stored` goes on screens of these areas: no larger than the
// screen it overlaps most (else the first), not below `minimum`, and, when it was
// placed, moved onto that screen whole. An unplaced window keeps the platform's place.
QRect KeepOnScreen(const QRect& stored, bool placed, const QSize& minimum, const QList<QRect>& screens);

class MonitorWnd : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 474;
    static constexpr int kMinHeight = 356;
    enum View { Applications = 0, Timeline = 1, Preferences = 2 };

    explicit MonitorWnd(const MonitorEnv& env, QWidget* parent = nullptr);
    ~MonitorWnd() override;

    // The one window: the open one, or a new one, shown. Null env.mgr answers the
    // open window only.
    static MonitorWnd* Accessor(const MonitorEnv& env);
    static MonitorWnd* Current();

    // The window's menu commands; true when handled.
    bool HandleMenuCommand(const QString& itemName);
    // 0 applications, 1 timeline, 2 preferences: as a click on the view button.
    void PressViewButton(int view);

    void RefreshData();
    void DisplayTotals();
    void ModifyAppColumns();
    void UpdateRangeST(int range);

    // The toolbar and its items.
    const MonitorToolbar& Bar() const { return mBar; }
    XBarMaster* ToolbarMstr() const { return mBar.ToolbarMstr; }
    QStackedWidget* PanelsPP() const { return mPanels; }
    ProportionalTable* AppLB() const;
    ProportionalTable* AppTotalsLB() const;
    QLabel* RangeST() const { return mRangeST; }
    QLabel* RangeDatesST() const { return mRangeDatesST; }
    QLabel* StatusST() const { return mStatusST; }
    QProgressBar* PrepareBar() const { return mPrepareBar; }
    QTimer* Timer1() const { return mTimer1; }
    // The places the timeline canvas with its check boxes, and the categories panel, go.
    QWidget* GraphSlot() const { return mGraphSlot; }
    QWidget* CheckboxGP() const { return mCheckboxGP; }
    QWidget* PreferencesPage() const { return mPrefsPage; }
    // The timeline's graph with its check boxes, and the categories list with the colours.
    hw::TimelinePage* TimelineView() const { return mTimelineView; }
    hw::PreferencesPage* PreferencesView() const { return mPrefsView; }
    XBTypeFilter* TypeFilter() const { return mTypeFilter; }
    // The content area, below the menu bar.
    QWidget* Content() const { return centralWidget(); }
    int RefreshCount() const { return mRefreshCount; }
    static const TimelineLoad& LastTimelineLoad();
    MachineMenu* Machines() const { return mMachineMenu; }

    // Forget and Never Record for an application of the list (or none chosen).
    // The dialog is modal; it is reachable while open, for tests.
    void ShowForgetDialog(const QString& app);
    ForgetDialog* OpenForgetDialog() const { return mForgetDialog; }
    void NeverRecord(const QString& app);
    // The application of the list's chosen row; empty when none is chosen.
    QString SelectedApp() const;
    // The list's context menu for the row at a point of its viewport.
    void ShowListMenu(const QPoint& at);

signals:
    void QuitRequested();
    // After every refresh, for the views that draw the report's series or categories.
    void DataRefreshed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildMenu();
    void BuildPages();
    void WireToolbar();
    void OpenWindow();
    void ShowView(XBarButton* pressed, int page);
    void XBRange_Change();
    // In "Labels Only" the range and category buttons show the chosen rows as captions.
    void ShowChoicesInCaptions();
    EmptyHintFor HintFor(int range, const QString& category, const QString& search) const;
    void LayoutContent();
    void UpdateMinimumWidth();
    void UpdateStatus();
    // Whether the view shown waits for the build, and how far the build is.
    bool ShownViewPreparing() const;
    double PreparedShare() const;
    void WireBuilder();
    void WirePrivacy();
    void ShowStatusText();
    // Reads the shared folder again and keeps View > Machine in step with it.
    void UpdateMachines();
    // Loads the series of the range and search shown when they are due (see ShouldReloadTimeline).
    void ReloadTimelineIfDue();
    static QList<QRect> ScreenAreas();
    int PrefInt(const char* key, int fallback) const;
    bool PrefBool(const char* key, bool fallback) const;
    void SetPref(const char* key, int value);
    void SetPrefBool(const char* key, bool value);
    QDateTime Now() const;

    MonitorEnv mEnv;
    MonitorToolbar mBar;
    QStackedWidget* mPanels = nullptr;
    AppListPage* mAppPage = nullptr;
    QWidget* mTimelinePage = nullptr;
    QWidget* mPrefsPage = nullptr;
    QWidget* mGraphSlot = nullptr;
    QWidget* mCheckboxGP = nullptr;
    hw::TimelinePage* mTimelineView = nullptr;
    hw::PreferencesPage* mPrefsView = nullptr;
    XBTypeFilter* mTypeFilter = nullptr;
    QLabel* mRangeST = nullptr;
    QLabel* mRangeDatesST = nullptr;
    QLabel* mStatusST = nullptr;
    QProgressBar* mPrepareBar = nullptr;
    QTimer* mTimer1 = nullptr;
    bool mOpened = false;
    bool mClosed = false;
    int mRefreshCount = 0;
    bool mStaleWhileMinimized = false;
    QPointer<ForgetDialog> mForgetDialog;
    MachineMenu* mMachineMenu = nullptr;
    bool mMachinesPending = false;
    int mMachineTypesSeen = 0;
    QString mStatusText;
    bool mStatusElides = false;
};

} // namespace hw
