// Draws the search field's 110 x 22 capsule and prints it as Base64 text of the kit's
// picture format, the form resources/toolbar/SearchField.kopc holds:
//   hw_make_field_picture > resources/toolbar/SearchField.kopc

#include "toolbar/KopcText.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

QPainterPath Capsule(const QRectF& r)
{
    QPainterPath path;
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    return path;
}

QImage DrawField()
{
    const QColor topEdge(0x5D, 0x5D, 0x5D);
    const QColor innerShade(0xCA, 0xCA, 0xCA);
    const QColor bottomEdge(0xD7, 0xD7, 0xD7);

    QImage field(110, 22, QImage::Format_ARGB32_Premultiplied);
    field.fill(Qt::transparent);
    QPainter p(&field);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    QLinearGradient rim(0, 0, 0, 22);
    rim.setColorAt(0.0, topEdge);
    rim.setColorAt(0.05, topEdge);
    rim.setColorAt(0.5, QColor(0xAE, 0xAE, 0xAE));
    rim.setColorAt(0.95, bottomEdge);
    rim.setColorAt(1.0, bottomEdge);
    p.setBrush(rim);
    p.drawPath(Capsule(QRectF(0, 0, 110, 22)));

    QLinearGradient inner(0, 1, 0, 21);
    inner.setColorAt(0.0, innerShade);
    inner.setColorAt(0.05, innerShade);
    inner.setColorAt(0.06, Qt::white);
    inner.setColorAt(1.0, Qt::white);
    p.setBrush(inner);
    p.drawPath(Capsule(QRectF(1, 1, 108, 20)));

    // The magnifying glass, inside the left 20 columns.
    QPen glass(QColor(0x66, 0x66, 0x66), 1.6);
    glass.setCapStyle(Qt::RoundCap);
    p.setPen(glass);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(10.0, 10.0), 3.8, 3.8);
    glass.setWidthF(2.2);
    p.setPen(glass);
    p.drawLine(QPointF(12.9, 12.9), QPointF(16.0, 16.0));
    p.end();

    // The straight part is stretched from one column, so its edges get exact colours.
    for (int x = 11; x < 99; ++x) {
        field.setPixelColor(x, 0, topEdge);
        field.setPixelColor(x, 1, innerShade);
        field.setPixelColor(x, 21, bottomEdge);
    }
    return field;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QByteArray text = hw::test::EncodeKopcBase64(DrawField());
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    return 0;
}
