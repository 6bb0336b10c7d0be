#pragma once
// The monitor window's toolbar row: three sticky view buttons, a dotted spacer, the
// range and category buttons, a flexible gap and the filter field, each with its
// caption, help tag and icon. The window wires the row to its views; the toolbar
// demo shows the same row.

#include "toolbar/XBarButton.h"
#include "toolbar/XBarMaster.h"
#include "toolbar/XBarSearchField.h"
#include "toolbar/XBarSpacer.h"

namespace hw {

struct MonitorToolbar {
    XBarMaster* ToolbarMstr = nullptr;
    XBarButton* XBApp = nullptr;
    XBarButton* XBTimeline = nullptr;
    XBarButton* XBPrefs = nullptr;
    XBarSpacer* XBarSpacer1 = nullptr;
    XBarButton* XBRange = nullptr;
    XBarButton* XBType = nullptr;
    XBarSpacer* XBarSpacer2 = nullptr;
    XBarSearchField* XBSearch = nullptr;

    // The items in left-to-right order.
    QList<XBarItem*> Items() const;
    // Opens every item in order, so each registers with the container and gets its
    // icon, rows and caption.
    void OpenAll() const;
    // The narrowest container in which every visible item of the style gets its
    // minimum width; below it the row would keep a stale layout and overlap.
    int MinimumWidth(int style) const;
};

// Creates the container on parent and the items on the container, at their design
// places. The range button gets its rows and the filter field its caption as they
// open; choosing rows and setting the style are the host's.
MonitorToolbar BuildMonitorToolbar(QWidget* parent);

} // namespace hw
