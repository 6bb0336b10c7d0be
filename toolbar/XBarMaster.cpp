#include "toolbar/XBarMaster.h"

#include "toolbar/XBarItem.h"
#include "toolbar/XBarStyle.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHash>
#include <QMenu>
#include <QMetaMethod>
#include <QPainter>

namespace hw {

QString XBarStyle::MenuText(int style)
{
    switch (style) {
    case BigIconsWithLabels: return QStringLiteral("Big Icons with Labels");
    case BigIcons: return QStringLiteral("Big Icons");
    case SmallIconsWithLabels: return QStringLiteral("Small Icons with Labels");
    case SmallIcons: return QStringLiteral("Small Icons");
    case LabelsOnly: return QStringLiteral("Labels Only");
    default: return QString();
    }
}

XBarMaster::XBarMaster(QWidget* parent) : QWidget(parent) {}

XBarMaster::~XBarMaster()
{
    // Items sitting on the toolbar unregister as they go; they must go while the list is
    // still here, not later in QWidget's destructor.
    while (auto* item = findChild<XBarItem*>())
        delete item;
}

void XBarMaster::Attach(XBarInterface* item)
{
    if (!item || mItems.contains(item))
        return;
    mItems.append(item);
    item->SetValueTop(0);
    Update();
}

void XBarMaster::Remove(XBarInterface* item)
{
    mItems.removeOne(item);
}

void XBarMaster::Update()
{
    const int h = XBarStyle::Height(mStyle);
    const int w = width();

    int needed = 12;
    for (XBarInterface* item : std::as_const(mItems)) {
        if (!item)
            continue;
        if (item->Style() != mStyle)
            item->SetStyle(mStyle);
        if (item->ValueVisible())
            needed += item->MinimumWidthForStyle(mStyle);
    }
    // Items that do not fit keep the geometry of the last layout that worked.
    if (needed >= w)
        return;

    // The extra width goes to the flexible items in equal parts. An item that stops
    // short of its part (the filter field has a maximum width) leaves the rest to the
    // others, so a capped field still ends at the row's right end.
    QList<XBarInterface*> open;
    for (XBarInterface* item : std::as_const(mItems))
        if (item && item->ValueVisible() && item->IsFlexible())
            open << item;
    QHash<XBarInterface*, int> extra;
    int spare = w - needed;
    while (!open.isEmpty() && spare > 0) {
        const int part = static_cast<int>(static_cast<double>(spare) / open.size());
        QList<XBarInterface*> capped;
        for (XBarInterface* item : std::as_const(open)) {
            const int wanted = item->MinimumWidthForStyle(mStyle) + extra.value(item) + part;
            item->ShortCircuitRefresh(true);
            item->SetValueWidth(wanted);
            item->ShortCircuitRefresh(false);
            if (item->ValueWidth() < wanted)
                capped << item;
        }
        if (capped.isEmpty()) {
            for (XBarInterface* item : std::as_const(open))
                extra[item] += part;
            break;
        }
        for (XBarInterface* item : std::as_const(capped)) {
            const int got = std::max(0, item->ValueWidth() - item->MinimumWidthForStyle(mStyle) - extra.value(item));
            extra[item] += got;
            spare -= got;
            open.removeOne(item);
        }
    }

    int left = 6;
    for (XBarInterface* item : std::as_const(mItems)) {
        if (!item || !item->ValueVisible())
            continue;
        item->ShortCircuitRefresh(true);
        if (item->ValueHeight() != h)
            item->SetValueHeight(h);
        item->SetValueLeft(left);
        item->SetValueTop(0);
        item->SetValueWidth(item->MinimumWidthForStyle(mStyle) + (item->IsFlexible() ? extra.value(item) : 0));
        // Read back: the item may clamp the width to its own maximum.
        left += item->ValueWidth();
        item->ShortCircuitRefresh(false);
    }
}

void XBarMaster::SetStyle(int style)
{
    mStyle = style;
    const int h = XBarStyle::Height(style);
    resize(width(), h);
    for (XBarInterface* item : std::as_const(mItems)) {
        if (!item)
            continue;
        item->SetStyle(style);
        item->SetValueHeight(h);
        item->SetValueTop(0);
    }
    emit NewHeight(h);
    Update();
}

bool XBarMaster::CMenuFire(QMenu* base, int x, int y)
{
    // Menu order puts each labelled style above its icon-only twin.
    static constexpr int order[] = {XBarStyle::BigIconsWithLabels, XBarStyle::SmallIconsWithLabels,
                                    XBarStyle::BigIcons, XBarStyle::SmallIcons,
                                    XBarStyle::LabelsOnly};
    for (int style : order) {
        QAction* action = base->addAction(XBarStyle::MenuText(style));
        action->setData(static_cast<uint>(XBarStyle::TagBase + style));
        action->setCheckable(style == mStyle);
        action->setChecked(style == mStyle);
    }
    bool answer = false;
    emit ConstructContextualMenu(base, x, y, &answer);
    return answer;
}

bool XBarMaster::CMenuAction(QAction* item)
{
    if (!item)
        return false;
    bool isNumber = false;
    uint tag = item->data().toUInt(&isNumber);
    if (!isNumber)
        tag = 0;
    if (tag >= XBarStyle::TagBase && tag < XBarStyle::TagEnd) {
        SetStyle(static_cast<int>(tag - XBarStyle::TagBase));
        return true;
    }
    bool answer = false;
    emit ContextualMenuAction(item, &answer);
    return answer;
}

int& XBarMaster::LastPaintedWidth(ItemKind kind)
{
    return kind == ItemKind::Canvas ? mLastCanvasWidth : mLastContainerWidth;
}

void XBarMaster::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(QRect(0, height() - 56, width(), 56), XBarItem::BgPicture(), QRect(0, 0, 1, 56));
}

void XBarMaster::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    const bool answer = CMenuFire(&menu, event->pos().x(), event->pos().y());
    // A host that builds the menu decides by its answer; without one the style items are
    // shown, or the toolbar's own menu could never appear.
    const bool hostDecides = isSignalConnected(QMetaMethod::fromSignal(&XBarMaster::ConstructContextualMenu));
    if (!(answer || (!hostDecides && !menu.isEmpty())))
        return;
    if (QAction* chosen = menu.exec(event->globalPos()))
        CMenuAction(chosen);
}

} // namespace hw
