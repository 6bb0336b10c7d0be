#pragma once
// The reports over an activity store opened for reading only: for the command line
// and any other reader beside a recording copy. It never creates the file, never
// takes the write lock and never writes a byte, not even the summary tables; it
// reads them when a recording copy has made them complete, and processes otherwise.
// There are no live samples: the reports cover what is stored.

#include "platform/Clock.h"
#include "reports/DerivedTables.h"
#include "reports/HourwiseReports.h"
#include "sampling/HourwiseMgr.h"

#include <QString>
#include <memory>

namespace hw {

class ReadOnlyStore {
public:
    // Opens the store file at path. Nothing, with a one-line reason, when the file
    // is missing, unreadable, not a database or not an activity store. Every read,
    // this one and the reports' later ones, waits up to busyTimeoutMs for a program
    // that holds the store for writing; busy tells whether the open failed because
    // such a program did not let go in that time.
    static std::unique_ptr<ReadOnlyStore> Open(const QString& path, const Clock& clock, QString* error,
                                               int busyTimeoutMs = 5000, bool* busy = nullptr);
    ~ReadOnlyStore();

    HourwiseReports& Reports() { return *mReports; }
    sql::Database& Db() { return mMgr->Db; }
    bool UsesSummaryTables() const { return mReports->UsesDerivedTables(); }

private:
    ReadOnlyStore() = default;
    std::unique_ptr<HourwiseMgr> mMgr;
    std::unique_ptr<DerivedTables> mDerived;
    std::unique_ptr<HourwiseReports> mReports;
};

} // namespace hw
