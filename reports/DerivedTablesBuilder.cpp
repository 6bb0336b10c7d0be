#include "reports/DerivedTablesBuilder.h"

#include "sampling/DebugLog.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sqlite3.h>

namespace hw {

namespace {

// The part of the progress figure the stamp index stands for when it is made: on
// ten years of rows it takes a few seconds of the build's minutes.
constexpr double kIndexShare = 0.2;
// SQLite runs about nine of its instructions per row while it indexes the stamps;
// the progress handler is called every kOpsPerCall of them.
constexpr double kIndexOpsPerRow = 9.0;
constexpr int kOpsPerCall = 100000;
// While the worker makes the index it holds the store's write lock for seconds and
// its commit keeps readers out for a moment: the main connection then gives up
// after this long instead of holding the event loop. A segment write that meets
// the lock keeps its rows for the next segment; a report tries again later.
constexpr int kBusyWhileIndexingMs = 50;

// How long the worker leaves the store alone when the main connection waits for it.
constexpr int kYieldMs = 25;

struct IndexProgress {
    std::atomic<bool>* stopping;
    qint64 calls = 0;
    qint64 expected = 1;
    std::function<void(double)> report;
};

int OnIndexProgress(void* p)
{
    auto* ip = static_cast<IndexProgress*>(p);
    ++ip->calls;
    if (ip->calls % 8 == 0)
        ip->report(std::min(0.99, double(ip->calls) / double(ip->expected)));
    return ip->stopping->load() ? 1 : 0;
}

} // namespace

DerivedTablesBuilder::DerivedTablesBuilder(DerivedTables& tables, int stepMillis, qint64 syncIndexRows,
                                           QObject* parent)
    : QObject(parent), mTables(tables), mStepMillis(qMax(1, stepMillis)), mSyncIndexRows(syncIndexRows)
{
}

DerivedTablesBuilder::~DerivedTablesBuilder()
{
    {
        std::lock_guard<std::mutex> lock(mWorkerDbMutex);
        mStopping = true;
        if (mWorkerDb)
            sqlite3_interrupt(mWorkerDb);
    }
    if (mWorker.joinable())
        mWorker.join();
    SetMainBusyTimeout(-1);
}

void DerivedTablesBuilder::SetMainBusyTimeout(int ms)
{
    sql::Database& db = mTables.Db();
    if (!db.IsOpen())
        return;
    if (ms < 0) {
        // Back to what it was (which also puts SQLite's own handler back).
        if (mSavedBusyTimeout >= 0)
            db.Exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(mSavedBusyTimeout));
        mSavedBusyTimeout = -1;
        return;
    }
    if (mSavedBusyTimeout < 0) {
        sql::Statement st = db.Prepare(QStringLiteral("PRAGMA busy_timeout"));
        mSavedBusyTimeout = st.Next() ? int(st.Int(0)) : 0;
    }
    mMainTimeoutMs = ms;
    sqlite3_busy_handler(db.Handle(), &DerivedTablesBuilder::OnMainBusy, this);
}

int DerivedTablesBuilder::OnMainBusy(void* self, int tries)
{
    auto* b = static_cast<DerivedTablesBuilder*>(self);
    if (tries == 0)
        b->mMainWait.start();
    b->mMainWaiting = true;
    if (b->mMainWait.elapsed() >= b->mMainTimeoutMs)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

bool DerivedTablesBuilder::Start()
{
    sql::Database& db = mTables.Db();
    auto finishLater = [this] {
        QTimer::singleShot(0, this, [this] { emit Finished(mTables.Ready()); });
    };
    // Prepare also tells whether this process may write the store at all.
    if ((mMayWrite && !mMayWrite()) || !mTables.Prepare()) {
        mIndexReady = !StampIndexMissing(db);
        finishLater();
        return false;
    }
    bool makeIndex = StampIndexMissing(db);
    const qint64 rows = mTables.StoredRows();
    if (makeIndex && rows <= mSyncIndexRows) {
        mTables.CreateStampIndex();
        makeIndex = StampIndexMissing(db);
    }
    mIndexReady = !makeIndex;
    if (!makeIndex && mTables.Ready()) {
        mProgress = 1.0;
        finishLater();
        return false;
    }
    mIndexShare = makeIndex ? kIndexShare : 0.0;
    mProgress = (1.0 - mIndexShare) * mTables.Progress();
    {
        sql::Statement st = db.Prepare(QStringLiteral("PRAGMA busy_timeout"));
        const int own = st.Next() ? int(st.Int(0)) : 0;
        SetMainBusyTimeout(makeIndex ? kBusyWhileIndexingMs : own);
    }
    const QString path = QString::fromUtf8(sqlite3_db_filename(db.Handle(), "main"));
    mWorker = std::thread(&DerivedTablesBuilder::Work, this, path, makeIndex, rows);
    return true;
}

void DerivedTablesBuilder::Report(double fraction)
{
    // Posted from the worker; a figure that arrives late never moves the bar back.
    if (fraction <= mProgress)
        return;
    mProgress = fraction;
    emit ProgressChanged(fraction);
}

bool DerivedTablesBuilder::MakeIndex(sql::Database& db, qint64 rows)
{
    IndexProgress progress;
    progress.stopping = &mStopping;
    progress.expected = qMax<qint64>(1, qint64(std::ceil(double(rows) * kIndexOpsPerRow / kOpsPerCall)));
    progress.report = [this](double f) {
        const double overall = mIndexShare * f;
        QMetaObject::invokeMethod(this, [this, overall] { Report(overall); }, Qt::QueuedConnection);
    };
    // Without spilling, the new index stays in this connection's memory until the
    // commit: readers on the main connection are kept out only while it is written,
    // not for the whole build.
    db.Exec(QStringLiteral("PRAGMA cache_spill = OFF"));
    sqlite3_progress_handler(db.Handle(), kOpsPerCall, &OnIndexProgress, &progress);
    const sql::Error e = EnsureReportIndexes(db);
    sqlite3_progress_handler(db.Handle(), 0, nullptr, nullptr);
    db.Exec(QStringLiteral("PRAGMA cache_spill = ON"));
    if (e && !mStopping)
        DebugMsg(e.Text());
    return !e;
}

void DerivedTablesBuilder::Work(QString path, bool makeIndex, qint64 rows)
{
    sql::Database own;
    bool indexMade = false;
    if (!mStopping && !own.Open(path, false)) {
        bool stopping = false;
        {
            std::lock_guard<std::mutex> lock(mWorkerDbMutex);
            stopping = mStopping;
            mWorkerDb = own.Handle();
        }
        if (!stopping) {
            own.Exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
            if (makeIndex) {
                indexMade = MakeIndex(own, rows);
                if (indexMade && !mStopping)
                    QMetaObject::invokeMethod(this, [this] {
                        mMainTimeoutMs = std::max(mSavedBusyTimeout, 0);
                        mIndexReady = true;
                        Report(mIndexShare);
                        emit IndexFinished();
                    }, Qt::QueuedConnection);
            }
            // The older rows, in transactions of about mStepMillis each: the size of
            // the next one follows the time per row the last one took, so a slow or
            // busy machine gets smaller steps instead of longer waits.
            DerivedTables tables(own, [&own](const QString& s, const QVariantList& v) {
                sql::Error e;
                sql::Statement st = SqlFragment{s, v}.Prepare(own, &e);
                return e ? e : st.Run();
            });
            double rowsPerStep = 1000;
            while (!mStopping && (!makeIndex || indexMade)) {
                QElapsedTimer t;
                t.start();
                const bool more = tables.Step(int(rowsPerStep));
                const double ms = std::max(0.05, t.nsecsElapsed() / 1e6);
                // The main connection asked for the store meanwhile: let it in before
                // the next step takes it again.
                if (mMainWaiting.exchange(false))
                    std::this_thread::sleep_for(std::chrono::milliseconds(kYieldMs));
                rowsPerStep = std::clamp(std::min(rowsPerStep * 2, rowsPerStep * mStepMillis / ms), 100.0, 200000.0);
                const double overall = mIndexShare + (1.0 - mIndexShare) * tables.Progress();
                QMetaObject::invokeMethod(this, [this, overall] { Report(overall); }, Qt::QueuedConnection);
                if (!more)
                    break;
            }
        }
        {
            std::lock_guard<std::mutex> lock(mWorkerDbMutex);
            mWorkerDb = nullptr;
        }
        own.Close();
    }
    if (!mStopping)
        QMetaObject::invokeMethod(this, [this, indexMade] { Done(indexMade); }, Qt::QueuedConnection);
}

void DerivedTablesBuilder::Done(bool indexMade)
{
    Q_UNUSED(indexMade);
    if (mWorker.joinable())
        mWorker.join();
    SetMainBusyTimeout(-1);
    mIndexReady = !StampIndexMissing(mTables.Db());
    const bool ready = mTables.Ready();
    if (ready)
        Report(1.0);
    emit Finished(ready);
}

} // namespace hw
