#include "demo/DemoWindow.h"

#include "demo/DemoIcons.h"

namespace hw::demo {

namespace {

const char* const kPageNames[] = {"Applications", "Timeline", "Preferences"};

} // namespace

DemoWindow::DemoWindow(int style, int windowWidth, QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Hourwright Toolbar Demo"));
    resize(std::max(windowWidth, 474), 356);
    setMinimumSize(474, 356);

    ToolbarMstr = new XBarMaster(this);
    ToolbarMstr->setGeometry(0, 0, 474, 56);
    Page = new QLabel(this);
    Page->setAlignment(Qt::AlignCenter);
    // Ahead of the filter field in the focus chain, so the window does not open typing
    // into the filter.
    Page->setFocusPolicy(Qt::StrongFocus);
    Page->setStyleSheet(QStringLiteral("QLabel { background: white; color: #555; }"));
    connect(ToolbarMstr, &XBarMaster::NewHeight, this,
            [this](int h) { Page->setGeometry(0, h, width(), height() - h); });

    // Design positions: where each item stays until a layout fits the window.
    XBApp = MakeViewButton(QStringLiteral("Applications"), ApplicationsIcon(), 0, 13);
    XBTimeline = MakeViewButton(QStringLiteral("Timeline"), TimelineIcon(), 1, 50);
    XBPrefs = MakeViewButton(QStringLiteral("Preferences"), PreferencesIcon(), 2, 87);
    XBApp->SetValue(true);

    XBarSpacer1 = new XBarSpacer(ToolbarMstr);
    XBarSpacer1->SeparatorBar = true;
    XBarSpacer1->setGeometry(126, 12, 32, 32);

    XBRange = new XBarButton(ToolbarMstr);
    XBRange->SetCaption(QStringLiteral("Range"));
    XBRange->setToolTip(QStringLiteral("Time period to display"));
    XBRange->SetHasMenu(true);
    XBRange->setGeometry(170, 12, 32, 32);
    connect(XBRange, &XBarItem::Open, this, [this] {
        XBRange->SetIcon(RangeIcon());
        const char* const rows[] = {"Today", "Yesterday", "This Week", "Last Week", "This Month"};
        for (int i = 0; i < 5; ++i) {
            if (i == 2)
                XBRange->AddSeparator();
            XBRange->AddRow(QString::fromLatin1(rows[i]), 8 + i);
        }
        XBRange->SetListIndex(1);
        XBRange->SetListIndex(0);
    });

    XBType = new XBarButton(ToolbarMstr);
    XBType->SetCaption(QStringLiteral("Category"));
    XBType->setToolTip(QStringLiteral("Application Category"));
    XBType->SetHasMenu(true);
    XBType->setGeometry(207, 12, 32, 32);
    connect(XBType, &XBarItem::Open, this, [this] {
        XBType->SetIcon(CategoryIcon());
        XBType->AddRow(QStringLiteral("All Applications"), 0);
        XBType->AddSeparator();
        XBType->AddRow(QStringLiteral("General"), 6);
        XBType->AddRow(QStringLiteral("Professional"), 2);
        XBType->AddRow(QStringLiteral("Office"), 1);
    });

    XBarSpacer2 = new XBarSpacer(ToolbarMstr);
    XBarSpacer2->Flexible = true;
    XBarSpacer2->setGeometry(251, 12, 32, 32);

    XBSearch = new XBarSearchField(ToolbarMstr);
    XBSearch->setGeometry(306, 0, 168, 56);
    connect(XBSearch, &XBarItem::Open, this, [this] {
        XBSearch->SetCaption(QStringLiteral("Filter"));
        XBSearch->setMaximumWidth(220);
        XBSearch->Flexible = true;
    });
    connect(XBSearch, &XBarSearchField::Search, this, [this](const QString& text) {
        Page->setText(text.isEmpty() ? Page->text() : QStringLiteral("Filter: %1").arg(text));
    });

    ToolbarMstr->SetStyle(style);
    ShowView(XBApp, 0);
}

XBarButton* DemoWindow::MakeViewButton(const QString& caption, const QImage& icon, int page, int left)
{
    auto* button = new XBarButton(ToolbarMstr);
    button->setGeometry(left, 12, 32, 32);
    button->SetCaption(caption);
    button->setToolTip(caption);
    button->Sticky = true;
    connect(button, &XBarItem::Open, button, [button, icon] { button->SetIcon(icon); });
    connect(button, &XBarButton::Action, this, [this, button, page] { ShowView(button, page); });
    return button;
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
}

} // namespace hw::demo
