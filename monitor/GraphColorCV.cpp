#include "monitor/GraphColorCV.h"

#include "monitor/TimelinePrefs.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>

namespace hw {

namespace {

// 1 x 8 pixels, top to bottom: the swatch's background, stretched to any size.
const QImage& Gradient()
{
    static const QImage image = [] {
        QImage img(1, 8, QImage::Format_RGB32);
        const int greys[8] = {240, 224, 221, 224, 228, 232, 234, 236};
        for (int y = 0; y < 8; ++y)
            img.setPixel(0, y, qRgb(greys[y], greys[y], greys[y]));
        return img;
    }();
    return image;
}

// The translucent pen: one pixel of the given colour at half opacity (mask grey 128).
QImage Pen(const QColor& c)
{
    QImage img(1, 1, QImage::Format_ARGB32);
    img.setPixel(0, 0, qRgba(c.red(), c.green(), c.blue(), 255 - 128));
    return img;
}

} // namespace

void PaintColorSwatch(QPainter& p, const QSize& size, const QColor& color)
{
    const int W = size.width();
    const int H = size.height();
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QRect(0, 0, W, H), Gradient());
    const QImage frame = Pen(QColor(102, 102, 102));
    p.drawImage(QRect(0, 0, W, 1), frame);
    p.drawImage(QRect(0, H - 1, W, 1), frame);
    p.drawImage(QRect(0, 1, 1, H - 2), frame);
    p.drawImage(QRect(W - 1, 1, 1, H - 2), frame);
    // The same half-transparent pen, in black: a dark ring that still lets the
    // gradient show through, around the colour.
    p.drawImage(QRect(3, 3, W - 6, H - 6), Pen(Qt::black));
    p.fillRect(QRect(4, 4, W - 8, H - 8), color);
    p.restore();
}

GraphColorCV::ColorPicker& GraphColorCV::Picker()
{
    static ColorPicker picker = [](const QColor& current, QWidget* parent) -> std::optional<QColor> {
        const QColor c = QColorDialog::getColor(current, parent);
        if (!c.isValid())
            return std::nullopt;
        return c;
    };
    return picker;
}

GraphColorCV::GraphColorCV(BPrefs* prefs, int series, QWidget* parent) : QWidget(parent), mPrefs(prefs), mSeries(series)
{
    setObjectName(QStringLiteral("GraphColorCV%1").arg(series));
    setFixedSize(18, 18);
    setCursor(Qt::PointingHandCursor);
}

void GraphColorCV::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PaintColorSwatch(p, size(), SeriesColor(mPrefs, mSeries));
}

void GraphColorCV::mousePressEvent(QMouseEvent* event)
{
    // Taking the press makes the release come here even when it lies outside.
    mPressed = event->button() == Qt::LeftButton;
    event->accept();
}

void GraphColorCV::mouseReleaseEvent(QMouseEvent* event)
{
    const bool pressed = std::exchange(mPressed, false);
    const QPoint pos = event->position().toPoint();
    if (pressed && event->button() == Qt::LeftButton && rect().contains(pos)) {
        const std::optional<QColor> chosen = Picker() ? Picker()(SeriesColor(mPrefs, mSeries), this) : std::nullopt;
        if (chosen && chosen->isValid()) {
            SetSeriesColor(mPrefs, mSeries, *chosen);
            emit ColorChanged(mSeries);
        }
    }
    update();
}

} // namespace hw
