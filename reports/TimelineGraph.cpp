#include "reports/TimelineGraph.h"

#include "reports/RangeCondition.h"
#include "reports/Timeline.h"

namespace hw {

const char* const kTimelineVisibilityKeys[4] = {"TimelineAllUserActivity", "TimelineMouse", "TimelineKeyboard",
                                                "TimelineCPU"};
const char* const kTimelineColorKeys[4] = {"colorUser", "colorMouse", "colorKeyboard", "colorCPU"};

namespace {
const QColor kGrid(153, 153, 153);
const QColor kAxis(51, 51, 51);
const QString kSmallSystem = QStringLiteral("SmallSystem");

GraphShape Rect(double cx, double cy, double w, double h, const QColor& fill)
{
    GraphShape s;
    s.kind = GraphShape::Kind::Rectangle;
    s.x = cx;
    s.y = cy;
    s.width = w;
    s.height = h;
    s.color = fill;
    s.opacity = 100;
    return s;
}

GraphShape Line(double x, double y, double x2, double y2, int opacity)
{
    GraphShape s;
    s.kind = GraphShape::Kind::Line;
    s.x = x;
    s.y = y;
    s.x2 = x2;
    s.y2 = y2;
    s.color = kGrid;
    s.opacity = opacity;
    return s;
}

GraphShape Text(const QString& text, double x, double baseline)
{
    GraphShape s;
    s.kind = GraphShape::Kind::Text;
    s.text = text;
    s.x = x;
    s.y = baseline;
    s.font = kSmallSystem;
    s.size = 9;
    s.color = Qt::black;
    return s;
}
} // namespace

QStringList TimelineLabels(int range, const QDate& today)
{
    QStringList out;
    if (range == kToday || range == kYesterday || (range >= kSundays && range <= kSaturdays)) {
        for (int h = 0; h < 24; ++h)
            out << QString::number(h);
    } else if (range == kThisWeek || range == kLastWeek) {
        out = {"Su", "M", "Tu", "W", "Th", "F", "Sa"};
    } else if (range == kThisMonth || range == kLastMonth) {
        const QDate month(today.year(), today.month(), 1);
        const int days = (range == kThisMonth ? month : month.addMonths(-1)).daysInMonth();
        for (int d = 1; d <= days; ++d)
            out << QString::number(d);
    } else if (range == kThisYear || range == kLastYear) {
        out = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    } else if (range == kWeekdays) {
        out = {"M", "Tu", "W", "Th", "F"};
    } else if (range == kWeekends) {
        out = {"Saturday", "Sunday"};
    }
    return out;
}

ShapeGroup BuildGraph(int F, int G, int range, const QDate& today, const Timeline& timeline,
                      const GraphSeriesStyle& style)
{
    const int w = F - 24;
    const int H = G - 12;
    const int mw = w / 2;
    const int mh = H / 2;
    ShapeGroup g;

    g << Rect(mw, mh, w, H, QColor(255, 255, 255));
    g << Line(0, 0, w, 0, 51) << Line(0, mh / 2.0, w, mh / 2.0, 25) << Line(0, mh, w, mh, 51)
      << Line(0, 1.5 * mh, w, 1.5 * mh, 25);
    g << Line(F - 25, 0, F - 25, H, 51);

    const QStringList labels = TimelineLabels(range, today);
    const double K = labels.isEmpty() ? 0.0 : double(w) / labels.size();
    for (int j = 0; j < labels.size(); ++j) {
        if (j > 0)
            g << Line(K * j, 0, K * j, H, 51);
        g << Text(labels[j], K * j + K / 2, G - 2);
    }

    BuildGraphData(g, w, H, timeline, style);

    g << Rect(0, mh, 3, H, kAxis);
    g << Rect(mw, G - 13, F - 22, 3, kAxis);
    g << Text(QStringLiteral("0%"), -14, H) << Text(QStringLiteral("50%"), -14, H / 2.0 + 4)
      << Text(QStringLiteral("Max"), -14, 10);
    return g;
}

void BuildGraphData(ShapeGroup& group, int w, int h, const Timeline& timeline, const GraphSeriesStyle& style)
{
    for (int i = 0; i < 4; ++i) {
        if (!style.visible[i])
            continue;
        GraphShape f = timeline.Graph(i, w, h);
        f.color = style.colors[i];
        f.opacity = 60;
        f.outlineWidth = 0;
        group << f;
    }
}

} // namespace hw
