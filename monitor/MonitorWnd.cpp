#include "monitor/MonitorWnd.h"

#include "sampling/HourwiseMgr.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QTimer>
#include <QVBoxLayout>

namespace hw {

MonitorWnd::MonitorWnd(HourwiseMgr& mgr, QWidget* parent) : QMainWindow(parent), mMgr(mgr)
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

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* title = new QLabel(QStringLiteral("<h2>Hourwright</h2>"), central);
    mStatus = new QLabel(central);
    mStatus->setWordWrap(true);
    mStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(title);
    layout->addWidget(mStatus);
    layout->addStretch(1);
    setCentralWidget(central);

    auto* timer = new QTimer(this);
    timer->setInterval(60000);
    connect(timer, &QTimer::timeout, this, &MonitorWnd::RefreshData);
    timer->start();
    RefreshData();
}

void MonitorWnd::RefreshData()
{
    QString text = mMgr.IsStoreOpen()
        ? QStringLiteral("Recording activity in:\n%1").arg(mMgr.DataFilePath())
        : QStringLiteral("The activity store is not open; nothing is being recorded.");
    if (mMgr.TimeSegment.isValid())
        text += QStringLiteral("\n\nCurrent segment started at %1.")
                    .arg(mMgr.TimeSegment.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    mStatus->setText(text);
}

} // namespace hw
