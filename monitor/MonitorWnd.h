#pragma once
// The monitor window. For now a plain shell: today's applications from the real
// report, refreshed every minute; the toolbar and the other views come later.

#include <QMainWindow>

class QLabel;
class QTreeWidget;

namespace hw {

class HourwiseMgr;
class HourwiseReports;

class MonitorWnd : public QMainWindow {
    Q_OBJECT
public:
    MonitorWnd(HourwiseMgr& mgr, HourwiseReports* reports, QWidget* parent = nullptr);

    void RefreshData();
    // The window's own menu commands; true when handled.
    bool HandleMenuCommand(const QString& itemName);
    // 0 applications, 1 timeline, 2 categories.
    void PressViewButton(int view);
    QTreeWidget* AppList() const { return mList; }

signals:
    void QuitRequested();

private:
    HourwiseMgr& mMgr;
    HourwiseReports* mReports;
    QLabel* mStatus = nullptr;
    QTreeWidget* mList = nullptr;
};

// The report's cells are sort keys (zero-padded seconds, fractions with six
// decimals); these turn them into what a person reads.
QString DisplaySeconds(const QString& sortKey);
QString DisplayShare(const QString& sortKey);

} // namespace hw
