#pragma once
// A stand-in for the monitor window's toolbar row: three sticky view buttons, a dotted
// spacer, two menu buttons, a flexible spacer and the filter field, over a page area
// that follows the toolbar's height.

#include "toolbar/XBarButton.h"
#include "toolbar/XBarMaster.h"
#include "toolbar/XBarSearchField.h"
#include "toolbar/XBarSpacer.h"

#include <QLabel>
#include <QWidget>

namespace hw::demo {

class DemoWindow : public QWidget {
    Q_OBJECT
public:
    DemoWindow(int style, int windowWidth, QWidget* parent = nullptr);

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
    XBarButton* MakeViewButton(const QString& caption, const QImage& icon, int page, int left);
    void ShowView(XBarButton* pressed, int page);
};

} // namespace hw::demo
