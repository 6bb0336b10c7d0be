#pragma once
// The activity database file: its name, its tables and the texts shown when it
// cannot be used.

#include "platform/FileLock.h"
#include "platform/Sqlite.h"

#include <QString>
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

// The one write path of the sampling engine: a statement runs only while this
// process holds the store's write lock, which it takes on the first write and keeps
// until it ends. A second running copy therefore writes nothing.
class StoreWriter {
public:
    StoreWriter(sql::Database& db, QString lockPath) : mDb(db), mLock(std::move(lockPath)) {}
    // Returns the engine's error (code 0 when it ran, or when the lock refused it).
    sql::Error Write(const QString& statement, const QVariantList& values = {});
    bool HoldsLock() const { return mLock.IsHeld(); }

private:
    sql::Database& mDb;
    FileLock mLock;
    bool mRefusalNoted = false;
};

} // namespace hw
