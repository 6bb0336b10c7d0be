#pragma once
// The toolbar container: keeps its items in left-to-right order, gives them one display
// style, lays them out in one row and paints the band behind them. Items register
// themselves when they open; the container never creates or owns one.

#include "toolbar/ContextualMenuHandler.h"
#include "toolbar/XBarInterface.h"

#include <QList>
#include <QWidget>

namespace hw {

class XBarMaster : public QWidget, public ContextualMenuHandler {
    Q_OBJECT
public:
    // Items of the two base kinds remember their last painted width separately.
    enum class ItemKind { Canvas, Container };

    explicit XBarMaster(QWidget* parent = nullptr);
    ~XBarMaster() override;

    const QList<XBarInterface*>& Items() const { return mItems; }
    int ItemCount() const { return mItems.size(); }
    int Style() const { return mStyle; }

    void Attach(XBarInterface* item);
    void Remove(XBarInterface* item);
    void Update();
    void SetStyle(int style);

    bool CMenuAction(QAction* item) override;
    bool CMenuFire(QMenu* base, int x, int y) override;

    // The width an item of this kind was last painted at, -1 before any paint. One value
    // per kind, so a paint of an item after one of another width starts a layout: that is
    // how the row follows the window's width, as the container does not lay out when it
    // is itself resized.
    int& LastPaintedWidth(ItemKind kind);

signals:
    void NewHeight(int height);
    // The host may add its own items; *answer (false unless set) is CMenuFire's answer and,
    // once a host listens, decides whether the menu is shown.
    void ConstructContextualMenu(QMenu* base, int x, int y, bool* answer);
    // A chosen item that is not a style; *answer tells whether the host handled it.
    void ContextualMenuAction(QAction* item, bool* answer);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QList<XBarInterface*> mItems;
    int mStyle = 0;
    int mLastCanvasWidth = -1;
    int mLastContainerWidth = -1;
};

} // namespace hw
