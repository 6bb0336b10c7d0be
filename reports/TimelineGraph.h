#pragma once
// The timeline graph as a group of shapes: plot, grid, axis labels and the filled
// series, built from the canvas size, the range and the series alone.

#include "reports/GraphShapes.h"

#include <QColor>
#include <QDate>
#include <QStringList>
#include <array>

namespace hw {

class Timeline;

struct GraphSeriesStyle {
    std::array<bool, 4> visible{true, true, true, true};
    std::array<QColor, 4> colors{QColor(0, 204, 255), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 0, 0)};
};

// The preference keys of the four series, in series order.
extern const char* const kTimelineVisibilityKeys[4];
extern const char* const kTimelineColorKeys[4];

// The x-axis labels of a range; today decides the days of "This Month" and "Last Month".
QStringList TimelineLabels(int range, const QDate& today);

// The whole graph for a canvas of width x height pixels. The group is drawn at
// offset (24, 0) of the canvas.
ShapeGroup BuildGraph(int canvasWidth, int canvasHeight, int range, const QDate& today, const Timeline& timeline,
                      const GraphSeriesStyle& style);

// The visible series' figures, appended to the group, for a plot of w x h.
void BuildGraphData(ShapeGroup& group, int w, int h, const Timeline& timeline, const GraphSeriesStyle& style);

} // namespace hw
