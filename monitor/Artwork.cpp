#include "monitor/Artwork.h"

#include <QPainter>
#include <QSvgRenderer>

namespace hw::Artwork {

namespace {

QImage RenderSvg(const QString& file, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(file);
    if (renderer.isValid()) {
        QPainter p(&image);
        renderer.render(&p, QRectF(0, 0, size, size));
    }
    return image;
}

} // namespace

QImage MakeStrip(const QStringList& svgFiles)
{
    QImage strip(kTile * int(svgFiles.size()), 2 * kTile, QImage::Format_RGB32);
    strip.fill(Qt::white);
    for (int i = 0; i < svgFiles.size(); ++i) {
        // Straight colours above, the coverage as a grey mask below: the strip keeps
        // the soft edges a two-level mask would lose.
        const QImage tile = RenderSvg(svgFiles[i], kTile).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < kTile; ++y) {
            const QRgb* src = reinterpret_cast<const QRgb*>(tile.constScanLine(y));
            QRgb* image = reinterpret_cast<QRgb*>(strip.scanLine(y)) + i * kTile;
            QRgb* mask = reinterpret_cast<QRgb*>(strip.scanLine(y + kTile)) + i * kTile;
            for (int x = 0; x < kTile; ++x) {
                const int a = qAlpha(src[x]);
                image[x] = a ? qRgb(qRed(src[x]), qGreen(src[x]), qBlue(src[x])) : qRgb(255, 255, 255);
                mask[x] = qRgb(255 - a, 255 - a, 255 - a);
            }
        }
    }
    return strip;
}

const QImage& iconmsw()
{
    static const QImage strip = MakeStrip({QStringLiteral(":/monitor/applications.svg"),
                                           QStringLiteral(":/monitor/timeline.svg"),
                                           QStringLiteral(":/monitor/preferences.svg")});
    return strip;
}

const QImage& iconcsw()
{
    static const QImage strip = MakeStrip(
        {QStringLiteral(":/monitor/calendar-page.svg"), QStringLiteral(":/monitor/this-week.svg"),
         QStringLiteral(":/monitor/last-week.svg"), QStringLiteral(":/monitor/weekends.svg"),
         QStringLiteral(":/monitor/weekdays.svg"), QStringLiteral(":/monitor/weekday-page.svg")});
    return strip;
}

const QImage& Strip(int resource)
{
    static const QImage none;
    switch (resource) {
    case kIconcsw: return iconcsw();
    case kIconmsw: return iconmsw();
    default: return none;
    }
}

void ApplyMask(QImage& picture, const QImage& strip, int maskX)
{
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < kTile && y < picture.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < kTile && x < picture.width(); ++x) {
            const bool inside = maskX + x < strip.width() && kTile + y < strip.height();
            const int a = inside ? 255 - qGray(strip.pixel(maskX + x, kTile + y)) : 0;
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), a);
        }
    }
    picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage Tile(const QImage& strip, int x)
{
    QImage picture(kTile, kTile, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    {
        QPainter p(&picture);
        p.drawImage(QPoint(0, 0), strip, QRect(x, 0, kTile, kTile));
    }
    ApplyMask(picture, strip, x);
    return picture;
}

QImage CategoryIcon()
{
    return RenderSvg(QStringLiteral(":/monitor/category.svg"), kTile);
}

QIcon AppIcon()
{
    return QIcon(QStringLiteral(":/monitor/hourwright.svg"));
}

} // namespace hw::Artwork
