#pragma once
// Draws a retained group of shapes with QPainter: the one place that knows how a
// GraphShape looks on screen.

#include "reports/GraphShapes.h"

#include <QFont>
#include <QPointF>

class QPainter;

namespace hw {

// The font a text shape names: "SmallSystem" is the application font at the
// shape's size in pixels (plus one, so that size 9 stays legible on a screen of
// today); any other name is taken as a family.
QFont ShapeFont(const GraphShape& shape);

// Draws every shape of the group in order, the group's origin at offset.
// Rectangles are placed by their centre, text by its horizontal centre and baseline.
void PaintShapeGroup(QPainter& painter, const ShapeGroup& group, const QPointF& offset);

} // namespace hw
