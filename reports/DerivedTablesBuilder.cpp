#include "reports/DerivedTablesBuilder.h"

#include "sampling/DebugLog.h"

#include <algorithm>
#include <sqlite3.h>

namespace hw {

DerivedTablesBuilder::DerivedTablesBuilder(DerivedTables& tables, int stepMillis, qint64 syncIndexRows,
                                           QObject* parent)
    : QObject(parent), mTables(tables), mStepMillis(qMax(1, stepMillis)), mSyncIndexRows(syncIndexRows)
{
    mTimer.setInterval(0);
    connect(&mTimer, &QTimer::timeout, this, &DerivedTablesBuilder::RunStep);
}

DerivedTablesBuilder::~DerivedTablesBuilder()
{
    {
        std::lock_guard<std::mutex> lock(mIndexDbMutex);
        mStopping = true;
        if (mIndexDb)
            sqlite3_interrupt(mIndexDb);
    }
    if (mIndexThread.joinable())
        mIndexThread.join();
}

bool DerivedTablesBuilder::Start()
{
    auto finishLater = [this] { QTimer::singleShot(0, this, [this] { emit Finished(mTables.Ready()); }); };
    // Prepare also tells whether this process may write the store at all.
    if (!mTables.Prepare()) {
        finishLater();
        return false;
    }
    sql::Database& db = mTables.Db();
    if (StampIndexMissing(db)) {
        if (mTables.StoredRows() <= mSyncIndexRows) {
            mTables.CreateStampIndex();
        } else {
            // Years of rows take seconds to index: a second connection does it while
            // the heartbeat goes on. Its write lock is the file's, so a segment write
            // that meets it waits (the store's busy timeout) instead of failing.
            const QString path = QString::fromUtf8(sqlite3_db_filename(db.Handle(), "main"));
            mIndexThread = std::thread([this, path] {
                sql::Database own;
                if (!mStopping && !own.Open(path, false)) {
                    bool stopping = false;
                    {
                        std::lock_guard<std::mutex> lock(mIndexDbMutex);
                        stopping = mStopping;
                        mIndexDb = own.Handle();
                    }
                    if (!stopping) {
                        own.Exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
                        if (sql::Error e = EnsureReportIndexes(own))
                            DebugMsg(e.Text());
                    }
                    {
                        std::lock_guard<std::mutex> lock(mIndexDbMutex);
                        mIndexDb = nullptr;
                    }
                    own.Close();
                }
                if (!mStopping)
                    QMetaObject::invokeMethod(this, &DerivedTablesBuilder::IndexDone, Qt::QueuedConnection);
            });
            return true;
        }
    }
    if (mTables.Ready()) {
        finishLater();
        return false;
    }
    StartSteps();
    return true;
}

void DerivedTablesBuilder::IndexDone()
{
    if (mIndexThread.joinable())
        mIndexThread.join();
    if (mTables.Ready()) {
        emit ProgressChanged(1.0);
        emit Finished(true);
        return;
    }
    StartSteps();
}

void DerivedTablesBuilder::StartSteps() { mTimer.start(); }

void DerivedTablesBuilder::RunStep()
{
    QElapsedTimer t;
    t.start();
    const bool more = mTables.Step(mRowsPerStep);
    // Steer the batch towards the time budget: the rows a step takes vary with the
    // machine and the disk, the pause the user may notice does not.
    const qint64 ms = qMax<qint64>(1, t.elapsed());
    const qint64 wanted = std::min<qint64>(qint64(mRowsPerStep) * 2, qint64(mRowsPerStep) * mStepMillis / ms);
    mRowsPerStep = int(std::clamp<qint64>(wanted, 500, 200000));
    emit ProgressChanged(mTables.Progress());
    if (!more) {
        mTimer.stop();
        emit Finished(mTables.Ready());
    }
}

} // namespace hw
