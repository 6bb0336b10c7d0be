#pragma once
// Brings an older store up to date for the reports without stopping the sampling or
// the event loop: the tables and their triggers are made at once (a moment), then a
// worker thread on a connection of its own makes the stamp index of a large store
// and adds the older rows to the summary tables in short write transactions, each
// sized from the measured time per row. The event loop only hears of the progress.

#include "reports/DerivedTables.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

struct sqlite3;

namespace hw {

class DerivedTablesBuilder : public QObject {
    Q_OBJECT
public:
    // stepMillis: the time one write transaction of the build may hold the store
    // (a segment write of the sampling waits at most that long). Up to syncIndexRows
    // stored rows, the stamp index is made at once (it takes well under a second);
    // above, in the worker thread.
    explicit DerivedTablesBuilder(DerivedTables& tables, int stepMillis = 40, qint64 syncIndexRows = 200000,
                                  QObject* parent = nullptr);
    ~DerivedTablesBuilder() override;

    // Prepares the tables and starts whatever remains to do. Returns whether work
    // was started; Finished is emitted either way.
    bool Start();
    // Asked before the worker writes a byte: whether this process owns the store's
    // writes (and has not found it damaged). Unset: it does.
    void SetWriteCheck(std::function<bool()> mayWrite) { mMayWrite = std::move(mayWrite); }
    bool IsRunning() const { return mWorker.joinable(); }
    // The share of the whole build done, 0 to 1: the index (when it is made) counts
    // for a fixed part, estimated from the rows it has gone through.
    double Progress() const { return mProgress; }
    // Whether the stamp index is there (made before or by this build).
    bool IndexReady() const { return mIndexReady; }

signals:
    void ProgressChanged(double fraction);
    // The stamp index is complete: short ranges read fast and exactly from now on.
    void IndexFinished();
    void Finished(bool ready);

private:
    void Work(QString path, bool makeIndex, qint64 rows);
    bool MakeIndex(sql::Database& db, qint64 rows);
    void Report(double fraction);
    void Done(bool indexMade);
    // While the build runs, the main connection waits for the store with a handler of
    // ours: it tries every millisecond and tells the worker, which then leaves the
    // store alone for a moment, so a segment write is never starved by back-to-back
    // steps. ms < 0 puts the connection's own timeout back.
    void SetMainBusyTimeout(int ms);
    static int OnMainBusy(void* self, int tries);

    DerivedTables& mTables;
    std::function<bool()> mMayWrite;
    int mStepMillis;
    qint64 mSyncIndexRows;
    std::thread mWorker;
    // Guards the worker's connection: it is interrupted only while still open.
    std::mutex mWorkerDbMutex;
    sqlite3* mWorkerDb = nullptr;
    std::atomic<bool> mStopping{false};
    double mProgress = 0;
    double mIndexShare = 0; // the part of Progress the index stands for
    bool mIndexReady = false;
    int mSavedBusyTimeout = -1; // the main connection's own, while the build runs
    int mMainTimeoutMs = 0;
    QElapsedTimer mMainWait;
    std::atomic<bool> mMainWaiting{false};
};

} // namespace hw
