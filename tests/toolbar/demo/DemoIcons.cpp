#include "demo/DemoIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace hw::demo {

namespace {

QImage Blank()
{
    QImage icon(32, 32, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    return icon;
}

void Prepare(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
}

} // namespace

QImage ApplicationsIcon()
{
    QImage icon = Blank();
    QPainter p(&icon);
    Prepare(p);
    const QColor tiles[] = {QColor(0x2F, 0x6F, 0xDE), QColor(0x4C, 0x8D, 0xF6),
                            QColor(0x4C, 0x8D, 0xF6), QColor(0x8B, 0xB8, 0xFA)};
    for (int i = 0; i < 4; ++i) {
        p.setBrush(tiles[i]);
        p.drawRoundedRect(QRectF(3 + (i % 2) * 14, 3 + (i / 2) * 14, 12, 12), 3, 3);
    }
    return icon;
}

QImage TimelineIcon()
{
    QImage icon = Blank();
    QPainter p(&icon);
    Prepare(p);
    QPainterPath area;
    area.moveTo(3, 28);
    area.lineTo(3, 20);
    area.lineTo(10, 13);
    area.lineTo(16, 18);
    area.lineTo(23, 7);
    area.lineTo(29, 12);
    area.lineTo(29, 28);
    area.closeSubpath();
    p.setBrush(QColor(0x2D, 0xB3, 0x8A, 90));
    p.drawPath(area);
    QPen line(QColor(0x14, 0x93, 0x6C), 2.2);
    line.setJoinStyle(Qt::RoundJoin);
    line.setCapStyle(Qt::RoundCap);
    p.setPen(line);
    p.drawPolyline(QPolygonF({QPointF(3, 20), QPointF(10, 13), QPointF(16, 18), QPointF(23, 7),
                              QPointF(29, 12)}));
    p.setPen(QPen(QColor(0x55, 0x5B, 0x66), 1.6));
    p.drawLine(QPointF(2, 29), QPointF(30, 29));
    return icon;
}

QImage PreferencesIcon()
{
    QImage icon = Blank();
    QPainter p(&icon);
    Prepare(p);
    const double knobs[] = {10, 21, 14};
    for (int i = 0; i < 3; ++i) {
        const double y = 7 + i * 9;
        p.setPen(QPen(QColor(0x8A, 0x90, 0x9A), 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, y), QPointF(28, y));
        p.setPen(QPen(QColor(0x4A, 0x50, 0x5A), 1.4));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(knobs[i], y), 3.6, 3.6);
    }
    return icon;
}

QImage RangeIcon()
{
    QImage icon = Blank();
    QPainter p(&icon);
    Prepare(p);
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0x9A, 0xA0, 0xA8), 1.2));
    p.drawRoundedRect(QRectF(3.5, 5.5, 25, 23), 3.5, 3.5);
    QPainterPath header;
    header.addRoundedRect(QRectF(3.5, 5.5, 25, 8), 3.5, 3.5);
    header.addRect(QRectF(3.5, 9.5, 25, 4));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE5, 0x48, 0x4D));
    p.drawPath(header.simplified());
    p.setBrush(QColor(0x55, 0x5B, 0x66));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            p.drawRoundedRect(QRectF(7 + col * 5, 16 + row * 4, 3, 2.4), 0.6, 0.6);
    p.setBrush(QColor(0x55, 0x5B, 0x66));
    p.drawRoundedRect(QRectF(9, 3, 2.4, 5), 1.2, 1.2);
    p.drawRoundedRect(QRectF(20.6, 3, 2.4, 5), 1.2, 1.2);
    return icon;
}

QImage CategoryIcon()
{
    QImage icon = Blank();
    QPainter p(&icon);
    Prepare(p);
    QPainterPath tag;
    tag.moveTo(4, 6);
    tag.lineTo(16, 6);
    tag.lineTo(28, 18);
    tag.lineTo(18, 28);
    tag.lineTo(4, 14);
    tag.closeSubpath();
    p.setBrush(QColor(0xF5, 0x9E, 0x0B));
    p.setPen(QPen(QColor(0xC9, 0x7A, 0x00), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tag);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(9.5, 11), 2.2, 2.2);
    return icon;
}

} // namespace hw::demo
