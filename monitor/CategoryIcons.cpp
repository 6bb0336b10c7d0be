#include "monitor/CategoryIcons.h"

#include <QPainter>
#include <QSvgRenderer>

namespace hw {

namespace {

// Drawn as the window's other icons are: SVG sources under resources/categories,
// one per row of the category filter, in its order.
const char* const kSources[8] = {"all-applications", "general",       "professional", "office",
                                 "communication",    "entertainment", "utilities",    "games"};

QImage RenderSvg(const QString& file)
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(file);
    if (renderer.isValid()) {
        QPainter p(&image);
        renderer.render(&p, QRectF(0, 0, 32, 32));
    }
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

const QImage& CategoryIconStrip()
{
    static const QImage strip = [] {
        QImage out(32 * 8, 64, QImage::Format_RGB32);
        out.fill(Qt::white);
        for (int k = 0; k < 8; ++k) {
            const QImage tile = RenderSvg(QStringLiteral(":/categories/%1.svg").arg(QLatin1String(kSources[k])));
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    const QRgb px = tile.pixel(x, y);
                    const int a = qAlpha(px);
                    // Straight colours above; the coverage as a grey mask below keeps
                    // the soft edges.
                    out.setPixel(32 * k + x, y, a ? qRgb(qRed(px), qGreen(px), qBlue(px)) : qRgb(255, 255, 255));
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
                tile.setPixel(i, y, qRgba(qRed(image), qGreen(image), qBlue(image), alpha));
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
