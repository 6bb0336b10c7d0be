#include "demo/DemoWindow.h"

namespace hw::demo {

namespace {

const char* const kPageNames[] = {"Applications", "Timeline", "Preferences"};

} // namespace

DemoWindow::DemoWindow(int style, int windowWidth, QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Hourwright Toolbar Demo"));
    resize(std::max(windowWidth, 474), 356);
    setMinimumSize(474, 356);

    Bar = BuildMonitorToolbar(this);
    ToolbarMstr = Bar.ToolbarMstr;
    XBApp = Bar.XBApp;
    XBTimeline = Bar.XBTimeline;
    XBPrefs = Bar.XBPrefs;
    XBarSpacer1 = Bar.XBarSpacer1;
    XBRange = Bar.XBRange;
    XBType = Bar.XBType;
    XBarSpacer2 = Bar.XBarSpacer2;
    XBSearch = Bar.XBSearch;

    Page = new QLabel(this);
    Page->setAlignment(Qt::AlignCenter);
    // Ahead of the filter field in the focus chain, so the window does not open typing
    // into the filter.
    Page->setFocusPolicy(Qt::StrongFocus);
    Page->setStyleSheet(QStringLiteral("QLabel { background: white; color: #555; }"));
    connect(ToolbarMstr, &XBarMaster::NewHeight, this,
            [this](int h) { Page->setGeometry(0, h, width(), height() - h); });

    const std::pair<XBarButton*, int> views[] = {{XBApp, 0}, {XBTimeline, 1}, {XBPrefs, 2}};
    for (auto [button, page] : views)
        connect(button, &XBarButton::Action, this, [this, button = button, page = page] { ShowView(button, page); });
    connect(XBRange, &XBarItem::Open, this, [this] { XBRange->SetListIndex(0); });
    connect(XBSearch, &XBarSearchField::Search, this, [this](const QString& text) {
        Page->setText(text.isEmpty() ? Page->text() : QStringLiteral("Filter: %1").arg(text));
    });

    ToolbarMstr->SetStyle(style);
    Bar.OpenAll();
    ShowView(XBApp, 0);
}

void DemoWindow::ShowView(XBarButton* pressed, int page)
{
    for (XBarButton* view : {XBApp, XBTimeline, XBPrefs})
        if (view != pressed)
            view->SetValue(false);
    XBRange->setEnabled(page != 2);
    XBType->setEnabled(page == 0);
    XBSearch->setEnabled(page != 2);
    Page->setText(QString::fromLatin1(kPageNames[page]));
}

void DemoWindow::resizeEvent(QResizeEvent*)
{
    // The toolbar is locked to the window's left, top and right edges.
    ToolbarMstr->resize(width(), ToolbarMstr->height());
    Page->setGeometry(0, ToolbarMstr->height(), width(), height() - ToolbarMstr->height());
    ToolbarMstr->Update();
}

} // namespace hw::demo
