#include "monitor/ShapePainter.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>

namespace hw {

QFont ShapeFont(const GraphShape& shape)
{
    QFont font = shape.font == QLatin1String("SmallSystem") || shape.font.isEmpty() ? QApplication::font()
                                                                                      : QFont(shape.font);
    font.setPixelSize(qMax(1, shape.size > 0 ? shape.size + 1 : 10));
    return font;
}

namespace {

// Labels that share a baseline form a row; when the widest would run into its
// neighbour, the whole row gets a smaller size (never below 7 pixels), so a month's
// 31 day numbers stay apart instead of running together.
QHash<double, int> RowPixelSizes(const ShapeGroup& group)
{
    QHash<double, QVector<const GraphShape*>> rows;
    for (const GraphShape& s : group)
        if (s.kind == GraphShape::Kind::Text)
            rows[s.y] << &s;
    QHash<double, int> sizes;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        QVector<const GraphShape*> row = it.value();
        if (row.size() < 2)
            continue;
        std::sort(row.begin(), row.end(), [](const GraphShape* a, const GraphShape* b) { return a->x < b->x; });
        double spacing = 1e9;
        for (int i = 1; i < row.size(); ++i)
            spacing = std::min(spacing, row[i]->x - row[i - 1]->x);
        const QFont font = ShapeFont(*row.first());
        double widest = 0;
        for (const GraphShape* s : row)
            widest = std::max(widest, QFontMetricsF(font).horizontalAdvance(s->text));
        const double room = spacing - 2;
        if (widest > room && widest > 0)
            sizes.insert(it.key(), std::max(7, int(font.pixelSize() * room / widest)));
    }
    return sizes;
}

void PaintShape(QPainter& p, const GraphShape& s, int textPixelSize)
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
        QFont font = ShapeFont(s);
        if (textPixelSize > 0)
            font.setPixelSize(textPixelSize);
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
    const QHash<double, int> rowSizes = RowPixelSizes(group);
    for (const GraphShape& s : group) {
        painter.save();
        PaintShape(painter, s, s.kind == GraphShape::Kind::Text ? rowSizes.value(s.y, 0) : 0);
        painter.restore();
    }
    painter.restore();
}

} // namespace hw
