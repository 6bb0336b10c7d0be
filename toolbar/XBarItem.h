#pragma once
// The work every toolbar item shares: finding the container and registering with it,
// remembering the display style, the three caption pictures, and mapping the item
// operations onto the widget's own geometry. The canvas kind (XBarBase) and the container
// kind (XBarBaseCC) are both this class; they differ only in which last painted width
// they share.

#include "toolbar/XBarInterface.h"
#include "toolbar/XBarMaster.h"

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <array>

namespace hw {

class XBarItem : public QWidget, public XBarInterface {
    Q_OBJECT
public:
    // Qt composes every child widget over its parent in the backing store, so translucent
    // drawing reaches the band below on every platform Qt supports. Items therefore always
    // paint straight onto the window and never keep a buffer of their own.
    static bool SupportAlpha() { return true; }
    // The toolbar band: 1 x 56, white at 40 % opacity down to row 53, opaque white in
    // row 54 and an opaque #999999 line in row 55.
    static const QImage& BgPicture();
    // A 1 x 1 picture of the given colour at half opacity. Drawn stretched over a picture
    // with CompositionMode_SourceAtop it blends every pixel half way towards the colour
    // and leaves the picture's transparency as it was.
    static QImage TransPixel(const QColor& colour);
    // Blends all of picture half way towards colour, through TransPixel.
    static void WashOut(QImage& picture, const QColor& colour);
    // The small user-interface font captions are drawn in; its baseline fits at y = 13.
    static QFont SmallSystemFont();

    ~XBarItem() override;

    bool IsFlexible() const override { return Flexible; }
    void SetStyle(int style) override { mStyle = style; }
    int MinimumWidthForStyle(int style) const override { return 0; }
    bool ValueVisible() const override { return !isHidden(); }
    void SetValueVisible(bool visible) override { setVisible(visible); }
    void SetValueWidth(int w) override { resize(w, height()); }
    int ValueWidth() const override { return width(); }
    void SetValueLeft(int left) override { move(left, y()); }
    int ValueLeft() const override { return x(); }
    void SetValueTop(int top) override { move(x(), top); }
    int ValueTop() const override { return y(); }
    void SetValueHeight(int h) override { resize(width(), h); }
    int ValueHeight() const override { return height(); }
    void ShortCircuitRefresh(bool on) override { mNoRefresh = on; }
    int Style() const override { return mStyle; }

    XBarMaster* Mstr() const { return mMstr; }

    // Registers with the first toolbar container of the window, in the window's control
    // order, raises Open and repaints. Runs once, by itself when the window polishes its widgets;
    // a host may call it earlier.
    void OpenItem();
    bool IsOpen() const { return mOpened; }

    void Refresh();

    const QString& Caption() const { return mCaption; }
    void SetCaption(const QString& text);
    int CaptionWidth() const;
    QImage CaptionAsButton() const;
    QImage CaptionAsButtonClicked() const;

    bool Flexible = false;

signals:
    void Open();

protected:
    XBarItem(XBarMaster::ItemKind kind, QWidget* parent);

    // Draws the item's content onto g, whose surface is size big.
    virtual void Paint(QPainter& g, const QSize& size) {}
    // Runs after registering and before the host hears Open.
    virtual void Opening() {}

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    int mStyle = 0;

private:
    XBarMaster::ItemKind mKind;
    QPointer<XBarMaster> mMstr;
    bool mOpened = false;
    bool mNoRefresh = false;
    QString mCaption;
    std::array<QImage, 3> pCaptions;
};

} // namespace hw
