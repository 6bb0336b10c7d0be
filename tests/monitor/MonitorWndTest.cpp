// The monitor window offscreen, driven by real mouse and key events.

#include "MonitorFixture.h"
#include "support/QtPrinters.h"
#include "monitor/AppCellDelegate.h"
#include "monitor/AppListPage.h"
#include "toolbar/XBarStyle.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>

using namespace hw;
using hw::test::MonitorFixture;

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
