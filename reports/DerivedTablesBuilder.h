#pragma once
// Brings an older store up to date for the reports without stopping the sampling:
// the stamp index of a large store is made on a second connection in a worker
// thread, and the summary tables are filled in short steps on the event loop.

#include "reports/DerivedTables.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <mutex>
#include <thread>

struct sqlite3;

namespace hw {

class DerivedTablesBuilder : public QObject {
    Q_OBJECT
public:
    // stepMillis: the time one step may take before the next event is served.
    // Up to syncIndexRows stored rows, the stamp index is made at once (it takes
    // well under a second); above, in the worker thread.
    explicit DerivedTablesBuilder(DerivedTables& tables, int stepMillis = 40, qint64 syncIndexRows = 200000,
                                  QObject* parent = nullptr);
    ~DerivedTablesBuilder() override;

    // Prepares the tables and starts whatever remains to do. Returns whether work
    // was started; Finished is emitted either way.
    bool Start();
    bool IsRunning() const { return mTimer.isActive() || mIndexThread.joinable(); }
    double Progress() const { return mTables.Progress(); }

signals:
    void ProgressChanged(double fraction);
    void Finished(bool ready);

private:
    void StartSteps();
    void RunStep();
    void IndexDone();

    DerivedTables& mTables;
    QTimer mTimer;
    int mStepMillis;
    qint64 mSyncIndexRows;
    int mRowsPerStep = 5000;
    std::thread mIndexThread;
    // Guards the worker's connection: it is interrupted only while still open.
    std::mutex mIndexDbMutex;
    sqlite3* mIndexDb = nullptr;
    std::atomic<bool> mStopping{false};
};

} // namespace hw
