// The window's small parts on their own: cell texts, the width expression, the range
// icon and caption, the list model and the timeline reload rule.

#include "monitor/AppCellDelegate.h"
#include "monitor/AppListModel.h"
#include "monitor/EmptyHint.h"
#include "monitor/Artwork.h"
#include "monitor/ColumnWidths.h"
#include "monitor/MonitorWnd.h"
#include "monitor/RangeSelector.h"
#include "toolbar/XBarButton.h"

#include "support/QtPrinters.h"

#include <QFontInfo>
#include <QLocale>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

using namespace hw;

namespace {

TEST(MonitorCells, SecondsAndPercentages)
{
    const struct { int column; const char* text; const char* shown; } cases[] = {
        {1, "0000003725", "01:02:05"},
        {2, "0000000000", "00:00:00"},
        {1, "0000360000", "100:00:00"},   // more than 99 hours: three hour digits
        {1, "3725.9", "01:02:05"},        // truncated, not rounded
        {1, "n/a", "00:00:00"},           // not a number
        {1, "", "00:00:00"},
        {3, "0.250000", "25.0%"},
        {4, "0", "0.0%"},
        {6, "1.530000", "153.0%"},        // more than one processor
        {5, "0.000100", "0.0%"},
        {6, "abc", "0.0%"},
        {6, "inf", "0.0%"},
        {0, "Editor", "Editor"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CellDisplayText(c.column, QString::fromLatin1(c.text)), QString::fromLatin1(c.shown))
            << c.column << " " << c.text;
}

// The figures' size is worked out once per font and set of column widths; a narrower
// or a hidden column, or a figure wider than usual, must still change it.
TEST(MonitorCells, FiguresShrinkToTheNarrowestShownColumn)
{
    QStandardItemModel model(1, 7);
    QTableView view;
    view.setModel(&model);
    AppCellDelegate delegate(AppCellDelegate::Kind::List);
    QStyleOptionViewItem option;
    option.widget = &view;
    option.font = QFont(view.font().family(), 12);
    const QFontMetrics fm(option.font);
    const int roomy = fm.horizontalAdvance(QStringLiteral("00:00:00")) + 40;
    for (int c = 1; c <= 6; ++c)
        view.setColumnWidth(c, roomy);
    const auto size = [&](int column, const QString& text) {
        return QFontInfo(delegate.FigureFont(option, column, text)).pointSizeF();
    };
    const double full = QFontInfo(option.font).pointSizeF();

    EXPECT_EQ(size(1, "00:00:05"), full);
    const int tight = fm.horizontalAdvance(QStringLiteral("100.0%")) * 9 / 10;
    view.setColumnWidth(4, tight);
    const double shrunk = size(1, "00:00:05");
    EXPECT_LT(shrunk, full) << "one size for the whole row";
    EXPECT_EQ(size(4, "25.0%"), shrunk);
    view.setColumnHidden(4, true);
    EXPECT_EQ(size(1, "00:00:05"), full) << "a hidden column asks for no room";
    view.setColumnHidden(4, false);
    view.setColumnWidth(4, roomy);
    EXPECT_EQ(size(1, "00:00:05"), full);
    view.setColumnWidth(1, fm.horizontalAdvance(QStringLiteral("00:00:00")) + 8);
    EXPECT_LT(size(1, "111:06:40"), full) << "a figure wider than usual in its column";
    EXPECT_EQ(size(2, "00:00:05"), full) << "only in its own column";
}

TEST(MonitorColumns, ExpressionAndPixels)
{
    EXPECT_EQ(ColumnWidths::Expression({}), QStringLiteral("4*, 2*, 2*, *, *, *, *"));
    EXPECT_EQ(ColumnWidths::Expression({false, false, false, false}), QStringLiteral("4*, 2*, 2*, 0, 0, 0, 0"));
    EXPECT_EQ(ColumnWidths::Expression({true, false, true, false}), QStringLiteral("4*, 2*, 2*, *, 0, *, 0"));

    EXPECT_EQ(ColumnWidths::Pixels(QStringLiteral("4*, 2*, 2*, *, *, *, *"), 432),
              (QList<int>{144, 72, 72, 36, 36, 36, 36}));
    // Hidden columns get nothing; the rest share the whole width, remainder to the first.
    EXPECT_EQ(ColumnWidths::Pixels(QStringLiteral("4*, 2*, 2*, 0, 0, 0, 0"), 401),
              (QList<int>{201, 100, 100, 0, 0, 0, 0}));
    EXPECT_EQ(ColumnWidths::Pixels(QStringLiteral("50, *, x"), 150), (QList<int>{50, 50, 50}));
    EXPECT_EQ(ColumnWidths::Pixels(QStringLiteral("4*, *"), 0), (QList<int>{0, 0}));
}

TEST(MonitorRange, IconTable)
{
    const QDate march1(2008, 3, 1); // a Saturday
    const struct { int range; QDate day; int cell; const char* text; int size; int baseline; } cases[] = {
        {8, march1, 0, "1", 16, 27},
        {9, march1, 0, "29", 16, 27},        // leap February
        {10, march1, 32, "", 0, 0},
        {11, march1, 64, "", 0, 0},
        {17, march1, 96, "", 0, 0},
        {16, march1, 128, "", 0, 0},
        {12, march1, 0, "Mar", 12, 25},
        {13, QDate(2008, 1, 15), 0, "Dec", 12, 25},
        {14, march1, 0, "2008", 10, 24},
        {15, march1, 0, "2007", 10, 24},
        {1, march1, 160, "Su", 18, 25},
        {7, march1, 160, "Sa", 18, 25},
    };
    for (const auto& c : cases) {
        const RangeSelector::IconSpec s = RangeSelector::IconFor(c.range, c.day);
        EXPECT_EQ(s.cellX, c.cell) << c.range;
        EXPECT_EQ(s.text, QString::fromLatin1(c.text)) << c.range;
        EXPECT_EQ(s.textSize, c.size) << c.range;
        EXPECT_EQ(s.baseline, c.baseline) << c.range;
    }
}

TEST(MonitorRange, IconIsMaskedTileWithTextOnThePage)
{
    const QImage& strip = Artwork::iconcsw();
    ASSERT_EQ(strip.size(), QSize(192, 64));
    const QImage plain = Artwork::Tile(strip, 0);
    const QImage today = RangeSelector::DrawIcon(strip, 8, QDate(2008, 3, 28));
    ASSERT_EQ(today.size(), QSize(32, 32));
    // The corners are outside the page: transparent, as the mask says.
    EXPECT_EQ(qAlpha(today.pixel(0, 31)), 0);
    EXPECT_EQ(qAlpha(today.pixel(16, 20)), 255);
    // The day number changes pixels on the page, and only there.
    int changed = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (today.pixel(x, y) != plain.pixel(x, y)) {
                ++changed;
                EXPECT_GT(y, 12) << x << "," << y;
            }
    EXPECT_GT(changed, 20);
}

TEST(MonitorRange, CaptionsUseTheShortDateFormat)
{
    const QLocale c(QLocale::C);
    auto day = [&](int y, int m, int d) { return c.toString(QDate(y, m, d), QLocale::ShortFormat); };
    const QDate wed(2008, 3, 12);
    using RangeSelector::CaptionFor;
    EXPECT_EQ(CaptionFor(8, "Today", wed, c).dates, day(2008, 3, 12));
    EXPECT_EQ(CaptionFor(10, "This Week", wed, c).dates, day(2008, 3, 9) + " - " + day(2008, 3, 15));
    EXPECT_EQ(CaptionFor(11, "Last Week", wed, c).dates, day(2008, 3, 2) + " - " + day(2008, 3, 8));
    EXPECT_EQ(CaptionFor(13, "Last Month", QDate(2008, 1, 5), c).dates, day(2007, 12, 1) + " - " + day(2007, 12, 31));
    EXPECT_EQ(CaptionFor(12, "This Month", QDate(2008, 2, 5), c).dates, day(2008, 2, 1) + " - " + day(2008, 2, 29));
    // A Sunday starts its own week.
    EXPECT_EQ(CaptionFor(10, "This Week", QDate(2008, 3, 9), c).dates, day(2008, 3, 9) + " - " + day(2008, 3, 15));
    const RangeSelector::Caption fridays = CaptionFor(6, "Fridays", wed, c);
    EXPECT_EQ(fridays.title, QStringLiteral("Fridays"));
    EXPECT_EQ(fridays.dates, QStringLiteral("Averaged results"));
    const RangeSelector::Caption odd = CaptionFor(99, "", wed, c);
    EXPECT_TRUE(odd.title.isEmpty());
    EXPECT_EQ(odd.dates, QStringLiteral("Averaged results"));
}

TEST(MonitorRange, RowsAndTags)
{
    XBarButton button;
    button.SetHasMenu(true);
    RangeSelector::AddRows(&button);
    ASSERT_EQ(button.ListCount(), RangeSelector::kRowCount);
    EXPECT_EQ(button.RowTag(0).toInt(), 8);
    EXPECT_EQ(button.RowTag(7).toInt(), 15);
    EXPECT_FALSE(button.RowTag(8).isValid());
    EXPECT_EQ(button.RowTag(9).toInt(), 1);
    EXPECT_EQ(button.RowTag(18).toInt(), 17);
}

TEST(MonitorTimelineReload, ChangedOrTakingInToday)
{
    const QDate wed(2008, 3, 12);
    TimelineLoad last;
    EXPECT_TRUE(ShouldReloadTimeline(last, 11, {}, wed)); // never loaded
    last = {11, QString(), QDateTime(wed, QTime(9, 0)), true};
    EXPECT_FALSE(ShouldReloadTimeline(last, 11, {}, wed)); // last week stays as loaded
    EXPECT_TRUE(ShouldReloadTimeline(last, 11, QStringLiteral("mail"), wed));
    EXPECT_TRUE(ShouldReloadTimeline(last, 9, {}, wed));
    for (int range : {8, 10, 12, 14, 16, 4}) {
        last.range = range;
        EXPECT_TRUE(ShouldReloadTimeline(last, range, {}, wed)) << range;
    }
    for (int range : {17, 1, 13, 15, 9}) {
        last.range = range;
        EXPECT_FALSE(ShouldReloadTimeline(last, range, {}, wed)) << range;
    }
}

TEST(MonitorListModel, FillsInOneResetAndSortsByText)
{
    AppListModel model(true);
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    model.Hide();
    model.DeleteAllRows();
    model.AddRow({"b", "0000000100", "0000000050", "0.5", "0.5", "0", "0.1"});
    model.AddRow({"A", "0000003000", "0000000010", "0", "0", "0", "1.2"});
    model.AddRow({"c", "0000000200"}); // short line padded
    model.Show();
    EXPECT_EQ(resets, 1);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.Cell(2, 6), QString());
    model.sort(1, Qt::DescendingOrder);
    EXPECT_EQ(model.Cell(0, 0), QStringLiteral("A"));
    EXPECT_EQ(model.Cell(1, 0), QStringLiteral("c"));
    model.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(model.Cell(0, 0), QStringLiteral("A"));
    EXPECT_EQ(model.Cell(1, 0), QStringLiteral("b"));
    EXPECT_EQ(model.headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("CPU"));
    EXPECT_EQ(model.data(model.index(0, 3), Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight);
}

// The minute's refresh brings the same applications with new figures: the rows keep
// their places and only those that changed are repainted, and a list already in
// order is not laid out again.
TEST(MonitorListModel, TheSameApplicationsAgainChangeInPlace)
{
    AppListModel model(true);
    const auto fill = [&](const QList<QStringList>& rows) {
        model.Hide();
        model.DeleteAllRows();
        for (const QStringList& r : rows)
            model.AddRow(r);
        model.Show();
    };
    fill({{"Mail", "300"}, {"Term", "100"}, {"Web", "200"}});
    model.sort(1, Qt::DescendingOrder);
    ASSERT_EQ(model.Cell(0, 0), QStringLiteral("Mail"));
    ASSERT_EQ(model.Cell(1, 0), QStringLiteral("Web"));

    int resets = 0, layouts = 0;
    QList<int> changed;
    QStringList cells; // "row:first-last" of each change told
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&model, &QAbstractItemModel::layoutChanged, [&] { ++layouts; });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex& a, const QModelIndex& b) {
        EXPECT_EQ(a.row(), b.row());
        changed << a.row();
        cells << QStringLiteral("%1:%2-%3").arg(a.row()).arg(a.column()).arg(b.column());
    });
    // The report's order is by name; Term gained 60 s and still comes last. Only the
    // cells that moved are told, neighbours together.
    fill({{"Mail", "300"}, {"Term", "160", "", "0.5", "0.5", "", "0.25"}, {"Web", "200"}});
    model.sort(1, Qt::DescendingOrder);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(layouts, 0);
    EXPECT_EQ(changed, (QList<int>{2, 2, 2}));
    EXPECT_EQ(cells, (QStringList{"2:1-1", "2:3-4", "2:6-6"}));
    EXPECT_EQ(model.Cell(2, 0), QStringLiteral("Term"));
    EXPECT_EQ(model.Cell(2, 1), QStringLiteral("160"));
    EXPECT_EQ(model.Cell(2, 6), QStringLiteral("0.25"));

    // Term passes Web: one new layout.
    changed.clear();
    cells.clear();
    fill({{"Mail", "300"}, {"Term", "260"}, {"Web", "200"}});
    model.sort(1, Qt::DescendingOrder);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(model.Cell(1, 0), QStringLiteral("Term"));

    // Another set of applications is a new list.
    fill({{"Mail", "300"}, {"Term", "260"}});
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(model.rowCount(), 2);
    fill({{"Mail", "300"}, {"Chat", "260"}});
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(model.Cell(1, 0), QStringLiteral("Chat"));

    // The totals strip: a row equal to the shown one tells nothing.
    AppListModel totals(false);
    totals.SetRow0({"Totals:", "10"});
    int told = 0;
    QObject::connect(&totals, &QAbstractItemModel::dataChanged, [&] { ++told; });
    QObject::connect(&totals, &QAbstractItemModel::modelReset, [&] { ++told; });
    totals.SetRow0({"Totals:", "10"});
    EXPECT_EQ(told, 0);
    totals.SetRow0({"Totals:", "70"});
    EXPECT_EQ(told, 1);
    EXPECT_EQ(totals.Cell(0, 1), QStringLiteral("70"));
}

TEST(MonitorListModel, FiguresSortAsNumbersAndFirstShowTheLargest)
{
    AppListModel model(true);
    model.AddRow({"small", "9", "9", "0.5", "0", "0", "3.500000"});
    model.AddRow({"huge", "360000", "10", "0.25", "0", "0", "12.000000"});
    model.AddRow({"odd", "x", "x", "x", "0", "0", "not a number"});
    model.sort(6, Qt::DescendingOrder);
    EXPECT_EQ(model.Cell(0, 0), QStringLiteral("huge")) << "12.0 (1200 %) is above 3.5";
    EXPECT_EQ(model.Cell(2, 0), QStringLiteral("odd")) << "a text that is no number counts as 0";
    model.sort(1, Qt::AscendingOrder);
    EXPECT_EQ(model.Cell(0, 0), QStringLiteral("odd"));
    EXPECT_EQ(model.Cell(1, 0), QStringLiteral("small")) << "9 seconds are fewer than 360000";
    model.sort(3, Qt::DescendingOrder);
    EXPECT_EQ(model.Cell(0, 0), QStringLiteral("small"));

    for (int c = 0; c < AppListModel::kColumns; ++c) {
        const QVariant first = model.headerData(c, Qt::Horizontal, Qt::InitialSortOrderRole);
        EXPECT_EQ(first.toInt(), c == 0 ? Qt::AscendingOrder : Qt::DescendingOrder) << c;
        EXPECT_FALSE(model.headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString().isEmpty()) << c;
    }
    EXPECT_EQ(model.headerData(3, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("Mouse"));
    EXPECT_EQ(model.headerData(5, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("Other Device"));
}

TEST(MonitorEmptyHint, SaysWhyTheViewIsEmpty)
{
    const struct {
        EmptyHintFor what;
        const char* hint;
    } cases[] = {
        {{"Today", true, {}, {}}, "Nothing recorded for Today yet: Hourwright counts while it runs."},
        {{"Yesterday", false, {}, {}}, "Nothing recorded for Yesterday."},
        {{"Today", true, {}, "edit"}, "Nothing recorded for Today matches \u201Cedit\u201D."},
        {{"Last Week", false, "Games", {}}, "Nothing recorded for Last Week is in the category Games."},
        {{"Sundays", true, "Office", "x"}, "Nothing recorded for Sundays is in the category Office and matches \u201Cx\u201D."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EmptyHint(c.what), QString::fromUtf8(c.hint));
    // A long filter text is quoted by its start.
    const QString hint = EmptyHint({"Today", true, {}, QString(200, QLatin1Char('a'))});
    EXPECT_LT(hint.size(), 100);
    EXPECT_TRUE(hint.contains(QChar(0x2026)));
}

} // namespace
