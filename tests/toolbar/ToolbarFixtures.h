#pragma once
// Small helpers shared by the toolbar tests.

#include "support/QtPrinters.h"
#include "toolbar/XBarInterface.h"

#include <QImage>
#include <QWidget>
#include <array>

namespace hw::test {

// An item without a widget: the layout only ever talks to the interface.
struct FakeItem : XBarInterface {
    std::array<int, 5> minWidth{10, 10, 10, 10, 10};
    bool flexible = false;
    bool visible = true;
    int style = 0;
    int left = -100, top = -100, width = 1, height = 1;
    int setStyleCalls = 0;
    int maxWidth = 1 << 20;

    bool IsFlexible() const override { return flexible; }
    void SetStyle(int s) override { style = s; ++setStyleCalls; }
    int MinimumWidthForStyle(int s) const override { return s >= 0 && s < 5 ? minWidth[s] : 0; }
    bool ValueVisible() const override { return visible; }
    void SetValueVisible(bool v) override { visible = v; }
    void SetValueWidth(int w) override { width = std::min(w, maxWidth); }
    int ValueWidth() const override { return width; }
    void SetValueLeft(int l) override { left = l; }
    int ValueLeft() const override { return left; }
    void SetValueTop(int t) override { top = t; }
    int ValueTop() const override { return top; }
    void SetValueHeight(int h) override { height = h; }
    int ValueHeight() const override { return height; }
    void ShortCircuitRefresh(bool) override {}
    int Style() const override { return style; }
};

// Paints the widget alone (no background, no children) onto a transparent image, through
// its real paint event.
inline QImage RenderAlone(QWidget* w)
{
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

inline QRgb Rgb(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y).rgba();
}

} // namespace hw::test
