#pragma once
// A retained drawing as plain data: shapes in drawing order, later ones on top.
// Coordinates are pixels relative to the group's origin, y growing downwards.

#include <QColor>
#include <QPointF>
#include <QString>
#include <QVector>

namespace hw {

struct GraphShape {
    enum class Kind { Rectangle, Line, Text, Figure };
    Kind kind = Kind::Rectangle;
    // Rectangle: centre (x, y), size (width, height). Line: (x, y) to (x2, y2).
    // Text: horizontal centre x, baseline y.
    double x = 0, y = 0, x2 = 0, y2 = 0, width = 0, height = 0;
    QColor color;        // fill colour (rectangle, figure), line or text colour
    int opacity = 100;   // percent
    QString text;
    QString font;        // "SmallSystem": the toolkit's small system font
    int size = 0;
    // Figure: the closed path through these points, in order, back to the first.
    QVector<QPointF> points;
    int outlineWidth = 1;
};

using ShapeGroup = QVector<GraphShape>;

} // namespace hw
