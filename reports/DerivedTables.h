#pragma once
// Summary tables beside processes that keep reports instant over years of rows.
//
// processes stays the record of truth and keeps its shape; these tables hold its
// sums per application and day, per application and weekday, per application and
// hour, and per five-minute bucket of the week, with the sum and count behind the
// processor average. Triggers inside the file keep them current in the same
// transaction as every new row, whichever program writes it. A store that lacks
// them gets them built from its rows in bounded steps, so sampling never waits:
// rows up to the "watermark" (the last rowid when the triggers were made) are
// added by the steps, every later row by the triggers. An update or delete of a
// row marks the tables invalid; the next start-up rebuilds them, and until then
// the reports read processes.

#include "platform/Sqlite.h"
#include "reports/SqlFragment.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

namespace hw {

// The index on processes(stamp), so a date range costs what it holds and not the
// whole history.
extern const char kStampIndex[];
sql::Error EnsureReportIndexes(sql::Database& db);
bool StampIndexMissing(sql::Database& db);

// The rows of processes as rowids: the lowest and highest, 0 and 0 for none. Both
// are read from the ends of the table, at no cost.
struct RowidSpan {
    qint64 first = 0, last = 0;
    qint64 Count() const { return last >= first && last > 0 ? last - first + 1 : 0; }
};
RowidSpan StoredRowids(sql::Database& db);
// Where the rows stamped at or after `stampBound` begin, found without the stamp
// index: rows are appended as time goes on, so stamps rise with rowids, and a
// binary search over rowids (a few dozen single-row reads) finds the first rowid
// whose stamp is not before the bound; span.last + 1 when there is none. Rows
// without a stamp (another program's) belong to no period and are passed over.
qint64 FirstRowidFrom(sql::Database& db, const QString& stampBound, const RowidSpan& span);
// Whether the stamps of `samples` rows spread evenly over the rowids never fall:
// a store merged or written out of order fails it, and FirstRowidFrom would
// mislead there.
bool StampsFollowRowids(sql::Database& db, const RowidSpan& span, int samples = 64);

class DerivedTables {
public:
    // Every change goes through write (the store's locked write path); reads run
    // on db directly.
    using WriteFn = std::function<sql::Error(const QString&, const QVariantList&)>;
    DerivedTables(sql::Database& db, WriteFn write);

    // Creates the tables with their triggers when they are missing, of another
    // layout or invalid. Returns false when that failed (also when another process
    // owns the store's writes); the reports then read processes.
    bool Prepare();
    // The stamp index through the write path; true when it exists afterwards.
    bool CreateStampIndex();
    // The highest rowid of processes: about the number of stored rows.
    qint64 StoredRows() const;
    // Adds up to maxRows of the rows that predate the triggers. Returns true while
    // rows remain and the last step made progress.
    bool Step(int maxRows);
    // Share of the rows that predate the triggers already added, 0 to 1.
    double Progress() const;
    // Rows still to add.
    qint64 Remaining() const;
    // Complete and valid: the reports may read the tables.
    bool Ready() const;

    // The queries over the tables that answer exactly as the plain ones over
    // processes; nothing where processes itself is the short way (today and
    // yesterday, the two weeks) or for an unknown range.
    static std::optional<SqlFragment> ApplicationQuery(int range, const QString& search, const QDateTime& now);
    static std::optional<SqlFragment> TimelineQuery(int range, int resolution, const QString& search,
                                                    const QDateTime& now);

    static const QStringList& TableNames();
    sql::Database& Db() const { return mDb; }

    // Forgetting rows: the condition (over processes) of the rows whose values the
    // tables already hold, those the steps added and those the triggers added; the
    // rows in between are added by a later step, or never once deleted. Nothing
    // when there are no tables or they are invalid: then only the rows go.
    static std::optional<QString> SummarisedRows(sql::Database& db);
    // The statements that take the rows matching rowCondition (over processes) out
    // of every table, dropping the sums that no row is left behind, so the tables
    // stay what a build from the remaining rows would make. Run them in the
    // transaction that deletes the rows, before the delete.
    static QStringList SubtractStatements(const QString& rowCondition);
    // The delete trigger marks the tables invalid; a forget that took its rows out
    // of them puts back the state it found, in the same transaction.
    static QString KeepValidStatement(qint64 valid);

private:
    struct State {
        qint64 version = 0, watermark = 0, cursor = 0, valid = 0;
    };
    std::optional<State> ReadState() const;
    bool Create();
    static QString CreateInsertTrigger();
    bool RunAll(const QStringList& statements);
    bool Commit();

    sql::Database& mDb;
    WriteFn mWrite;
    // Rows without a key met by this build's steps, told once when it completes.
    qint64 mSkippedRows = 0;
};

} // namespace hw
