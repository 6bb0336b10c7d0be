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

void GraphCV::paintEvent(QPaintEvent*)
{
    if (!mBuilder)
        return;
    QPainter p(this);
    PaintShapeGroup(p, mBuilder(width(), height()), QPointF(kOffsetX, 0));
}

} // namespace hw
