#include "sampling/ActivityStore.h"

#include "sampling/DebugLog.h"

#include <QCryptographicHash>
#include <sqlite3.h>

namespace hw {

namespace schema {

QString CreateProcesses()
{
    return QStringLiteral(
        "CREATE TABLE 'processes' (  'app' VARCHAR NOT NULL,  'app_id' INTEGER NOT NULL DEFAULT 0,  "
        "'stamp' TIMESTAMP NOT NULL,  'seg_of_day' INTEGER NOT NULL DEFAULT 0,  "
        "'seg_of_week' INTEGER NOT NULL DEFAULT 1,  'hour_of_month' INTEGER NOT NULL DEFAULT 1,  "
        "'day_of_week' INTEGER NOT NULL DEFAULT 1,  'day_of_year' INTEGER NOT NULL DEFAULT 1,  "
        "'user_id' INTEGER NOT NULL DEFAULT 1,  'secsActive' INTEGER NOT NULL DEFAULT 0,  "
        "'secsKeyb' INTEGER NOT NULL DEFAULT 0,  'secsMous' INTEGER NOT NULL DEFAULT 0,  "
        "'secsOthr' INTEGER NOT NULL DEFAULT 0,  'secsUser' INTEGER NOT NULL DEFAULT 0,  "
        "'averageCPU' DOUBLE NOT NULL DEFAULT 0  ) ");
}

QString CreateAppTypes()
{
    return QStringLiteral("CREATE TABLE 'apptypes' (  'app_id' INTEGER PRIMARY KEY,  'app' VARCHAR NOT NULL,  "
                          "'group_id' INTEGER NOT NULL DEFAULT 0,  'type' INTEGER NOT NULL DEFAULT ")
        + QString::number(kDefaultCategory) + QStringLiteral(" ) ");
}

QString CreateLaunchStats()
{
    return QStringLiteral("CREATE TABLE 'launchStats' (  'stamp' TIMESTAMP NOT NULL,  "
                          "'action' INTEGER NOT NULL DEFAULT 0,  'msg' VARCHAR NOT NULL DEFAULT '' ) ");
}

QString CreateVersInfo() { return QStringLiteral("CREATE TABLE 'versInfo' (  'appVers' VARCHAR NOT NULL DEFAULT '' ) "); }

const QList<TableShape>& Tables()
{
    static const QList<TableShape> tables = {
        {QStringLiteral("processes"), &CreateProcesses,
         {"app", "app_id", "stamp", "seg_of_day", "seg_of_week", "hour_of_month", "day_of_week", "day_of_year",
          "user_id", "secsActive", "secsKeyb", "secsMous", "secsOthr", "secsUser", "averageCPU"}},
        {QStringLiteral("apptypes"), &CreateAppTypes, {"app_id", "app", "group_id", "type"}},
        {QStringLiteral("launchStats"), &CreateLaunchStats, {"stamp", "action", "msg"}},
        {QStringLiteral("versInfo"), &CreateVersInfo, {"appVers"}},
    };
    return tables;
}

} // namespace schema

namespace messages {
const char kCreateFailed[] =
    "Unable to create the 'Hourwright Data' file in your user Preferences Folder.  "
    "Please check permissions on this directory and try again.  \r\rThis application must now quit.";
const char kOpenFailed[] =
    "Unable to open the 'Hourwright Data' file in your user Preferences Folder; even though this file does exist.  "
    "Please check permissions on the directory and file, and run 'Repair Permissions' using the 'Disk Utility' "
    "application.  \r\rThis application must now quit.";
const char kWriteFailed[] =
    "Unable to write to the 'Hourwright Data' file in your user Preferences Folder.  "
    "Please check permissions on the directory and file, and run 'Repair Permissions' using the 'Disk Utility' "
    "application.  \r\rThis application must now quit.";

QString NotADatabase(const QString& path)
{
    return QStringLiteral("The file '%1' is not a Hourwright activity database, or it is damaged.  "
                          "Hourwright has left it untouched.  Move it elsewhere to keep it, and Hourwright "
                          "will start a new one.  \r\rThis application must now quit.")
        .arg(path);
}
} // namespace messages

void DocFiles::_Initialize()
{
    pHourwiseData = {QStringLiteral("HourwiseData"), QStringLiteral("Data"), QStringLiteral("HW*x"), QString()};
}

QString WriteLockName()
{
    return QString::fromLatin1(
        QCryptographicHash::hash("HourwrightKoMutex", QCryptographicHash::Md5).toHex());
}

bool StoreWriter::Acquire()
{
    if (mLock.TryLock())
        return true;
    DebugMsg(mLock.Busy() ? QStringLiteral("Another running copy owns the store; this copy writes nothing.")
                          : QStringLiteral("The store's write lock %1 cannot be taken (%2); this copy writes nothing.")
                                .arg(mLock.Path(), mLock.ErrorText()));
    return false;
}

bool IsDamage(const sql::Error& error)
{
    // Extended codes keep the primary code in their low byte.
    const int primary = error.code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool IsBusy(const sql::Error& error)
{
    const int primary = error.code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

void StoreWriter::NoteDamage(const sql::Error& error)
{
    if (!IsDamage(error) || mDamage)
        return;
    DebugMsg(QStringLiteral("The store is damaged (%1); this copy writes nothing more into it.").arg(error.Text()));
    mDamage = error;
}

void StoreWriter::Note(const sql::Error& err)
{
    if (err)
        DebugMsg(err.Text());
    mLastFailure = err;
    NoteDamage(err);
}

sql::Error StoreWriter::Write(const QString& statement, const QVariantList& values)
{
    // Never retried: the lock is free again once the owner quits, but this copy's
    // samples overlap what the owner stored.
    if (!mLock.IsHeld() || mDamage)
        return {};
    if (mInBatch && mBatchError)
        return mBatchError;
    sql::Error err;
    sql::Statement st = mDb.Prepare(statement, &err);
    if (!err)
        err = st.BindAll(values).Run();
    if (mInBatch) {
        if (err) {
            DebugMsg(err.Text());
            mBatchError = err;
        }
        return err;
    }
    // Alone, the statement is its own transaction (autocommit): when it succeeds it
    // is committed, when it fails nothing of it remains.
    Note(err);
    return err;
}

void StoreWriter::BeginBatch()
{
    Q_ASSERT(!mInBatch);
    mInBatch = true;
    mBatchError = {};
    if (!mLock.IsHeld() || mDamage)
        return;
    // IMMEDIATE: the store is reserved for writing (waiting out readers) before the
    // first lookup, so the lookups and the inserts see one state of the store.
    mBatchError = mDb.Exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (mBatchError)
        DebugMsg(mBatchError.Text());
}

sql::Error StoreWriter::EndBatch()
{
    if (!mInBatch)
        return {};
    mInBatch = false;
    if (!mLock.IsHeld() || (mDamage && !mDb.InTransaction()))
        return {};
    sql::Error err = mBatchError; // already told
    if (!err && (err = mDb.Exec(QStringLiteral("COMMIT"))))
        DebugMsg(err.Text());
    // A failed statement or commit leaves the transaction open, unless the engine
    // already rolled it back (a full disk does); either way none of it stays.
    if (err && mDb.InTransaction())
        mDb.Exec(QStringLiteral("ROLLBACK"));
    mLastFailure = err;
    mBatchError = {};
    NoteDamage(err);
    return err;
}

} // namespace hw
