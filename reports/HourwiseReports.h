#pragma once
// The reporting side of the sampling module: the application report with its
// totals, the category store and its cache, and the timeline object. It reads the
// store and the live samples of one HourwiseMgr and takes "now" from a clock.

#include "platform/Clock.h"
#include "platform/Sqlite.h"
#include "reports/AppStats.h"
#include "reports/SqlFragment.h"
#include "reports/Timeline.h"

#include <QMap>
#include <QString>
#include <optional>

namespace hw {

class HourwiseMgr;
class DerivedTables;
class MachineSet;

class HourwiseReports {
public:
    HourwiseReports(HourwiseMgr& mgr, const Clock& clock);

    // The condition of a range over a column, as of the clock's now.
    SqlFragment FormatRangeCondition(int range, const QString& column) const;

    // Fills the list with one line per application of the range (stored rows plus
    // the live samples of the current segment), filtered by category (0: all but
    // "Ignored") and by search text, and replaces AppTotals. No list, no work.
    void LoadDataApplication(AppListView* list, int range, int typeFilter, const QString& search);
    // The lines the report lists, in name order, after the category filter; replaces
    // AppTotals with their totals. The window, the exports and the command line all
    // list through it.
    QList<AppStats> ListedLines(int range, int typeFilter, const QString& search);
    // The lines the report would list, before the category filter, keyed by name.
    QMap<QString, AppStats> ApplicationLines(int range, const QString& search);
    // The grouped query of the stored rows for a range and a search text.
    SqlFragment ApplicationQuery(int range, const QString& search) const;

    // The category of an application (6 "General" when unknown); reload first
    // rebuilds the cache from the table.
    int GetAppType(const QString& name, bool reload);
    // Stores a category for an existing application and rebuilds the cache.
    void SetAppType(const QString& name, int code);

    // Reloads the timeline series for a range and a search text.
    void LoadDataTimeline(int range, const QString& search);

    // When set and complete, both reports read the summary tables where they give
    // the same answer as the rows themselves.
    void SetDerivedTables(const DerivedTables* tables) { mDerived = tables; }
    bool UsesDerivedTables() const;
    // While the summary tables or the stamp index of a large store are still being
    // made, a range whose answer would scan the years is not read: the report lists
    // nothing, its timeline holds no series, and these say so until the build is
    // complete. Ranges of recent rows are read at once (see PlanFor). A store of up
    // to kQuickRows rows, or reports without summary tables, read as always.
    bool ApplicationPreparing() const { return mListPreparing; }
    bool TimelinePreparing() const { return mTimelinePreparing; }
    // Whether the report of a range would wait for the build now, without reading it.
    bool IsPreparing(int range, const QString& search = {}) const { return PlanFor(range, search, {}).preparing; }
    // The share of the build done, 0 to 1, as the store tells it (any process can
    // read it); 1 when there is nothing to build.
    double PreparedShare() const;
    static constexpr qint64 kQuickRows = 60000;
    // Without the stamp index, rows this far below the first row of a period (and
    // above its last) are read too: a clock set back writes rows out of order.
    static constexpr qint64 kDisorderRows = 10000;
    // Other limits, for stores small enough to build in a test.
    void SetReadLimits(qint64 quickRows, qint64 disorderRows)
    {
        mQuickRows = quickRows;
        mDisorderRows = disorderRows;
    }

    // When set and merging, both reports add up the machines it chooses (this one
    // with its live samples, and the other machines' snapshots) instead of reading
    // this store alone; a name this machine has no category for takes the other
    // machines' one.
    void SetMachines(MachineSet* machines) { mMachines = machines; }
    MachineSet* Machines() const { return mMachines; }
    // The timeline rows of a range and search from this store alone; nothing when
    // the read failed (LastReadError says why).
    std::optional<std::vector<TimelineRow>> TimelineRows(int range, const QString& search);
    // "Now" as the reports see it.
    QDateTime Now() const { return mClock.Now(); }

    // The store's error that cut the latest report or timeline short (damaged pages,
    // a busy store), none when it read through. A report that failed lists nothing
    // and its timeline holds no series: a failure never shows as a quiet period.
    const sql::Error& LastReadError() const { return mReadError; }
    // Forgets the answers kept for a question asked again over unchanged data: the
    // next report reads the store (for measurements of a first look).
    void ForgetKeptAnswers() { mStoredLines.reset(); }

    AppStats AppTotals;
    std::optional<QMap<QString, int>> TypeList;
    Timeline TimelineObj;

private:
    // How a range is read now: as always, not yet (preparing), or over the rowids
    // from..to only, where its rows lie when the stamp index is not there yet.
    struct ReadPlan {
        bool preparing = false;
        bool bounded = false;
        qint64 from = 0, to = 0;
        SqlFragment Rows() const;
    };
    // resolution: the timeline's, for the timeline; none for the application report.
    ReadPlan PlanFor(int range, const QString& search, std::optional<int> resolution) const;

    SqlFragment BoundedApplicationQuery(int range, const QString& search, const SqlFragment& rows) const;
    std::optional<std::vector<TimelineRow>> RunTimelineQuery(const SqlFragment& query);
    // This store's lines with its live samples.
    QMap<QString, AppStats> LocalApplicationLines(int range, const QString& search);
    QMap<QString, AppStats> MergedApplicationLines(int range, const QString& search);
    std::optional<std::vector<TimelineRow>> MergedTimelineRows(int range, const QString& search);
    // Keeps a read error for LastReadError and tells the sampling module, which stops
    // writing into a store found damaged.
    void NoteReadError(const sql::Error& error);

    HourwiseMgr& mMgr;
    const Clock& mClock;
    const DerivedTables* mDerived = nullptr;
    MachineSet* mMachines = nullptr;
    sql::Error mReadError;
    // The stored part of the latest application report, for the same question over
    // unchanged data.
    struct StoredLines {
        QString key;
        sql::Database::Version version;
        QMap<QString, AppStats> table;
    };
    std::optional<StoredLines> mStoredLines;
    // The data the category list was last read from in full.
    std::optional<sql::Database::Version> mTypeListVersion;
    qint64 mQuickRows = kQuickRows;
    qint64 mDisorderRows = kDisorderRows;
    bool mListPreparing = false;
    bool mTimelinePreparing = false;
};

} // namespace hw
