#include "monitor/MonitorWnd.h"

#include "reports/AppStats.h"
#include "reports/HourwiseReports.h"
#include "sampling/HourwiseMgr.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace hw {

namespace {

constexpr int kRangeToday = 8;
constexpr int kAllApplications = 0;

// Sorts by the report's own sort keys, kept beside the display texts.
class SortKeyItem final : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
        return data(c, Qt::UserRole).toString().localeAwareCompare(other.data(c, Qt::UserRole).toString()) < 0;
    }
};

class TreeListView final : public AppListView {
public:
    explicit TreeListView(QTreeWidget* tree) : mTree(tree) {}
    void Hide() override { mTree->setUpdatesEnabled(false); }
    void DeleteAllRows() override { mTree->clear(); }
    void AddRow(const QStringList& cells) override
    {
        if (cells.size() < 7)
            return;
        auto* item = new SortKeyItem(mTree, QStringList{cells[0], DisplaySeconds(cells[1]), DisplaySeconds(cells[2]),
                                                        DisplayShare(cells[3]), DisplayShare(cells[4]),
                                                        DisplayShare(cells[5]), DisplayShare(cells[6])});
        for (int c = 0; c < 7; ++c) {
            item->setData(c, Qt::UserRole, cells[c]);
            if (c > 0)
                item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    void Show() override { mTree->setUpdatesEnabled(true); }

private:
    QTreeWidget* mTree;
};

} // namespace

QString DisplaySeconds(const QString& sortKey)
{
    bool ok = false;
    const qint64 s = sortKey.toLongLong(&ok);
    if (!ok)
        return sortKey;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString DisplayShare(const QString& sortKey)
{
    bool ok = false;
    const double v = sortKey.toDouble(&ok);
    if (!ok)
        return sortKey;
    return QString::number(v * 100.0, 'f', 1) + QStringLiteral(" %");
}

MonitorWnd::MonitorWnd(HourwiseMgr& mgr, HourwiseReports* reports, QWidget* parent)
    : QMainWindow(parent), mMgr(mgr), mReports(reports)
{
    setWindowTitle(QStringLiteral("Hourwright Monitor"));
    setObjectName(QStringLiteral("MonitorWnd"));
    resize(640, 420);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* close = file->addAction(QStringLiteral("&Close"), this, &QWidget::close);
    close->setShortcut(QKeySequence::Close);
    QAction* quit = file->addAction(QStringLiteral("&Quit"), this, &MonitorWnd::QuitRequested);
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    QAction* update = view->addAction(QStringLiteral("Update Now"), this, &MonitorWnd::RefreshData);
    update->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* title = new QLabel(QStringLiteral("<b>Today</b>"), central);
    mList = new QTreeWidget(central);
    mList->setRootIsDecorated(false);
    mList->setAlternatingRowColors(true);
    mList->setSortingEnabled(true);
    mList->setHeaderLabels({QStringLiteral("Application"), QStringLiteral("Active"), QStringLiteral("At work"),
                            QStringLiteral("Mouse"), QStringLiteral("Keyboard"), QStringLiteral("Other"),
                            QStringLiteral("CPU")});
    mList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    mList->header()->setStretchLastSection(false);
    mStatus = new QLabel(central);
    mStatus->setWordWrap(true);
    mStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(title);
    layout->addWidget(mList, 1);
    layout->addWidget(mStatus);
    setCentralWidget(central);

    auto* timer = new QTimer(this);
    timer->setInterval(60000);
    connect(timer, &QTimer::timeout, this, &MonitorWnd::RefreshData);
    timer->start();
    RefreshData();
}

void MonitorWnd::RefreshData()
{
    if (mReports && mMgr.IsStoreOpen()) {
        TreeListView view(mList);
        mReports->LoadDataApplication(&view, kRangeToday, kAllApplications, QString());
        mList->sortByColumn(1, Qt::DescendingOrder);
    }
    QString text = mMgr.IsStoreOpen() ? QStringLiteral("Recording into %1").arg(mMgr.DataFilePath())
                                      : QStringLiteral("The activity store is not open; nothing is being recorded.");
    if (mMgr.TimeSegment.isValid())
        text += QStringLiteral(" \u2014 current segment since %1.").arg(mMgr.TimeSegment.toString(QStringLiteral("HH:mm")));
    mStatus->setText(text);
}

bool MonitorWnd::HandleMenuCommand(const QString& itemName)
{
    if (itemName == QLatin1String("FileClose"))
        close();
    else if (itemName == QLatin1String("WindowMinimize"))
        showMinimized();
    else if (itemName == QLatin1String("WindowZoom"))
        isMaximized() ? showNormal() : showMaximized();
    else if (itemName == QLatin1String("ViewUpdateNow"))
        RefreshData();
    else
        return false;
    return true;
}

void MonitorWnd::PressViewButton(int) {}

} // namespace hw
