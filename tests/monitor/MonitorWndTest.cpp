// The monitor window offscreen, driven by real mouse and key events.

#include "MonitorFixture.h"
#include "support/DamagedStore.h"
#include "support/QtPrinters.h"
#include "monitor/AppCellDelegate.h"
#include "monitor/AppListPage.h"
#include "monitor/TimelinePage.h"
#include "monitor/GraphCV.h"
#include "monitor/RangeSelector.h"
#include "monitor/AppListModel.h"
#include "monitor/CategoryIcons.h"
#include "monitor/Artwork.h"
#include "toolbar/XBarStyle.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTableView>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>

using namespace hw;
using hw::test::MonitorFixture;

// Window-system changes arrive through the event loop; the deadline is generous for a busy machine.
#define HW_WAIT_FOR(cond) ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(cond); }, 20000)) << #cond

namespace {

QString Shown(QAbstractItemView* view, int row, int column)
{
    return CellDisplayText(column, view->model()->index(row, column).data().toString());
}

void Click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Chooses row `index` of a toolbar button's drop-down with the keyboard, while the
// click that opened it waits for the menu.
void ChooseFromMenu(XBarButton* button, int downs)
{
    QTimer::singleShot(50, [downs] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() / 2, button->height() / 2));
}

using MonitorWndTest = MonitorFixture;

TEST_F(MonitorWndTest, FirstStartShowsTheApplicationsViewAtTheDesignSize)
{
    MonitorWnd* w = Open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Hourwright Monitor"));
    EXPECT_FALSE(w->windowIcon().isNull());
    EXPECT_EQ(w->Content()->size(), QSize(474, 356));
    EXPECT_EQ(w->Content()->minimumSize(), QSize(474, 356));
    EXPECT_EQ(w->ToolbarMstr()->Style(), 0);
    EXPECT_EQ(w->ToolbarMstr()->height(), 56);
    EXPECT_EQ(w->PanelsPP()->y(), 56);
    // The panel fills the rest; the status line below it says this copy records nothing.
    EXPECT_EQ(w->PanelsPP()->height() + w->StatusST()->height(), 300);
    EXPECT_TRUE(w->StatusST()->isVisible());
    EXPECT_TRUE(w->StatusST()->text().startsWith(QStringLiteral("Not recording: ")));
    EXPECT_EQ(w->PanelsPP()->currentIndex(), 0);
    const MonitorToolbar& b = w->Bar();
    EXPECT_TRUE(b.XBApp->Value());
    EXPECT_FALSE(b.XBTimeline->Value());
    EXPECT_TRUE(b.XBRange->isEnabled() && b.XBType->isEnabled() && b.XBSearch->isEnabled());
    EXPECT_EQ(b.XBRange->ListIndex(), 0);
    EXPECT_EQ(b.XBRange->toolTip(), QStringLiteral("Range: Today"));
    EXPECT_EQ(b.XBSearch->Caption(), QStringLiteral("Filter"));
    EXPECT_EQ(w->RangeST()->text(), QStringLiteral("Today"));
    EXPECT_EQ(w->Timer1()->interval(), 60000);
    EXPECT_TRUE(w->Timer1()->isActive());
    // Every item sits inside the row, none over the next.
    int right = 0;
    for (XBarItem* item : b.Items()) {
        EXPECT_GE(item->x(), right) << item->Caption().toStdString();
        right = item->x() + item->width();
    }
    EXPECT_LE(right, w->ToolbarMstr()->width());
}

TEST_F(MonitorWndTest, ToolbarStateFollowsTheViewButtons)
{
    MonitorWnd* w = Open();
    const MonitorToolbar& b = w->Bar();
    struct { XBarButton* button; int page; bool range, type, search; } steps[] = {
        {b.XBPrefs, 2, false, false, false},
        {b.XBTimeline, 1, true, false, true},
        {b.XBApp, 0, true, true, true},
    };
    for (const auto& s : steps) {
        Click(s.button);
        EXPECT_EQ(w->PanelsPP()->currentIndex(), s.page);
        EXPECT_TRUE(s.button->Value());
        int selected = 0;
        for (XBarButton* v : {b.XBApp, b.XBTimeline, b.XBPrefs})
            selected += v->Value();
        EXPECT_EQ(selected, 1);
        EXPECT_EQ(b.XBRange->isEnabled(), s.range) << s.page;
        EXPECT_EQ(b.XBType->isEnabled(), s.type) << s.page;
        EXPECT_EQ(b.XBSearch->isEnabled(), s.search) << s.page;
        EXPECT_EQ(prefs->Lookup("monitorPanel", -1).ToInt(), s.page);
    }
    // The menu path: the same as a click.
    w->PressViewButton(1);
    EXPECT_EQ(w->PanelsPP()->currentIndex(), 1);
    EXPECT_TRUE(b.XBTimeline->Value());
    EXPECT_FALSE(w->HandleMenuCommand(QStringLiteral("ViewasTimeline")));
}

TEST_F(MonitorWndTest, ViewRangeStyleAndGeometrySurviveCloseAndReopen)
{
    MonitorWnd* w = Open();
    Click(w->Bar().XBTimeline);
    ChooseFromMenu(w->Bar().XBRange, 3); // the menu opens with no row active; the third is "This Week"
    EXPECT_EQ(w->Bar().XBRange->ListIndex(), 2);
    EXPECT_EQ(w->RangeST()->text(), QStringLiteral("This Week"));
    w->ToolbarMstr()->SetStyle(XBarStyle::LabelsOnly);
    w->resize(700, 500);
    const QSize size = w->size();
    CloseAndSave();

    NewPrefs();
    EXPECT_EQ(prefs->Lookup("rangeXBar", -1).ToInt(), 2);
    EXPECT_EQ(prefs->Lookup("monitorPanel", -1).ToInt(), 1);
    EXPECT_EQ(prefs->Lookup("xbarStyle", -1).ToInt(), 4);
    EXPECT_EQ(prefs->Lookup("monitorWidth", -1).ToInt(), size.width());
    w = Open();
    EXPECT_EQ(w->size(), size);
    EXPECT_EQ(w->PanelsPP()->currentIndex(), 1);
    EXPECT_TRUE(w->Bar().XBTimeline->Value());
    EXPECT_FALSE(w->Bar().XBApp->Value());
    EXPECT_EQ(w->Bar().XBRange->ListIndex(), 2);
    EXPECT_EQ(w->Bar().XBRange->toolTip(), QStringLiteral("Range: This Week"));
    EXPECT_EQ(w->ToolbarMstr()->height(), 26);
    EXPECT_EQ(w->PanelsPP()->y(), 26);
}

TEST_F(MonitorWndTest, OddStoredValuesFallBack)
{
    prefs->Value("rangeXBar", 19);
    prefs->Value("monitorPanel", 7);
    MonitorWnd* w = Open();
    // The range stays on "Weekends", chosen just before the stored row; the view as designed.
    EXPECT_EQ(w->Bar().XBRange->ListIndex(), 18);
    EXPECT_EQ(w->RangeST()->text(), QStringLiteral("Weekends"));
    EXPECT_EQ(w->PanelsPP()->currentIndex(), 0);
    EXPECT_TRUE(w->Bar().XBApp->Value());
}

TEST_F(MonitorWndTest, EveryStyleFitsTheRowIntoTheNarrowestWindow)
{
    MonitorWnd* w = Open();
    for (int style = 0; style <= 4; ++style) {
        w->ToolbarMstr()->SetStyle(style);
        w->resize(0, 0); // as narrow as allowed
        QApplication::processEvents();
        const int width = w->Content()->width();
        EXPECT_GE(width, 474);
        int right = 0;
        for (XBarItem* item : w->Bar().Items()) {
            EXPECT_GE(item->x(), right) << "style " << style << " " << item->Caption().toStdString();
            EXPECT_GE(item->width(), item->MinimumWidthForStyle(style)) << "style " << style;
            right = item->x() + item->width();
        }
        EXPECT_LE(right, width) << "style " << style;
    }
}

TEST_F(MonitorWndTest, ListShowsTimesSharesAndTotalsBeyondTwoDigits)
{
    // 111 hours of an editor this year, and a build tool loading more than one core.
    Insert("Editor", "2008-01-10 09:00:00", 400000, 200000, 100000, 50000, 0, 0.2);
    Insert("Compiler", "2008-03-12 09:00:00", 300, 0, 0, 0, 0, 1.75);
    prefs->Value("rangeXBar", 6); // This Year
    MonitorWnd* w = Open();
    QAbstractItemView* list = w->AppLB();
    ASSERT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), QStringLiteral("Editor")); // longest first
    EXPECT_EQ(Shown(list, 0, 1), QStringLiteral("111:06:40"));
    EXPECT_EQ(Shown(list, 0, 3), QStringLiteral("50.0%"));
    EXPECT_EQ(Shown(list, 1, 6), QStringLiteral("175.0%"));
    EXPECT_EQ(Shown(list, 1, 3), QStringLiteral("0.0%"));
    QAbstractItemView* totals = w->AppTotalsLB();
    EXPECT_EQ(totals->model()->index(0, 0).data().toString(), QStringLiteral("Totals:"));
    EXPECT_EQ(Shown(totals, 0, 1), QStringLiteral("111:11:40"));
    EXPECT_EQ(Shown(totals, 0, 2), QStringLiteral("55:33:20"));
    EXPECT_EQ(Shown(totals, 0, 4), QStringLiteral("25.0%"));

    // A click on a heading sorts by that column's text.
    QHeaderView* header = w->AppLB()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(6) + 5, header->height() / 2));
    const bool ascending = header->sortIndicatorOrder() == Qt::AscendingOrder;
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), ascending ? "Editor" : "Compiler");
    // A refresh keeps that order.
    w->HandleMenuCommand(QStringLiteral("ViewUpdateNow"));
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), ascending ? "Editor" : "Compiler");
}

TEST_F(MonitorWndTest, EmptyReportLeavesTheTotalsLineWithZeros)
{
    MonitorWnd* w = Open();
    EXPECT_EQ(w->AppLB()->model()->rowCount(), 0);
    QAbstractItemView* totals = w->AppTotalsLB();
    ASSERT_EQ(totals->model()->rowCount(), 1);
    EXPECT_EQ(totals->model()->index(0, 3).data().toString(), QStringLiteral("0"));
    EXPECT_EQ(Shown(totals, 0, 1), QStringLiteral("00:00:00"));
    EXPECT_EQ(Shown(totals, 0, 5), QStringLiteral("0.0%"));
}

TEST_F(MonitorWndTest, ColumnCommandsHideColumnsInBothLists)
{
    MonitorWnd* w = Open();
    for (const char* item : {"ColumnsMouse", "ColumnsKeyboard", "ColumnsOther", "ColumnsCPU"})
        EXPECT_TRUE(w->HandleMenuCommand(QString::fromLatin1(item)));
    for (const char* key : {"ColumnsMouse", "ColumnsKeyboard", "ColumnsOther", "ColumnsCPU"})
        EXPECT_FALSE(prefs->Lookup(key, true).ToBool(true)) << key;
    for (QTableView* t : {static_cast<QTableView*>(w->AppLB()), static_cast<QTableView*>(w->AppTotalsLB())}) {
        for (int c = 3; c <= 6; ++c)
            EXPECT_TRUE(t->isColumnHidden(c)) << c;
        // Name and times share the width 4 : 2 : 2.
        const int all = t->columnWidth(0) + t->columnWidth(1) + t->columnWidth(2);
        EXPECT_EQ(all, t->viewport()->width());
        EXPECT_NEAR(t->columnWidth(0), t->viewport()->width() / 2, 1);
    }
    // The columns of the strip stand under those of the list.
    EXPECT_EQ(w->AppTotalsLB()->viewport()->width(), w->AppLB()->viewport()->width());
    EXPECT_TRUE(w->HandleMenuCommand(QStringLiteral("ColumnsCPU")));
    EXPECT_FALSE(w->AppLB()->isColumnHidden(6));
    EXPECT_TRUE(w->AppLB()->isColumnHidden(5));
}

TEST_F(MonitorWndTest, TypingInTheFilterNarrowsTheList)
{
    Insert("Mail", "2008-03-12 09:00:00", 300, 300, 100, 100, 0, 0.1);
    Insert("Editor", "2008-03-12 09:05:00", 300, 300, 100, 100, 0, 0.1);
    MonitorWnd* w = Open();
    ASSERT_EQ(w->AppLB()->model()->rowCount(), 2);
    QLineEdit* field = w->Bar().XBSearch->SearchEF();
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClicks(field, QStringLiteral("mai"));
    EXPECT_EQ(w->AppLB()->model()->rowCount(), 1);
    EXPECT_EQ(w->AppLB()->model()->index(0, 0).data().toString(), QStringLiteral("Mail"));
}

TEST_F(MonitorWndTest, RefreshKeepsThePastTimelineAndReloadsToday)
{
    MonitorWnd* w = Open();
    w->PressViewButton(MonitorWnd::Timeline);
    EXPECT_EQ(MonitorWnd::LastTimelineLoad().range, 8);
    const QDateTime first = MonitorWnd::LastTimelineLoad().loadedAt;
    clock.Advance(600);
    w->RefreshData();
    EXPECT_GT(MonitorWnd::LastTimelineLoad().loadedAt, first); // today grows
    w->Bar().XBRange->SetListIndex(3); // Last Week
    const QDateTime loaded = MonitorWnd::LastTimelineLoad().loadedAt;
    EXPECT_EQ(MonitorWnd::LastTimelineLoad().range, 11);
    clock.Advance(600);
    w->RefreshData();
    EXPECT_EQ(MonitorWnd::LastTimelineLoad().loadedAt, loaded);
}

TEST_F(MonitorWndTest, HiddenViewsWaitUntilTheyAreShown)
{
    // The series are read only while the timeline is the page shown.
    MonitorWnd* w = Open();
    const TimelineLoad before = MonitorWnd::LastTimelineLoad();
    clock.Advance(1200); // later than any load of the tests before
    w->RefreshData();
    EXPECT_EQ(MonitorWnd::LastTimelineLoad().loadedAt, before.loadedAt);
    w->PressViewButton(MonitorWnd::Timeline);
    EXPECT_EQ(MonitorWnd::LastTimelineLoad().range, 8);
    EXPECT_EQ(MonitorWnd::LastTimelineLoad().loadedAt, clock.Now());

    // A minimized window refreshes nothing, and catches up when it comes back.
    const int refreshes = w->RefreshCount();
    w->setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(w->isMinimized());
    w->RefreshData();
    EXPECT_EQ(w->RefreshCount(), refreshes);
    w->setWindowState(Qt::WindowNoState);
    EXPECT_EQ(w->RefreshCount(), refreshes + 1);
}

TEST_F(MonitorWndTest, WindowCommands)
{
    MonitorWnd* w = Open();
    EXPECT_FALSE(w->HandleMenuCommand(QStringLiteral("HelpAbout")));
    EXPECT_TRUE(w->HandleMenuCommand(QStringLiteral("WindowZoom")));
    EXPECT_TRUE(w->isMaximized());
    EXPECT_TRUE(w->HandleMenuCommand(QStringLiteral("FileClose")));
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(prefs->HasKey("monitorHeight"));
}

// The small icon a button derives from its big one.
QImage Small(const QImage& big)
{
    return big.convertToFormat(QImage::Format_ARGB32_Premultiplied)
        .scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The sort mark in the top rows of a heading: the width of its top row minus that of its
// bottom row (positive for a mark pointing down), 0 when there is none.
int MarkWidening(QHeaderView* header, const QRect& section)
{
    const QImage shot = header->viewport()->grab().toImage();
    QList<int> widths;
    for (int y = 0; y < AppListHeader::kMarkRoom && y < shot.height(); ++y) {
        int dark = 0;
        for (int x = section.left() + 1; x < section.right() - 1; ++x)
            dark += qGray(shot.pixel(x, y)) < 150;
        if (dark > 0)
            widths << dark;
    }
    return widths.size() < 2 ? 0 : widths.first() - widths.last();
}

class ChoiceInEveryStyle : public MonitorFixture, public ::testing::WithParamInterface<int> {};

TEST_P(ChoiceInEveryStyle, RangeAndCategoryButtonsShowTheChosenRows)
{
    const int style = GetParam();
    prefs->Value("xbarStyle", style);
    MonitorWnd* w = Open();
    XBarButton* range = w->Bar().XBRange;
    XBarButton* type = w->Bar().XBType;
    range->SetListIndex(1); // Yesterday
    type->SetListIndex(7);  // Games
    const QImage rangeIcon = RangeSelector::DrawIcon(Artwork::iconcsw(), 9, clock.Now().date());
    const QImage gamesIcon = CategoryIcons()[7];
    switch (style) {
    case XBarStyle::BigIconsWithLabels:
    case XBarStyle::BigIcons:
        EXPECT_EQ(range->Icon(), rangeIcon.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        EXPECT_EQ(type->Icon(), gamesIcon.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        break;
    case XBarStyle::SmallIconsWithLabels:
    case XBarStyle::SmallIcons:
        EXPECT_EQ(range->IconSmall(), Small(rangeIcon));
        EXPECT_EQ(type->IconSmall(), Small(gamesIcon));
        // Not the icons the toolbar opened with.
        EXPECT_NE(range->IconSmall(), Small(RangeSelector::DrawIcon(Artwork::iconcsw(), 8, clock.Now().date())));
        EXPECT_NE(type->IconSmall(), Small(CategoryIcons()[0]));
        break;
    default:
        break;
    }
    // Without icons the captions are the choice; with icons they name the buttons.
    const bool labelsOnly = style == XBarStyle::LabelsOnly;
    EXPECT_EQ(range->Caption(), labelsOnly ? QStringLiteral("Yesterday") : QStringLiteral("Range"));
    EXPECT_EQ(type->Caption(), labelsOnly ? QStringLiteral("Games") : QStringLiteral("Category"));
    EXPECT_EQ(range->toolTip(), QStringLiteral("Range: Yesterday"));
    // Leaving and coming back to the style keeps it so; the row still fits the window.
    w->ToolbarMstr()->SetStyle(labelsOnly ? XBarStyle::BigIcons : XBarStyle::LabelsOnly);
    EXPECT_EQ(type->Caption(), labelsOnly ? QStringLiteral("Category") : QStringLiteral("Games"));
    w->ToolbarMstr()->SetStyle(style);
    EXPECT_EQ(type->Caption(), labelsOnly ? QStringLiteral("Games") : QStringLiteral("Category"));
    w->resize(0, 0);
    QApplication::processEvents();
    EXPECT_LE(w->Bar().XBSearch->x() + w->Bar().XBSearch->width(), w->ToolbarMstr()->width());
}

INSTANTIATE_TEST_SUITE_P(MonitorWndTest, ChoiceInEveryStyle, ::testing::Range(0, 5));

TEST_F(MonitorWndTest, MaximisedWindowComesBackMaximisedOverItsNormalPlace)
{
    MonitorWnd* w = Open();
    w->resize(600, 420);
    QApplication::processEvents();
    const QSize normal = w->size();
    ASSERT_TRUE(w->HandleMenuCommand(QStringLiteral("WindowZoom")));
    HW_WAIT_FOR(w->isMaximized());
    CloseAndSave();

    NewPrefs();
    EXPECT_EQ(prefs->Lookup("monitorMaximized", -1).ToInt(), 1);
    EXPECT_EQ(prefs->Lookup("monitorWidth", -1).ToInt(), normal.width());
    EXPECT_EQ(prefs->Lookup("monitorHeight", -1).ToInt(), normal.height());
    w = Open();
    EXPECT_TRUE(w->isMaximized());
    // Zoom again: back to the size it had before.
    ASSERT_TRUE(w->HandleMenuCommand(QStringLiteral("WindowZoom")));
    HW_WAIT_FOR(!w->isMaximized());
    HW_WAIT_FOR(w->size() == normal);
    CloseAndSave();
    NewPrefs();
    EXPECT_EQ(prefs->Lookup("monitorMaximized", -1).ToInt(), 0);
    EXPECT_FALSE(Open()->isMaximized());
}

TEST_F(MonitorWndTest, StoredPlaceOffEveryScreenComesBackOnOne)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    prefs->Value("monitorLeft", screen.right() + 3000);
    prefs->Value("monitorTop", -4000);
    prefs->Value("monitorWidth", screen.width() + 500);
    prefs->Value("monitorHeight", 400);
    MonitorWnd* w = Open();
    EXPECT_LE(w->width(), screen.width());
    EXPECT_TRUE(screen.contains(w->pos())) << w->pos().x() << "," << w->pos().y();
}

TEST(MonitorPlacement, KeepOnScreen)
{
    const QList<QRect> screens{QRect(0, 0, 1440, 900), QRect(1440, 0, 1920, 1080)};
    const QSize minimum(474, 380);
    const struct {
        const char* name;
        QRect stored;
        bool placed;
        QRect kept;
    } cases[] = {
        {"inside stays", {100, 100, 600, 400}, true, {100, 100, 600, 400}},
        {"on the second screen stays", {2000, 50, 800, 600}, true, {2000, 50, 800, 600}},
        {"taller than its screen shrinks and moves up", {0, 200, 1440, 1200}, true, {0, 0, 1440, 900}},
        {"off every screen goes onto the first", {5000, 5000, 600, 400}, true, {840, 500, 600, 400}},
        {"over the first screen's right edge comes in", {1000, 100, 600, 400}, true, {840, 100, 600, 400}},
        {"below the minimum grows", {10, 10, 100, 100}, true, {10, 10, 474, 380}},
        {"unplaced keeps its place", {0, 0, 1600, 400}, false, {0, 0, 1440, 400}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeepOnScreen(c.stored, c.placed, minimum, screens), c.kept) << c.name;
    EXPECT_EQ(KeepOnScreen({5, 5, 10, 10}, true, minimum, {}), QRect(5, 5, 10, 10)) << "no screens: as stored";
}

TEST_F(MonitorWndTest, EmptyListAndGraphSayWhyWithoutARow)
{
    MonitorWnd* w = Open();
    auto* list = static_cast<ProportionalTable*>(w->AppLB());
    EXPECT_EQ(list->model()->rowCount(), 0);
    EXPECT_EQ(list->EmptyHint(), QStringLiteral("Nothing recorded for Today yet: Hourwright counts while it runs."));
    // Drawn by the view: darker pixels in the middle of the otherwise white viewport.
    const QImage shot = list->viewport()->grab().toImage();
    int ink = 0;
    for (int x = 0; x < shot.width(); ++x)
        ink += qGray(shot.pixel(x, shot.height() / 2)) < 200;
    EXPECT_GT(ink, 0);

    Insert("Mail", "2008-03-12 09:00:00", 300, 300, 100, 100, 0, 0.1);
    w->RefreshData();
    EXPECT_EQ(list->model()->rowCount(), 1);
    QTest::keyClicks(w->Bar().XBSearch->SearchEF(), QStringLiteral("zz"));
    EXPECT_EQ(list->model()->rowCount(), 0);
    EXPECT_EQ(list->EmptyHint(), QString::fromUtf8("Nothing recorded for Today matches \u201Czz\u201D."));
    w->Bar().XBSearch->ClearSearch();
    w->Bar().XBType->SetListIndex(7);
    EXPECT_EQ(list->EmptyHint(), QStringLiteral("Nothing recorded for Today is in the category Games."));

    // The graph of a past range without rows says so; today's has Mail.
    w->Bar().XBType->SetListIndex(0);
    w->PressViewButton(MonitorWnd::Timeline);
    EXPECT_TRUE(w->TimelineView()->Graph()->EmptyHint().isEmpty());
    w->Bar().XBRange->SetListIndex(1);
    EXPECT_EQ(w->TimelineView()->Graph()->EmptyHint(), QStringLiteral("Nothing recorded for Yesterday."));
}

TEST_F(MonitorWndTest, HeadingsFitTheNarrowestListAndSortFiguresLargestFirst)
{
    Insert("Small", "2008-03-12 09:00:00", 60, 60, 0, 0, 0, 3.5);
    Insert("Busy", "2008-03-12 09:05:00", 30, 30, 0, 0, 0, 12.0);
    MonitorWnd* w = Open();
    w->resize(0, 0);
    QApplication::processEvents();
    auto* header = static_cast<AppListHeader*>(w->AppLB()->horizontalHeader());
    for (int c = 0; c < AppListModel::kColumns; ++c) {
        // The whole heading or its short form, never cut off.
        const QString full = w->AppLB()->model()->headerData(c, Qt::Horizontal).toString();
        const QString shown = header->ShownText(c, header->sectionSize(c));
        EXPECT_TRUE(full.startsWith(shown) || full.endsWith(shown)) << c << " " << shown.toStdString();
        EXPECT_LE(header->fontMetrics().horizontalAdvance(shown), header->sectionSize(c) - 8) << c;
        EXPECT_FALSE(w->AppLB()->model()->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString().isEmpty());
    }
    // A first click on CPU puts the busiest on top, its mark pointing down; a second
    // turns both round.
    const int cpuX = header->sectionViewportPosition(6) + header->sectionSize(6) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(cpuX, header->height() / 2));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(w->AppLB()->model()->index(0, 0).data().toString(), QStringLiteral("Busy"));
    const QRect cpu(header->sectionViewportPosition(6), 0, header->sectionSize(6), header->height());
    EXPECT_GT(MarkWidening(header, cpu), 0) << "the mark narrows downwards";
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(cpuX, header->height() / 2));
    EXPECT_EQ(w->AppLB()->model()->index(0, 0).data().toString(), QStringLiteral("Small"));
    EXPECT_LT(MarkWidening(header, cpu), 0) << "the mark narrows upwards";
}

TEST(MonitorHeadings, ShortFormsInANarrowSection)
{
    AppListModel model(true);
    QTableView view;
    auto* header = new AppListHeader(&view);
    view.setHorizontalHeader(header);
    view.setModel(&model);
    const QFontMetrics fm = header->fontMetrics();
    const int wide = fm.horizontalAdvance(QStringLiteral("User Active")) + 8;
    EXPECT_EQ(header->ShownText(2, wide), QStringLiteral("User Active"));
    EXPECT_EQ(header->ShownText(2, wide - 1), QStringLiteral("User"));
    EXPECT_EQ(header->ShownText(1, fm.horizontalAdvance(QStringLiteral("Active")) + 8), QStringLiteral("Active"));
    EXPECT_TRUE(header->ShownText(0, 30).endsWith(QChar(0x2026)));
}

TEST_F(MonitorWndTest, FilterFieldEndsAtTheRightEdgeOfAWideWindow)
{
    MonitorWnd* w = Open();
    w->resize(1400, 500);
    QApplication::processEvents();
    w->ToolbarMstr()->Update();
    XBarSearchField* field = w->Bar().XBSearch;
    EXPECT_EQ(field->width(), 220);
    EXPECT_NEAR(field->x() + field->width(), w->ToolbarMstr()->width() - 6, 1);
}

} // namespace

namespace {

QByteArray FileHash(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex()
                                       : QByteArray();
}

TEST(MonitorDamagedStoreTest, SaysTheStoreIsDamagedAndWritesNothingMoreIntoIt)
{
    QTemporaryDir dir;
    hw::test::MakeDamagedStore(dir.path(), QStringLiteral("2008-03-12 14:00:00"));
    if (HasFatalFailure())
        return;
    FakeClock clock(QDateTime(QDate(2008, 3, 12), QTime(14, 2, 30)));
    HourwiseEnv env;
    env.dataFolder = dir.path();
    env.clock = &clock;
    HourwiseMgr mgr(env);
    mgr.Init();
    ASSERT_TRUE(mgr.IsStoreOpen());
    mgr.Heartbeat->stop();
    HourwiseReports reports(mgr, clock);
    const QString path = mgr.DataFilePath();
    const QByteArray before = FileHash(path);
    ASSERT_FALSE(before.isEmpty());

    BPrefs prefs(PrefsEnv{dir.path(), {}, {}});
    {
        MonitorWnd w(MonitorEnv{&mgr, &reports, &prefs, &clock});
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_TRUE(w.StatusST()->isVisible());
        EXPECT_TRUE(w.StatusST()->text().startsWith(
            QStringLiteral("Not recording: the activity store is damaged (database disk image is malformed)")))
            << w.StatusST()->text().toStdString();
        // The whole reason shows, what to do included, on as many lines as it takes.
        QLabel* status = w.StatusST();
        const QRect room = status->contentsRect();
        const QRect needed =
            status->fontMetrics().boundingRect(QRect(0, 0, room.width(), 10000), Qt::TextWordWrap, status->text());
        EXPECT_LE(needed.height(), room.height()) << status->text().toStdString();
        EXPECT_EQ(w.PanelsPP()->geometry().bottom() + 1, status->y()) << "the list ends where the status begins";
        EXPECT_EQ(w.AppLB()->model()->rowCount(), 0);
    }

    // A segment's rows, a category and the quit row would all go into the store.
    auto sample = std::make_shared<AppSample>(quint64(7) << 32, &mgr);
    sample->Name = QStringLiteral("Editor");
    sample->Input = {120, 30, 60, 0};
    mgr.Mgr << sample;
    reports.SetAppType(QStringLiteral("Application number 1"), 2);
    mgr.CleanUp();
    EXPECT_EQ(FileHash(path), before);
}

// A window closed by the user is deleted at the next turn of the event loop; asked for
// in between (a later launch's request read in the same turn), the accessor must
// give a new window, not the closing one that is about to go.
TEST_F(MonitorWndTest, AccessorNeverHandsOutAClosingWindow)
{
    QPointer<MonitorWnd> closing = MonitorWnd::Accessor(Env());
    ASSERT_TRUE(closing);
    EXPECT_EQ(MonitorWnd::Accessor(Env()), closing.data()) << "an open window is the one shown again";
    closing->close();
    QPointer<MonitorWnd> shown = MonitorWnd::Accessor(Env());
    ASSERT_TRUE(shown);
    EXPECT_NE(shown.data(), closing.data());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(closing) << "the closed window is deleted";
    ASSERT_TRUE(shown) << "the window shown after the close stays";
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(MonitorWnd::Current(), shown.data());
    delete shown.data();
}

} // namespace

#include "reports/DerivedTablesBuilder.h"
#include "reports/RangeCondition.h"

#include <QProgressBar>

namespace {

int RangeRow(XBarButton* range, int tag)
{
    for (int row = 0; row < range->ListCount(); ++row)
        if (range->RowTag(row).isValid() && range->RowTag(row).toInt() == tag)
            return row;
    return -1;
}

QStringList ListedNames(MonitorWnd* w)
{
    QStringList names;
    const QAbstractItemModel* m = w->AppLB()->model();
    for (int r = 0; r < m->rowCount(); ++r)
        names << m->index(r, 0).data().toString();
    names.sort();
    return names;
}

} // namespace

TEST_F(MonitorWndTest, AnOlderStoreShowsLongRangesAsPreparedAndFillsThemWhenReady)
{
    // Two years of rows in the order they were written, as an older version leaves
    // them: no summary tables, no stamp index.
    const char* apps[] = {"Mail", "Editor", "Browser", "Terminal", "Notes"};
    const QDateTime last(QDate(2008, 3, 12), QTime(13, 0));
    {
        sql::Transaction tx(mgr->Db);
        for (int i = 2999; i >= 0; --i)
            Insert(QString::fromLatin1(apps[i % 5]), last.addSecs(-5 * 3600 * qint64(i)).toString("yyyy-MM-dd HH:mm:ss"),
                   300, 200, 50, 60, 0, 0.25);
        ASSERT_FALSE(tx.Commit());
    }
    ASSERT_TRUE(StampIndexMissing(mgr->Db));
    reports->SetReadLimits(500, 100);
    DerivedTables derived(mgr->Db, [this](const QString& s, const QVariantList& v) { return mgr->DbWriteMutex(s, v); });
    reports->SetDerivedTables(&derived);
    HourwiseReports plain(*mgr, clock);
    ASSERT_TRUE(derived.Prepare());
    // Another connection holds the store's write lock, so the build waits until the
    // window has been looked at.
    sql::Database holder;
    ASSERT_FALSE(holder.Open(mgr->DataFilePath(), false));
    ASSERT_FALSE(holder.Exec(QStringLiteral("BEGIN IMMEDIATE")));
    DerivedTablesBuilder builder(derived, 5, /*syncIndexRows=*/0);
    ASSERT_TRUE(builder.Start());
    MonitorEnv env = Env();
    env.builder = &builder;
    window = std::make_unique<MonitorWnd>(env);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    MonitorWnd* w = window.get();
    XBarButton* range = w->Bar().XBRange;

    // Today's rows are the newest: listed at once.
    EXPECT_EQ(ListedNames(w), QStringList(plain.ApplicationLines(kToday, QString()).keys()));
    EXPECT_FALSE(ListedNames(w).isEmpty());
    EXPECT_FALSE(w->PrepareBar()->isVisible());
    // Last year waits for the build, and says so with a figure and a bar.
    range->SetListIndex(RangeRow(range, kLastYear));
    EXPECT_TRUE(ListedNames(w).isEmpty());
    EXPECT_TRUE(w->AppLB()->EmptyHint().startsWith(QStringLiteral("Preparing reports: "))) << w->AppLB()->EmptyHint().toStdString();
    EXPECT_TRUE(w->PrepareBar()->isVisible());
    Click(w->Bar().XBTimeline);
    EXPECT_TRUE(w->TimelineView()->Graph()->EmptyHint().startsWith(QStringLiteral("Preparing reports: ")));
    EXPECT_TRUE(w->PrepareBar()->isVisible());

    ASSERT_FALSE(holder.Exec(QStringLiteral("ROLLBACK")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !builder.IsRunning(); }, 120000));
    ASSERT_TRUE(derived.Ready());
    // Filled in once ready, without a touch: the graph, then the list, exactly as the rows say.
    EXPECT_TRUE(w->TimelineView()->Graph()->EmptyHint().isEmpty()) << w->TimelineView()->Graph()->EmptyHint().toStdString();
    EXPECT_FALSE(w->PrepareBar()->isVisible());
    Click(w->Bar().XBApp);
    EXPECT_FALSE(w->PrepareBar()->isVisible());
    const QStringList expected = plain.ApplicationLines(kLastYear, QString()).keys();
    EXPECT_EQ(expected.size(), 5);
    EXPECT_EQ(ListedNames(w), expected);
}
