#pragma once
// A gap in the toolbar: fixed, optionally with a dotted separator line, or flexible to
// push the items after it to the right. It never reacts to input.

#include "toolbar/XBarBase.h"

namespace hw {

class XBarSpacer : public XBarBase {
    Q_OBJECT
public:
    explicit XBarSpacer(QWidget* parent = nullptr) : XBarBase(parent) {}

    int MinimumWidthForStyle(int style) const override;

    bool SeparatorBar = false;

protected:
    void Paint(QPainter& g, const QSize& size) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace hw
