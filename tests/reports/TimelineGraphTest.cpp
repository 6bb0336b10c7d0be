#include "ReportFixture.h"
#include "reports/RangeCondition.h"
#include "reports/TimelineGraph.h"

namespace {

using namespace hw;
using Kind = GraphShape::Kind;

class TimelineGraph : public test::ReportFixture {
protected:
    Timeline& tl() { return reports->TimelineObj; }
    ShapeGroup Build(int range, const GraphSeriesStyle& style = {})
    {
        return BuildGraph(434, 199, range, clock.Now().date(), tl(), style);
    }
    static QVector<const GraphShape*> OfKind(const ShapeGroup& g, Kind k)
    {
        QVector<const GraphShape*> out;
        for (const GraphShape& s : g)
            if (s.kind == k)
                out << &s;
        return out;
    }
};

void ExpectPoints(const GraphShape& f, const QVector<QPointF>& expected)
{
    ASSERT_EQ(f.points.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(f.points[i].x(), expected[i].x(), 1e-3) << "point " << i;
        EXPECT_NEAR(f.points[i].y(), expected[i].y(), 1e-3) << "point " << i;
    }
}

TEST_F(TimelineGraph, FrameGridAndAxesAtTheDesignSize)
{
    reports->LoadDataTimeline(kToday, QString());
    const ShapeGroup g = Build(kToday);

    const GraphShape& plot = g[0];
    EXPECT_EQ(plot.kind, Kind::Rectangle);
    EXPECT_EQ(plot.width, 410);
    EXPECT_EQ(plot.height, 187);
    EXPECT_EQ(plot.x, 205);
    EXPECT_EQ(plot.y, 93);
    EXPECT_EQ(plot.color, QColor(255, 255, 255));

    const double gridY[] = {0, 46.5, 93, 139.5};
    const int gridOpacity[] = {51, 25, 51, 25};
    for (int i = 0; i < 4; ++i) {
        const GraphShape& l = g[1 + i];
        EXPECT_EQ(l.kind, Kind::Line);
        EXPECT_EQ(l.x, 0);
        EXPECT_EQ(l.x2, 410);
        EXPECT_EQ(l.y, gridY[i]);
        EXPECT_EQ(l.y2, gridY[i]);
        EXPECT_EQ(l.opacity, gridOpacity[i]);
        EXPECT_EQ(l.color, QColor(153, 153, 153));
    }
    EXPECT_EQ(g[5].x, 409);
    EXPECT_EQ(g[5].y2, 187);

    // 24 hour labels, one grid line between each two; the group sits at canvas x 24.
    const auto texts = OfKind(g, Kind::Text);
    ASSERT_EQ(texts.size(), 24 + 3);
    const double K = 410.0 / 24;
    for (int j = 0; j < 24; ++j) {
        EXPECT_EQ(texts[j]->text, QString::number(j));
        EXPECT_NEAR(texts[j]->x, K * j + K / 2, 1e-9);
        EXPECT_EQ(texts[j]->y + 0, 197);
        EXPECT_EQ(texts[j]->size, 9);
    }
    EXPECT_EQ(OfKind(g, Kind::Line).size(), 5 + 23);

    // The y labels are centred at canvas x 10: group x -14.
    const GraphShape* y0 = texts[24];
    EXPECT_EQ(y0->text, "0%");
    EXPECT_EQ(y0->x + 24, 10);
    EXPECT_EQ(y0->y, 187);
    EXPECT_EQ(texts[25]->text, "50%");
    EXPECT_EQ(texts[25]->y, 187 / 2.0 + 4);
    EXPECT_EQ(texts[26]->text, "Max");
    EXPECT_EQ(texts[26]->y, 10);

    // Axes after the series: the y axis 3 x H at (0, mh), the x axis (F - 22) x 3 at (mw, G - 13).
    const GraphShape& yAxis = g[g.size() - 5];
    const GraphShape& xAxis = g[g.size() - 4];
    EXPECT_EQ(yAxis.width, 3);
    EXPECT_EQ(yAxis.height, 187);
    EXPECT_EQ(yAxis.x, 0);
    EXPECT_EQ(yAxis.y, 93);
    EXPECT_EQ(xAxis.width, 412);
    EXPECT_EQ(xAxis.height, 3);
    EXPECT_EQ(xAxis.x, 205);
    EXPECT_EQ(xAxis.y, 186);
    EXPECT_EQ(xAxis.color, QColor(51, 51, 51));
}

TEST_F(TimelineGraph, SeriesAreFilledAreasInOrderWithTheirColours)
{
    reports->LoadDataTimeline(kToday, QString());
    GraphSeriesStyle style;
    style.colors[1] = QColor(10, 20, 30);
    const ShapeGroup g = Build(kToday, style);
    const auto figures = OfKind(g, Kind::Figure);
    ASSERT_EQ(figures.size(), 4);
    const QColor expected[] = {QColor(0, 204, 255), QColor(10, 20, 30), QColor(0, 0, 255), QColor(255, 0, 0)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(figures[i]->color, expected[i]);
        EXPECT_EQ(figures[i]->opacity, 60);
        EXPECT_EQ(figures[i]->outlineWidth, 0);
        // 288 points: base line, then 144 segments of two points.
        EXPECT_EQ(figures[i]->points.size(), 2 + 288);
    }

    style.visible = {false, true, false, true};
    EXPECT_EQ(OfKind(Build(kToday, style), Kind::Figure).size(), 2);

    style.visible = {false, false, false, false};
    const ShapeGroup bare = Build(kToday, style);
    EXPECT_TRUE(OfKind(bare, Kind::Figure).isEmpty());
    EXPECT_EQ(bare.size(), 1 + 4 + 1 + (24 + 23) + 2 + 3);
}

TEST_F(TimelineGraph, PolygonForOddAndEvenPointCounts)
{
    tl().UseAltArray = false;
    tl().x0 = {0.5, 1.0, 0.0};
    tl().x3 = {1.5, 0.0, 0.25};
    // Odd N: the last segment runs one step past the plot, on the base line.
    ExpectPoints(tl().Graph(0, 410, 187), {{410, 187}, {0, 187}, {0, 93.5}, {205, 0}, {410, 187}, {615, 187}});
    // A load above one processor draws above the plot's top.
    ExpectPoints(tl().Graph(3, 410, 187), {{410, 187}, {0, 187}, {0, -93.5}, {205, 187}, {410, 140.25}, {615, 187}});

    tl().x0 = {0.0, 0.5, 1.0, 0.25};
    const double dx = 410.0 / 3;
    ExpectPoints(tl().Graph(0, 410, 187),
                 {{410, 187}, {0, 187}, {0, 187}, {dx, 93.5}, {2 * dx, 0}, {410, 140.25}});

    // The alternative arrays when the week was condensed; other indices and empty
    // series give the base line only.
    tl().UseAltArray = true;
    tl().x4 = {1.0, 1.0};
    tl().x5 = {0.0, 0.5};
    ExpectPoints(tl().Graph(1, 100, 50), {{100, 50}, {0, 50}, {0, 50}, {100, 25}});
    ExpectPoints(tl().Graph(4, 100, 50), {{100, 50}, {0, 50}});
    tl().x4.clear();
    ExpectPoints(tl().Graph(0, 100, 50), {{100, 50}, {0, 50}});
}

TEST_F(TimelineGraph, LabelsPerRange)
{
    const QDate march(2008, 3, 12);
    EXPECT_EQ(TimelineLabels(kToday, march).size(), 24);
    EXPECT_EQ(TimelineLabels(kFridays, march).last(), "23");
    EXPECT_EQ(TimelineLabels(kThisWeek, march), (QStringList{"Su", "M", "Tu", "W", "Th", "F", "Sa"}));
    EXPECT_EQ(TimelineLabels(kThisMonth, march).last(), "31");
    EXPECT_EQ(TimelineLabels(kLastMonth, march).last(), "29");
    EXPECT_EQ(TimelineLabels(kLastMonth, QDate(2009, 3, 1)).last(), "28");
    EXPECT_EQ(TimelineLabels(kThisMonth, QDate(2008, 4, 30)).size(), 30);
    EXPECT_EQ(TimelineLabels(kLastYear, march).size(), 12);
    EXPECT_EQ(TimelineLabels(kThisYear, march).first(), "Jan");
    EXPECT_EQ(TimelineLabels(kWeekdays, march), (QStringList{"M", "Tu", "W", "Th", "F"}));
    EXPECT_EQ(TimelineLabels(kWeekends, march), (QStringList{"Saturday", "Sunday"}));
    EXPECT_TRUE(TimelineLabels(0, march).isEmpty());

    // "Weekends": two columns of half the plot each.
    reports->LoadDataTimeline(kWeekends, QString());
    const ShapeGroup g = Build(kWeekends);
    const auto texts = OfKind(g, Kind::Text);
    EXPECT_EQ(texts[0]->x, 102.5);
    EXPECT_EQ(texts[1]->x, 307.5);
    EXPECT_EQ(OfKind(g, Kind::Line).size(), 5 + 1);
    EXPECT_EQ(OfKind(g, Kind::Figure)[0]->points.size(), 2 + 96);

    // An unknown range: no labels, no column lines.
    const ShapeGroup none = Build(0);
    EXPECT_EQ(OfKind(none, Kind::Text).size(), 3);
    EXPECT_EQ(OfKind(none, Kind::Line).size(), 5);
}

} // namespace
