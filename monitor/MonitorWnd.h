#pragma once
// The monitor window. For now a plain shell that proves the program runs and shows
// where it records; the report views arrive with the reporting work.

#include <QMainWindow>

class QLabel;

namespace hw {

class HourwiseMgr;

class MonitorWnd : public QMainWindow {
    Q_OBJECT
public:
    explicit MonitorWnd(HourwiseMgr& mgr, QWidget* parent = nullptr);

signals:
    void QuitRequested();

private:
    void RefreshData();

    HourwiseMgr& mMgr;
    QLabel* mStatus = nullptr;
};

} // namespace hw
