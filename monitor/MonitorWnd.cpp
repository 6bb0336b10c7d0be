#include "monitor/MonitorWnd.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include "monitor/AppTypeLB.h"
#include "monitor/PreferencesPage.h"
#include "monitor/TimelinePage.h"
#include "monitor/XBTypeFilter.h"
#include "reports/TimelineGraph.h"

#include "monitor/AppListModel.h"
#include "monitor/AppListPage.h"
#include "monitor/Artwork.h"
#include "monitor/ColumnWidths.h"
#include "monitor/EmptyHint.h"
#include "monitor/MachineMenu.h"
#include "monitor/RangeSelector.h"
#include "prefs/BPrefs.h"
#include "reports/DerivedTablesBuilder.h"
#include "reports/HourwiseReports.h"
#include "reports/MachineSet.h"
#include "sampling/HourwiseMgr.h"
#include "toolbar/XBarStyle.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace hw {

namespace {

QPointer<MonitorWnd> gWindow;
// The refresh's memory of the last timeline load: one for the program, not per window.
TimelineLoad gTimelineLoad;

QLabel* CaptionLabel(QWidget* parent, double pointDelta, bool bold)
{
    auto* label = new QLabel(QStringLiteral("Today"), parent);
    QFont f = label->font();
    if (f.pointSizeF() > 0)
        f.setPointSizeF(std::max(7.0, f.pointSizeF() + pointDelta));
    f.setBold(bold);
    label->setFont(f);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

QRect KeepOnScreen(const QRect& stored, bool placed, const QSize& minimum, const QList<QRect>& screens)
{
    if (screens.isEmpty())
        return stored;
    // The screen it overlaps most, else the first.
    QRect screen = screens.first();
    qint64 best = 0;
    for (const QRect& s : screens) {
        const QRect common = s.intersected(stored);
        const qint64 area = qint64(common.width()) * common.height();
        if (!common.isEmpty() && area > best) {
            best = area;
            screen = s;
        }
    }
    QRect r = stored;
    r.setWidth(std::max(minimum.width(), std::min(r.width(), screen.width())));
    r.setHeight(std::max(minimum.height(), std::min(r.height(), screen.height())));
    if (!placed)
        return r;
    // Moved in just far enough to be whole (the top-left first when it cannot be).
    r.moveLeft(std::max(screen.left(), std::min(r.left(), screen.right() + 1 - r.width())));
    r.moveTop(std::max(screen.top(), std::min(r.top(), screen.bottom() + 1 - r.height())));
    return r;
}

QString PreparingText(double share)
{
    return QStringLiteral("Preparing reports: %1 %").arg(int(std::clamp(share, 0.0, 1.0) * 100));
}

bool ShouldReloadTimeline(const TimelineLoad& last, int range, const QString& search, const QDate& today)
{
    if (!last.loaded || last.range != range || last.search != search)
        return true;
    return RangeSelector::IncludesToday(range, today);
}

MonitorWnd::MonitorWnd(const MonitorEnv& env, QWidget* parent) : QMainWindow(parent), mEnv(env)
{
    setObjectName(QStringLiteral("MonitorWnd"));
    setWindowTitle(QStringLiteral("Hourwright Monitor"));
    setWindowIcon(Artwork::AppIcon());
    BuildMenu();

    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("MonitorContent"));
    setCentralWidget(content);
    mBar = BuildMonitorToolbar(content);
    mPanels = new QStackedWidget(content);
    mPanels->setObjectName(QStringLiteral("PanelsPP"));
    mTimer1 = new QTimer(this);
    mTimer1->setInterval(60000);
    BuildPages();
    mStatusST = new QLabel(content);
    mStatusST->setObjectName(QStringLiteral("StatusST"));
    QFont small = mStatusST->font();
    if (small.pointSizeF() > 0)
        small.setPointSizeF(std::max(7.0, small.pointSizeF() - 1));
    mStatusST->setFont(small);
    mStatusST->setContentsMargins(8, 0, 8, 2);
    mStatusST->setStyleSheet(QStringLiteral("QLabel { color: #8a5a00; }"));
    // A reason with what to do (a command to run) is longer than a narrow window.
    mStatusST->setWordWrap(true);
    mStatusST->hide();
    mPrepareBar = new QProgressBar(content);
    mPrepareBar->setObjectName(QStringLiteral("PrepareBar"));
    mPrepareBar->setRange(0, 1000);
    mPrepareBar->setTextVisible(false);
    mPrepareBar->setMaximumHeight(10);
    mPrepareBar->hide();

    content->setMinimumSize(kMinWidth, kMinHeight);
    content->setMaximumSize(32000, 32000);
    resize(kMinWidth, kMinHeight + (menuBar()->isVisible() ? menuBar()->sizeHint().height() : 0));

    WireToolbar();
    WireBuilder();
    WirePrivacy();
    OpenWindow();
}

void MonitorWnd::WireBuilder()
{
    DerivedTablesBuilder* builder = mEnv.builder;
    if (!builder || !builder->IsRunning())
        return;
    // The figure moves while the reports wait; once the index or the tables are
    // complete, what waited is read (the timeline of a past range too).
    connect(builder, &DerivedTablesBuilder::ProgressChanged, this, [this] {
        if (ShownViewPreparing())
            UpdateStatus();
    });
    auto reread = [this] {
        gTimelineLoad.loaded = false;
        RefreshData();
    };
    connect(builder, &DerivedTablesBuilder::IndexFinished, this, reread);
    connect(builder, &DerivedTablesBuilder::Finished, this, reread);
}

bool MonitorWnd::ShownViewPreparing() const
{
    HourwiseReports* reports = mEnv.mgr && mEnv.mgr->IsStoreOpen() ? mEnv.reports : nullptr;
    if (!reports)
        return false;
    switch (mPanels->currentIndex()) {
    case Applications: return reports->ApplicationPreparing();
    case Timeline: return reports->TimelinePreparing();
    default: return false;
    }
}

double MonitorWnd::PreparedShare() const
{
    if (mEnv.builder && mEnv.builder->IsRunning())
        return mEnv.builder->Progress();
    return mEnv.reports ? mEnv.reports->PreparedShare() : 1.0;
}

MonitorWnd::~MonitorWnd() = default;

MonitorWnd* MonitorWnd::Current() { return gWindow; }

MonitorWnd* MonitorWnd::Accessor(const MonitorEnv& env)
{
    if (!gWindow && env.mgr) {
        gWindow = new MonitorWnd(env);
        gWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (gWindow) {
        // Showing a minimized window leaves it minimized: the command would seem to do nothing.
        if (gWindow->isMinimized())
            gWindow->setWindowState((gWindow->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        gWindow->show();
        gWindow->raise();
        gWindow->activateWindow();
    }
    return gWindow;
}

const TimelineLoad& MonitorWnd::LastTimelineLoad() { return gTimelineLoad; }

void MonitorWnd::BuildPages()
{
    mAppPage = new AppListPage(mPanels);
    mPanels->addWidget(mAppPage);

    mTimelinePage = new QWidget(mPanels);
    mTimelinePage->setObjectName(QStringLiteral("TimelinePage"));
    auto* tl = new QVBoxLayout(mTimelinePage);
    tl->setContentsMargins(19, 12, 19, 12);
    tl->setSpacing(0);
    mRangeST = CaptionLabel(mTimelinePage, 5, true);
    mRangeST->setObjectName(QStringLiteral("RangeST"));
    mRangeDatesST = CaptionLabel(mTimelinePage, -1, false);
    mRangeDatesST->setObjectName(QStringLiteral("RangeDatesST"));
    mGraphSlot = new QWidget(mTimelinePage);
    mGraphSlot->setObjectName(QStringLiteral("GraphSlot"));
    new QVBoxLayout(mGraphSlot);
    mGraphSlot->layout()->setContentsMargins(0, 6, 0, 6);
    mCheckboxGP = new QWidget(mTimelinePage);
    mCheckboxGP->setObjectName(QStringLiteral("CheckboxGP"));
    new QHBoxLayout(mCheckboxGP);
    mCheckboxGP->layout()->setContentsMargins(0, 0, 0, 0);
    tl->addWidget(mRangeST);
    tl->addWidget(mRangeDatesST);
    tl->addWidget(mGraphSlot, 1);
    // Centred below the graph at any width.
    tl->addWidget(mCheckboxGP, 0, Qt::AlignHCenter);
    mPanels->addWidget(mTimelinePage);

    // The graph is drawn from the series in memory on every paint; the range is the
    // one the selector shows at that moment.
    mTimelineView = new TimelinePage(
        mEnv.prefs,
        [this](int w, int h, const GraphSeriesStyle& style) {
            HourwiseReports* reports = mEnv.mgr && mEnv.mgr->IsStoreOpen() ? mEnv.reports : nullptr;
            if (!reports)
                return ShapeGroup{};
            const int range = mBar.XBRange && mBar.XBRange->ListCount() > 0
                                  ? mBar.XBRange->RowTag(mBar.XBRange->ListIndex()).toInt()
                                  : 0;
            return BuildGraph(w, h, range, Now().date(), reports->TimelineObj, style);
        },
        mGraphSlot);
    mTimelineView->layout()->setContentsMargins(0, 0, 0, 0);
    mGraphSlot->layout()->addWidget(mTimelineView);
    mCheckboxGP->layout()->addWidget(mTimelineView->CheckboxGP());

    mPrefsPage = new QWidget(mPanels);
    mPrefsPage->setObjectName(QStringLiteral("PreferencesPage"));
    new QHBoxLayout(mPrefsPage);
    mPrefsPage->layout()->setContentsMargins(20, 20, 18, 20);
    mPanels->addWidget(mPrefsPage);
    mPrefsView = new hw::PreferencesPage(mEnv.prefs, mEnv.mgr && mEnv.mgr->IsStoreOpen() ? mEnv.reports : nullptr,
                                         mPrefsPage);
    mPrefsView->layout()->setContentsMargins(0, 0, 0, 0);
    mPrefsPage->layout()->addWidget(mPrefsView);
    // A new colour shows on the graph at its next paint.
    connect(mPrefsView, &PreferencesPage::SeriesColorChanged, mTimelineView->Graph(), qOverload<>(&QWidget::update));
    mPanels->setCurrentIndex(Applications);
}

void MonitorWnd::WireToolbar()
{
    connect(mBar.ToolbarMstr, &XBarMaster::NewHeight, this, [this](int) {
        ShowChoicesInCaptions();
        LayoutContent();
        UpdateMinimumWidth();
    });
    const std::pair<XBarButton*, int> views[] = {{mBar.XBApp, Applications}, {mBar.XBTimeline, Timeline},
                                                 {mBar.XBPrefs, Preferences}};
    for (auto [button, page] : views)
        connect(button, &XBarButton::Action, this, [this, button = button, page = page] { ShowView(button, page); });
    connect(mPanels, &QStackedWidget::currentChanged, this, [this](int page) {
        SetPref("monitorPanel", page);
        if (page == Timeline && mOpened)
            ReloadTimelineIfDue();
        if (mOpened)
            UpdateStatus();
    });

    XBarButton* range = mBar.XBRange;
    // After the row builder's own handler has added the rows.
    connect(range, &XBarItem::Open, this, [this, range] {
        range->SetListIndex(RangeSelector::kRowCount - 1);
        const int stored = PrefInt("rangeXBar", RangeSelector::kDefaultRow);
        if (stored >= 0 && stored < RangeSelector::kRowCount)
            range->SetListIndex(stored);
    });
    connect(range, &XBarButton::Change, this, &MonitorWnd::XBRange_Change);
    // After the row builder's own handler; the filter refreshes the report on a change.
    connect(mBar.XBType, &XBarItem::Open, this, [this] {
        if (!mTypeFilter)
            mTypeFilter = new XBTypeFilter(*mBar.XBType, mEnv.prefs, [this] { RefreshData(); }, this);
        ShowChoicesInCaptions();
    });
    connect(mBar.XBType, &XBarButton::Change, this, &MonitorWnd::ShowChoicesInCaptions);
    connect(mBar.XBSearch, &XBarSearchField::Search, this, [this](const QString&) { RefreshData(); });
    connect(mTimer1, &QTimer::timeout, this, &MonitorWnd::RefreshData);

    // The stored style first, so every item opens in it.
    mBar.ToolbarMstr->SetStyle(PrefInt("xbarStyle", 0));
    mBar.OpenAll();
    UpdateMinimumWidth();
}

void MonitorWnd::OpenWindow()
{
    static const char* const keys[] = {"monitorLeft", "monitorTop", "monitorWidth", "monitorHeight"};
    QRect g(pos(), size());
    bool moved = false;
    for (int i = 0; i < 4; ++i) {
        if (!mEnv.prefs || !mEnv.prefs->HasKey(keys[i]))
            continue;
        const int v = PrefInt(keys[i], 0);
        switch (i) {
        case 0: g.moveLeft(v); moved = true; break;
        case 1: g.moveTop(v); moved = true; break;
        case 2: g.setWidth(v); break;
        case 3: g.setHeight(v); break;
        }
    }
    // A place stored on a screen that is gone, or a size larger than the screen now,
    // would leave the window partly or wholly out of reach.
    const QRect kept = KeepOnScreen(g, moved, minimumSizeHint().expandedTo(minimumSize()), ScreenAreas());
    if (moved || kept.topLeft() != g.topLeft())
        move(kept.topLeft());
    resize(kept.size());
    // The place and size above are the ones it comes back to from maximised.
    if (PrefInt("monitorMaximized", 0) == 1)
        setWindowState(windowState() | Qt::WindowMaximized);

    mOpened = true;
    RefreshData();
    const int view = PrefInt("monitorPanel", 0);
    if (view >= Applications && view <= Preferences)
        PressViewButton(view);
    ModifyAppColumns();
    UpdateStatus();
    // The window opens on the list, not typing into the filter.
    mAppPage->AppLB->setFocus();
    mTimer1->start();
}

void MonitorWnd::XBRange_Change()
{
    XBarButton* range = mBar.XBRange;
    const int tag = range->RowTag(range->ListIndex()).toInt();
    range->SetIcon(RangeSelector::DrawIcon(Artwork::iconcsw(), tag, Now().date()));
    range->setToolTip(QStringLiteral("Range: ") + range->IndexText());
    ShowChoicesInCaptions();
    RefreshData();
}

void MonitorWnd::ShowChoicesInCaptions()
{
    // Without icons the chosen range and category are the captions themselves;
    // with icons the captions name the buttons and the icons show the choice.
    const bool labelsOnly = mBar.ToolbarMstr->Style() == XBarStyle::LabelsOnly;
    const auto caption = [labelsOnly](XBarButton* button, const QString& name) {
        const QString chosen = button->IndexText();
        button->SetCaption(labelsOnly && !chosen.isEmpty() && chosen != QLatin1String("-") ? chosen : name);
    };
    caption(mBar.XBRange, QStringLiteral("Range"));
    caption(mBar.XBType, QStringLiteral("Category"));
    if (mOpened)
        UpdateMinimumWidth();
}

void MonitorWnd::ReloadTimelineIfDue()
{
    HourwiseReports* reports = mEnv.mgr && mEnv.mgr->IsStoreOpen() ? mEnv.reports : nullptr;
    const int range = mBar.XBRange->RowTag(mBar.XBRange->ListIndex()).toInt();
    const QString search = mBar.XBSearch->SearchStr();
    const QDateTime now = Now();
    if (reports && ShouldReloadTimeline(gTimelineLoad, range, search, now.date())) {
        reports->LoadDataTimeline(range, search);
        gTimelineLoad = {range, search, now, true};
    }
    // The timeline has no category filter.
    const bool empty = !reports || !reports->TimelineObj.HasRows();
    const bool waits = reports && reports->TimelinePreparing();
    mTimelineView->Graph()->SetEmptyHint(waits   ? PreparingText(PreparedShare())
                                         : empty ? EmptyHint(HintFor(range, {}, search))
                                                 : QString());
    mTimelineView->Graph()->update();
}

EmptyHintFor MonitorWnd::HintFor(int range, const QString& category, const QString& search) const
{
    return {mBar.XBRange->IndexText(), RangeSelector::IncludesToday(range, Now().date()), category, search};
}

void MonitorWnd::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && !isMinimized() && mStaleWhileMinimized)
        RefreshData();
}

void MonitorWnd::RefreshData()
{
    // The range button raises Change while the toolbar opens; the window is not there yet.
    if (!mOpened)
        return;
    // Nobody sees a minimized window: it catches up when it comes back.
    if (isMinimized()) {
        mStaleWhileMinimized = true;
        return;
    }
    mStaleWhileMinimized = false;
    ++mRefreshCount;
    UpdateMachines();
    const QDateTime now = Now();
    const int range = mBar.XBRange->RowTag(mBar.XBRange->ListIndex()).toInt();
    UpdateRangeST(range);
    const int type = mBar.XBType->ListCount() > 0 ? mBar.XBType->RowTag(mBar.XBType->ListIndex()).toInt() : 0;
    const QString search = mBar.XBSearch->SearchStr();
    HourwiseReports* reports = mEnv.mgr && mEnv.mgr->IsStoreOpen() ? mEnv.reports : nullptr;
    if (reports) {
        reports->LoadDataApplication(mAppPage->AppModel, range, type, search);
        mAppPage->SortAsShown();
    }
    const bool listWaits = reports && reports->ApplicationPreparing();
    mAppPage->AppLB->SetEmptyHint(listWaits ? PreparingText(PreparedShare())
                                            : EmptyHint(HintFor(range, type > 0 ? mBar.XBType->IndexText() : QString(), search)));
    // The series are read for a timeline that is shown; the page catches up when it is.
    if (mPanels->currentIndex() == Timeline)
        ReloadTimelineIfDue();
    DisplayTotals();
    UpdateStatus();
    // New applications reach the categories list once the report has met them.
    if (reports)
        mPrefsView->Categories()->RefreshIfChanged();
    emit DataRefreshed();
}

void MonitorWnd::DisplayTotals()
{
    HourwiseReports* reports = mEnv.mgr && mEnv.mgr->IsStoreOpen() ? mEnv.reports : nullptr;
    mAppPage->DisplayTotals(reports ? reports->AppTotals : AppStats{});
}

void MonitorWnd::ModifyAppColumns()
{
    ColumnWidths::Shown shown;
    shown.mouse = PrefBool("ColumnsMouse", true);
    shown.keyboard = PrefBool("ColumnsKeyboard", true);
    shown.other = PrefBool("ColumnsOther", true);
    shown.cpu = PrefBool("ColumnsCPU", true);
    mAppPage->SetWidthExpression(ColumnWidths::Expression(shown));
}

void MonitorWnd::UpdateRangeST(int range)
{
    const RangeSelector::Caption c =
        RangeSelector::CaptionFor(range, mBar.XBRange->IndexText(), Now().date(), QLocale::system());
    if (!c.title.isEmpty())
        mRangeST->setText(c.title);
    // Which machines the figures are of, whenever it is not this one alone.
    const bool merging = mEnv.machines && mEnv.machines->Merging();
    mRangeDatesST->setText(merging ? c.dates + QStringLiteral(" \u2014 ") + mEnv.machines->ChoiceLabel() : c.dates);
}

void MonitorWnd::UpdateMachines()
{
    if (mEnv.machines && mEnv.machines->Enabled())
        mEnv.machines->Scan();
    if (!mMachineMenu) {
        if (!mEnv.machines || !mEnv.machines->Enabled())
            return;
        mMachineMenu = new MachineMenu(
            [this](const MachineChoice& choice) {
                if (mEnv.chooseMachine)
                    mEnv.chooseMachine(choice);
                gTimelineLoad.loaded = false; // other machines, other series
                RefreshData();
            },
            this);
    }
    // menuWidget, not menuBar: asking menuBar would make an empty bar where there is none.
    QWidget* bar = menuWidget();
    QMenu* view = bar ? bar->findChild<QMenu*>(QStringLiteral("ViewMenu")) : nullptr;
    mMachineMenu->Update(view, mEnv.machines);
    // Whose figures these are, whenever it is not this machine alone.
    const bool merging = mEnv.machines && mEnv.machines->Merging();
    setWindowTitle(merging ? QStringLiteral("Hourwright Monitor \u2014 ") + mEnv.machines->ChoiceLabel()
                           : QStringLiteral("Hourwright Monitor"));
    // The categories list marks the rows other machines file elsewhere.
    if (mEnv.machines && mEnv.machines->TypesGeneration() != mMachineTypesSeen) {
        mMachineTypesSeen = mEnv.machines->TypesGeneration();
        mPrefsView->Categories()->PreferencesAppTypes();
    }
    // A snapshot being checked counts once it passed: look again soon, not in a minute.
    if (mEnv.machines && mEnv.machines->Checking() && !mMachinesPending) {
        mMachinesPending = true;
        QTimer::singleShot(1000, this, [this] {
            mMachinesPending = false;
            RefreshData();
        });
    }
}

ProportionalTable* MonitorWnd::AppLB() const { return mAppPage->AppLB; }
ProportionalTable* MonitorWnd::AppTotalsLB() const { return mAppPage->AppTotalsLB; }

void MonitorWnd::UpdateStatus()
{
    if (!mEnv.mgr)
        return;
    const HourwiseMgr::RecordingStatus s = mEnv.mgr->Status();
    // A damaged store stops the recording, and the status says so; any other read
    // error is told too, so that empty lists are never taken for a quiet day.
    const sql::Error readError = mEnv.reports && mEnv.mgr->IsStoreOpen() ? mEnv.reports->LastReadError() : sql::Error{};
    // A report that waits for the build says how far it is; so does one that met
    // the store locked while the build's worker commits.
    const bool building = mEnv.builder && mEnv.builder->IsRunning();
    const bool preparing = ShownViewPreparing() || (building && readError && IsBusy(readError));
    QString text;
    if (s.paused)
        text = s.reason; // the user's own choice, said as it is: "Paused until 14:35"
    else if (!s.recording)
        text = QStringLiteral("Not recording: %1").arg(s.reason);
    else if (preparing)
        text = PreparingText(PreparedShare());
    else if (readError)
        text = QStringLiteral("The activity store could not be read: %1").arg(readError.message);
    else if (mEnv.sharingStatus)
        text = mEnv.sharingStatus();
    if (preparing) {
        mPrepareBar->setValue(int(PreparedShare() * 1000));
        // The bar repaints by itself only after a change of several pixels.
        mPrepareBar->update();
        // The empty list and graph say it too, with the figure of this moment.
        if (mPanels->currentIndex() == Applications)
            mAppPage->AppLB->SetEmptyHint(PreparingText(PreparedShare()));
        else if (mPanels->currentIndex() == Timeline)
            mTimelineView->Graph()->SetEmptyHint(PreparingText(PreparedShare()));
    }
    // Only the line about the other machines is cut to the window's width.
    mStatusElides = s.recording && !s.paused && !readError && !preparing;
    const bool show = !text.isEmpty();
    mStatusText = text;
    ShowStatusText();
    if (show != !mStatusST->isHidden() || preparing != !mPrepareBar->isHidden()) {
        mStatusST->setVisible(show);
        mPrepareBar->setVisible(preparing);
        LayoutContent();
    }
}

void MonitorWnd::LayoutContent()
{
    QWidget* content = centralWidget();
    if (!content)
        return;
    const int w = content->width(), h = content->height();
    const int barHeight = mBar.ToolbarMstr->height();
    const int statusHeight = mStatusST->isHidden() ? 0 : mStatusST->heightForWidth(w);
    mBar.ToolbarMstr->setGeometry(0, 0, w, barHeight);
    mPanels->setGeometry(0, barHeight, w, std::max(0, h - barHeight - statusHeight));
    // The build's bar sits at the right end of the status line.
    const int barWidth = mPrepareBar->isHidden() ? 0 : std::min(160, w / 3);
    mStatusST->setGeometry(0, h - statusHeight, w - barWidth, statusHeight);
    if (barWidth > 0) {
        const int bh = std::min(10, statusHeight);
        mPrepareBar->setGeometry(w - barWidth - 8, h - statusHeight + (statusHeight - bh) / 2, barWidth, bh);
    }
    mBar.ToolbarMstr->Update();
}

void MonitorWnd::UpdateMinimumWidth()
{
    // The row's items never overlap: the window is at least as wide as the current
    // style's row needs, which only "Small Icons with Labels" exceeds the design width by.
    const int needed = std::max(kMinWidth, mBar.MinimumWidth(mBar.ToolbarMstr->Style()));
    centralWidget()->setMinimumWidth(needed);
}

void MonitorWnd::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    ShowStatusText();
    LayoutContent();
}

void MonitorWnd::ShowStatusText()
{
    // A long line about the other machines (a file name the sync tool made) is cut
    // to the window; the whole of it is the label's tip.
    const int room = width() - 16;
    mStatusST->setText(mStatusElides && room >= 100
                           ? mStatusST->fontMetrics().elidedText(mStatusText, Qt::ElideMiddle, room)
                           : mStatusText);
    mStatusST->setToolTip(mStatusText == mStatusST->text() ? QString() : mStatusText);
}

void MonitorWnd::closeEvent(QCloseEvent* event)
{
    if (!mClosed) {
        mClosed = true;
        // A maximised window keeps the place and size it had before, and comes back maximised.
        const bool maximized = isMaximized();
        QRect normal(pos(), size());
        if (maximized && normalGeometry().isValid()) {
            const QPoint frameOffset = geometry().topLeft() - pos();
            normal = QRect(normalGeometry().topLeft() - frameOffset, normalGeometry().size());
        }
        SetPref("monitorLeft", normal.x());
        SetPref("monitorTop", normal.y());
        SetPref("monitorWidth", normal.width());
        SetPref("monitorHeight", normal.height());
        SetPref("monitorMaximized", maximized ? 1 : 0);
        SetPref("rangeXBar", mBar.XBRange->ListIndex());
        SetPref("xbarStyle", mBar.ToolbarMstr->Style());
        if (mTypeFilter)
            mTypeFilter->XBType_Close();
        mTimer1->stop();
    }
    QMainWindow::closeEvent(event);
    // A window that closes is deleted at the next turn of the event loop: it is no
    // longer the one to show. A launch asking for the window in between would
    // otherwise show this one again just before it goes away.
    if (event->isAccepted() && testAttribute(Qt::WA_DeleteOnClose) && gWindow == this)
        gWindow = nullptr;
}

QList<QRect> MonitorWnd::ScreenAreas()
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}

QDateTime MonitorWnd::Now() const
{
    return mEnv.clock ? mEnv.clock->Now() : QDateTime::currentDateTime();
}

int MonitorWnd::PrefInt(const char* key, int fallback) const
{
    return mEnv.prefs ? mEnv.prefs->Lookup(key, fallback).ToInt(fallback) : fallback;
}

bool MonitorWnd::PrefBool(const char* key, bool fallback) const
{
    return mEnv.prefs ? mEnv.prefs->Lookup(key, fallback).ToBool(fallback) : fallback;
}

void MonitorWnd::SetPref(const char* key, int value)
{
    if (mEnv.prefs)
        mEnv.prefs->Value(key, value);
}

void MonitorWnd::SetPrefBool(const char* key, bool value)
{
    if (mEnv.prefs)
        mEnv.prefs->Value(key, value);
}

} // namespace hw
