#pragma once
// The monitor window's toolbar row, as the product builds it, over a page area that
// follows the toolbar's height: for looking at the row alone and photographing it.

#include "monitor/MonitorToolbar.h"

#include <QLabel>
#include <QWidget>

namespace hw::demo {

class DemoWindow : public QWidget {
    Q_OBJECT
public:
    DemoWindow(int style, int windowWidth, QWidget* parent = nullptr);

    MonitorToolbar Bar;
    XBarMaster* ToolbarMstr;
    XBarButton* XBApp;
    XBarButton* XBTimeline;
    XBarButton* XBPrefs;
    XBarSpacer* XBarSpacer1;
    XBarButton* XBRange;
    XBarButton* XBType;
    XBarSpacer* XBarSpacer2;
    XBarSearchField* XBSearch;
    QLabel* Page;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowView(XBarButton* pressed, int page);
};

} // namespace hw::demo
