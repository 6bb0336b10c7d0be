#pragma once
// The activity database file: its name, its tables and the texts shown when it
// cannot be used.

#include "platform/FileLock.h"
#include "platform/Sqlite.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

namespace hw {

inline constexpr char kDataFileName[] = "Hourwright Data";
inline constexpr int kDefaultCategory = 6; // "General"

namespace schema {
QString CreateProcesses();
QString CreateAppTypes();
QString CreateLaunchStats();
QString CreateVersInfo();

// The four tables of a store, with the statement that makes each and the columns
// that the program reads and writes in it.
struct TableShape {
    QString name;
    QString (*create)();
    QStringList columns;
};
const QList<TableShape>& Tables();
} // namespace schema

namespace messages {
extern const char kCreateFailed[];
extern const char kOpenFailed[];
extern const char kWriteFailed[];
QString NotADatabase(const QString& path);
} // namespace messages

// File type record of the store. Linux has no type or creator codes; the record is
// kept so that the data file keeps one description in one place.
struct DocFileType {
    QString Name;
    QString MacType;
    QString MacCreator;
    QString Extensions;
};

class DocFiles {
public:
    void _Initialize();
    const DocFileType& HourwiseData() const { return pHourwiseData; }

private:
    DocFileType pHourwiseData;
};

// The name of the write lock: the MD5 of a fixed text, so that every copy of the
// program agrees on it without sharing anything else.
QString WriteLockName();

// Whether an error of the engine says the file itself is damaged: a page that is
// not what it should be, or a header that is no database's.
bool IsDamage(const sql::Error& error);
// Whether it says another connection holds the store (SQLITE_BUSY, SQLITE_LOCKED).
bool IsBusy(const sql::Error& error);

// The one write path of the sampling engine. The store's write lock is tried once,
// when the program starts (Acquire); a copy refused then writes nothing for the rest
// of its life, also after the owner has quit, so that no second is ever stored twice.
class StoreWriter {
public:
    StoreWriter(sql::Database& db, QString lockPath) : mDb(db), mLock(std::move(lockPath)) {}
    // The only place the lock is taken. True when this copy owns the store.
    bool Acquire();
    bool HoldsLock() const { return mLock.IsHeld(); }
    // Refused because another process holds the lock (not because of an error).
    bool LockBusy() const { return mLock.Busy(); }
    QString LockError() const { return mLock.ErrorText(); }

    // Runs one changing statement. Outside a batch it is its own transaction. Returns
    // the engine's error; a statement dropped for want of the lock returns none.
    sql::Error Write(const QString& statement, const QVariantList& values = {});

    // Everything written between BeginBatch and EndBatch is one transaction: stored
    // whole when every statement succeeded, not at all otherwise. After the first
    // failure the rest of the batch is not run. Batches do not nest.
    void BeginBatch();
    sql::Error EndBatch();
    bool InBatch() const { return mInBatch; }

    // The error of the latest write or batch; none once a later one succeeded.
    const sql::Error& LastFailure() const { return mLastFailure; }

    // A store found damaged (by a read or a write) is written no more for the rest of
    // this run: a write into a broken file can spread the damage to pages that were
    // whole, and nothing of what is stored may be lost.
    void NoteDamage(const sql::Error& error);
    const sql::Error& Damage() const { return mDamage; }

private:
    void Note(const sql::Error& err);

    sql::Database& mDb;
    FileLock mLock;
    bool mInBatch = false;
    sql::Error mBatchError;
    sql::Error mLastFailure;
    sql::Error mDamage;
};

} // namespace hw
