#include "monitor/ShapePainter.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>

namespace hw {

QFont ShapeFont(const GraphShape& shape)
{
    QFont font = shape.font == QLatin1String("SmallSystem") || shape.font.isEmpty() ? QApplication::font()
                                                                                      : QFont(shape.font);
    font.setPixelSize(qMax(1, shape.size > 0 ? shape.size + 1 : 10));
    return font;
}

namespace {

void PaintShape(QPainter& p, const GraphShape& s)
{
    p.setOpacity(qBound(0, s.opacity, 100) / 100.0);
    switch (s.kind) {
    case GraphShape::Kind::Rectangle:
        // Axes and plot are whole-pixel boxes; smoothing would blur their edges.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(QRectF(s.x - s.width / 2.0, s.y - s.height / 2.0, s.width, s.height), s.color);
        break;
    case GraphShape::Kind::Line:
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(s.color, 1));
        p.drawLine(QPointF(s.x, s.y), QPointF(s.x2, s.y2));
        break;
    case GraphShape::Kind::Text: {
        p.setRenderHint(QPainter::TextAntialiasing, true);
        const QFont font = ShapeFont(s);
        p.setFont(font);
        p.setPen(s.color);
        const double width = QFontMetricsF(font).horizontalAdvance(s.text);
        p.drawText(QPointF(s.x - width / 2.0, s.y), s.text);
        break;
    }
    case GraphShape::Kind::Figure: {
        if (s.points.size() < 3)
            break; // a base line alone encloses nothing
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setBrush(s.color);
        if (s.outlineWidth > 0)
            p.setPen(QPen(s.color, s.outlineWidth));
        else
            p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF(s.points));
        p.setBrush(Qt::NoBrush);
        break;
    }
    }
}

} // namespace

void PaintShapeGroup(QPainter& painter, const ShapeGroup& group, const QPointF& offset)
{
    painter.save();
    painter.translate(offset);
    for (const GraphShape& s : group) {
        painter.save();
        PaintShape(painter, s);
        painter.restore();
    }
    painter.restore();
}

} // namespace hw
