#pragma once
// Builds the summary tables of an older store in short steps on the event loop,
// so the heartbeat keeps sampling every second while the rows are added.

#include "reports/DerivedTables.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace hw {

class DerivedTablesBuilder : public QObject {
    Q_OBJECT
public:
    // stepMillis: the time one step may take before the next event is served.
    explicit DerivedTablesBuilder(DerivedTables& tables, int stepMillis = 40, QObject* parent = nullptr);

    // Prepares the tables and, when rows remain, starts stepping. Returns whether
    // work was started; Finished is emitted either way.
    bool Start();
    bool IsRunning() const { return mTimer.isActive(); }
    double Progress() const { return mTables.Progress(); }

signals:
    void ProgressChanged(double fraction);
    void Finished(bool ready);

private:
    void RunStep();

    DerivedTables& mTables;
    QTimer mTimer;
    int mStepMillis;
    int mRowsPerStep = 5000;
};

} // namespace hw
