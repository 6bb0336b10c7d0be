#include "monitor/GraphCV.h"

#include "monitor/ShapePainter.h"

#include <QPainter>

namespace hw {

GraphCV::GraphCV(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("GraphCV"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void GraphCV::SetBuilder(Builder builder)
{
    mBuilder = std::move(builder);
    update();
}

void GraphCV::SetEmptyHint(const QString& hint)
{
    if (hint == mEmptyHint)
        return;
    mEmptyHint = hint;
    update();
}

void GraphCV::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (mBuilder)
        PaintShapeGroup(p, mBuilder(width(), height()), QPointF(kOffsetX, 0));
    if (mEmptyHint.isEmpty())
        return;
    // On a white card, so the grid lines do not run through the words.
    const QRect plot = rect().adjusted(kOffsetX, 0, 0, -20);
    const QFontMetrics fm(font());
    const int textWidth = std::min(plot.width() - 24, fm.horizontalAdvance(mEmptyHint) + 2);
    const QRect text = fm.boundingRect(QRect(0, 0, std::max(40, textWidth), 1000), Qt::AlignCenter | Qt::TextWordWrap,
                                       mEmptyHint);
    QRect card = text.adjusted(-10, -6, 10, 6);
    card.moveCenter(plot.center());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawRoundedRect(card, 4, 4);
    p.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
    p.drawText(card, Qt::AlignCenter | Qt::TextWordWrap, mEmptyHint);
}

} // namespace hw
