#include "toolbar/XBarSpacer.h"

#include <QMouseEvent>
#include <QPainter>

namespace hw {

int XBarSpacer::MinimumWidthForStyle(int style) const
{
    return style >= 0 && style <= 4 ? 11 : 0;
}

void XBarSpacer::Paint(QPainter& g, const QSize& size)
{
    if (!SeparatorBar)
        return;
    g.setPen(QColor(0x99, 0x99, 0x99));
    for (int y = 1; y <= size.height(); y += 2)
        g.drawPoint(5, y);
}

void XBarSpacer::mousePressEvent(QMouseEvent* event) { event->accept(); }
void XBarSpacer::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void XBarSpacer::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void XBarSpacer::wheelEvent(QWheelEvent* event) { event->accept(); }
void XBarSpacer::keyPressEvent(QKeyEvent* event) { event->accept(); }

} // namespace hw
