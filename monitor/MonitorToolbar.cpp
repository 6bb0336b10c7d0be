#include "monitor/MonitorToolbar.h"

#include "monitor/Artwork.h"
#include "monitor/RangeSelector.h"

namespace hw {

namespace {

XBarButton* ViewButton(XBarMaster* mstr, const QString& caption, int tile, int left)
{
    auto* button = new XBarButton(mstr);
    button->setGeometry(left, 12, 32, 32);
    button->SetCaption(caption);
    button->setToolTip(caption);
    button->Sticky = true;
    QObject::connect(button, &XBarItem::Open, button,
                     [button, tile] { button->SetIcon(Artwork::Tile(Artwork::iconmsw(), 32 * tile)); });
    return button;
}

} // namespace

QList<XBarItem*> MonitorToolbar::Items() const
{
    return {XBApp, XBTimeline, XBPrefs, XBarSpacer1, XBRange, XBType, XBarSpacer2, XBSearch};
}

void MonitorToolbar::OpenAll() const
{
    for (XBarItem* item : Items())
        item->OpenItem();
}

int MonitorToolbar::MinimumWidth(int style) const
{
    // The container's layout starts at 6 and needs the row strictly narrower than itself.
    int needed = 12;
    for (XBarItem* item : Items())
        if (item->ValueVisible())
            needed += item->MinimumWidthForStyle(style);
    return needed + 1;
}

MonitorToolbar BuildMonitorToolbar(QWidget* parent)
{
    MonitorToolbar t;
    t.ToolbarMstr = new XBarMaster(parent);
    t.ToolbarMstr->setObjectName(QStringLiteral("ToolbarMstr"));
    t.ToolbarMstr->setGeometry(0, 0, 474, 56);

    t.XBApp = ViewButton(t.ToolbarMstr, QStringLiteral("Applications"), 0, 13);
    t.XBApp->SetValue(true);
    t.XBTimeline = ViewButton(t.ToolbarMstr, QStringLiteral("Timeline"), 1, 50);
    t.XBPrefs = ViewButton(t.ToolbarMstr, QStringLiteral("Preferences"), 2, 87);

    t.XBarSpacer1 = new XBarSpacer(t.ToolbarMstr);
    t.XBarSpacer1->SeparatorBar = true;
    t.XBarSpacer1->setGeometry(126, 12, 32, 32);

    t.XBRange = new XBarButton(t.ToolbarMstr);
    t.XBRange->SetCaption(QStringLiteral("Range"));
    t.XBRange->setToolTip(QStringLiteral("Time period to display"));
    t.XBRange->SetHasMenu(true);
    t.XBRange->setGeometry(170, 12, 32, 32);
    XBarButton* range = t.XBRange;
    QObject::connect(range, &XBarItem::Open, range, [range] {
        range->SetIcon(Artwork::Tile(Artwork::iconcsw(), 0));
        RangeSelector::AddRows(range);
    });

    t.XBType = new XBarButton(t.ToolbarMstr);
    t.XBType->SetCaption(QStringLiteral("Category"));
    t.XBType->setToolTip(QStringLiteral("Application Category"));
    t.XBType->SetHasMenu(true);
    t.XBType->setGeometry(207, 12, 32, 32);
    XBarButton* type = t.XBType;
    QObject::connect(type, &XBarItem::Open, type, [type] { type->SetIcon(Artwork::CategoryIcon()); });

    t.XBarSpacer2 = new XBarSpacer(t.ToolbarMstr);
    t.XBarSpacer2->Flexible = true;
    t.XBarSpacer2->setGeometry(251, 12, 32, 32);

    t.XBSearch = new XBarSearchField(t.ToolbarMstr);
    t.XBSearch->setGeometry(306, 0, 168, 56);
    XBarSearchField* search = t.XBSearch;
    QObject::connect(search, &XBarItem::Open, search, [search] {
        search->SetCaption(QStringLiteral("Filter"));
        search->setMaximumWidth(220);
        search->Flexible = true;
    });
    return t;
}

} // namespace hw
