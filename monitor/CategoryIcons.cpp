#include "monitor/CategoryIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace hw {

namespace {

// Each icon is a rounded tile with a soft top-to-bottom gradient of its own hue
// and a white glyph, so that the eight read apart at a glance.
void Tile(QPainter& p, const QColor& hue)
{
    QLinearGradient g(0, 2, 0, 30);
    g.setColorAt(0, hue.lighter(135));
    g.setColorAt(1, hue.darker(115));
    p.setPen(QPen(hue.darker(150), 1));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(2.5, 2.5, 27, 27), 6, 6);
}

QPen Stroke(double width = 2.2)
{
    return QPen(Qt::white, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void AllApplications(QPainter& p)
{
    Tile(p, QColor(110, 120, 135));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int i = 0; i < 4; ++i)
        p.drawRoundedRect(QRectF(8.5 + (i % 2) * 8.5, 8.5 + (i / 2) * 8.5, 6.5, 6.5), 1.5, 1.5);
}

void General(QPainter& p)
{
    Tile(p, QColor(70, 130, 200));
    p.setPen(Stroke(2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(8, 9, 16, 14), 2, 2);
    p.drawLine(QPointF(8, 13), QPointF(24, 13));
}

void Professional(QPainter& p)
{
    Tile(p, QColor(120, 85, 60));
    p.setPen(Stroke(2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(7.5, 12, 17, 11), 2, 2);
    p.drawRoundedRect(QRectF(12.5, 8.5, 7, 3.5), 1, 1);
    p.drawLine(QPointF(7.5, 16.5), QPointF(24.5, 16.5));
}

void Office(QPainter& p)
{
    Tile(p, QColor(60, 150, 110));
    p.setPen(Stroke(2));
    p.setBrush(Qt::NoBrush);
    QPainterPath page;
    page.moveTo(10, 7.5);
    page.lineTo(19, 7.5);
    page.lineTo(23, 11.5);
    page.lineTo(23, 24.5);
    page.lineTo(10, 24.5);
    page.closeSubpath();
    p.drawPath(page);
    p.setPen(Stroke(1.5));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(13, 14 + 3.5 * i), QPointF(20, 14 + 3.5 * i));
}

void Communication(QPainter& p)
{
    Tile(p, QColor(40, 170, 200));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(7, 8, 18, 12), 5, 5);
    QPainterPath tail;
    tail.moveTo(11, 18);
    tail.lineTo(10, 25);
    tail.lineTo(17, 19);
    tail.closeSubpath();
    p.drawPath(bubble.united(tail));
}

void Entertainment(QPainter& p)
{
    Tile(p, QColor(200, 70, 120));
    p.setPen(Stroke(2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(16, 16), 8.5, 8.5);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(13.5, 11.5), QPointF(21, 16), QPointF(13.5, 20.5)}));
}

void Utilities(QPainter& p)
{
    Tile(p, QColor(225, 140, 40));
    p.setPen(Stroke(1.8));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(9, 10.5 + 5.5 * i), QPointF(23, 10.5 + 5.5 * i));
    p.setPen(QPen(QColor(225, 140, 40).darker(130), 1));
    p.setBrush(Qt::white);
    const double knobs[3] = {19, 12, 16.5};
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(knobs[i], 10.5 + 5.5 * i), 2.4, 2.4);
}

void Games(QPainter& p)
{
    Tile(p, QColor(120, 80, 190));
    p.setPen(Stroke(2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(6.5, 11, 19, 11), 5, 5);
    p.setPen(Stroke(1.8));
    p.drawLine(QPointF(10, 16.5), QPointF(14, 16.5));
    p.drawLine(QPointF(12, 14.5), QPointF(12, 18.5));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(19.5, 15), 1.4, 1.4);
    p.drawEllipse(QPointF(21.5, 18), 1.4, 1.4);
}

} // namespace

const QImage& CategoryIconStrip()
{
    static const QImage strip = [] {
        const std::function<void(QPainter&)> icons[8] = {AllApplications, General,       Professional, Office,
                                                         Communication,   Entertainment, Utilities,    Games};
        QImage out(32 * 8, 64, QImage::Format_RGB32);
        out.fill(Qt::white);
        for (int k = 0; k < 8; ++k) {
            QImage tile(32, 32, QImage::Format_ARGB32_Premultiplied);
            tile.fill(Qt::transparent);
            QPainter p(&tile);
            p.setRenderHint(QPainter::Antialiasing);
            icons[k](p);
            p.end();
            const QImage straight = tile.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    const QRgb px = straight.pixel(x, y);
                    const int a = qAlpha(px);
                    // Image over white where transparent, so the strip alone reads too.
                    auto mix = [a](int c) { return (c * a + 255 * (255 - a)) / 255; };
                    out.setPixel(32 * k + x, y, qRgb(mix(qRed(px)), mix(qGreen(px)), mix(qBlue(px))));
                    out.setPixel(32 * k + x, 32 + y, qRgb(255 - a, 255 - a, 255 - a));
                }
        }
        return out;
    }();
    return strip;
}

QVector<QImage> CutIconStrip(const QImage& strip)
{
    QVector<QImage> tiles;
    if (strip.height() < 64)
        return tiles;
    for (int x = 0; x + 32 <= strip.width(); x += 32) {
        QImage tile(32, 32, QImage::Format_ARGB32);
        for (int y = 0; y < 32; ++y)
            for (int i = 0; i < 32; ++i) {
                const QRgb image = strip.pixel(x + i, y);
                const int alpha = 255 - qGray(strip.pixel(x + i, 32 + y));
                // The image was flattened onto white; undo that where the mask is partial.
                auto unmix = [alpha](int c) {
                    return alpha == 0 ? 0 : qBound(0, (c * 255 - 255 * (255 - alpha)) / alpha, 255);
                };
                tile.setPixel(i, y, qRgba(unmix(qRed(image)), unmix(qGreen(image)), unmix(qBlue(image)), alpha));
            }
        tiles << tile;
    }
    return tiles;
}

const QVector<QImage>& CategoryIcons()
{
    static const QVector<QImage> icons = CutIconStrip(CategoryIconStrip());
    return icons;
}

} // namespace hw
