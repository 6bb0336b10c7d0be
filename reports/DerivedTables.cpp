#include "reports/DerivedTables.h"

#include "reports/RangeCondition.h"
#include "sampling/DebugLog.h"

namespace hw {

namespace {

// A store made with an older layout has its tables made anew at the next start.
// Layout 3 differs from 2 only in its insert trigger (rows without a key are left
// out), so a layout-2 store gets the new trigger and keeps its sums.
constexpr qint64 kLayoutVersion = 3;
constexpr qint64 kTriggerOnlyLayout = 2;

struct KeyColumn {
    const char* name;
    const char* type;
    const char* expr; // over a processes row; "R." stands for the row
};

struct Summary {
    const char* table;
    std::vector<KeyColumn> keys;
};

const std::vector<Summary>& Summaries()
{
    static const std::vector<Summary> s = {
        {"hw_app_day",
         {{"day", "TEXT", "substr(R.stamp, 1, 10)"}, {"app", "TEXT", "R.app"},
          {"day_of_week", "INTEGER", "R.day_of_week"}, {"day_of_year", "INTEGER", "R.day_of_year"}}},
        {"hw_app_dow", {{"day_of_week", "INTEGER", "R.day_of_week"}, {"app", "TEXT", "R.app"}}},
        {"hw_app_hour",
         {{"hour", "TEXT", "substr(R.stamp, 1, 13)"}, {"app", "TEXT", "R.app"},
          {"hour_of_month", "INTEGER", "R.hour_of_month"}}},
        {"hw_week_seg",
         {{"seg_of_week", "INTEGER", "R.seg_of_week"}, {"day_of_week", "INTEGER", "R.day_of_week"},
          {"seg_of_day", "INTEGER", "R.seg_of_day"}}},
        {"hw_app_week_seg",
         {{"app", "TEXT", "R.app"}, {"seg_of_week", "INTEGER", "R.seg_of_week"},
          {"day_of_week", "INTEGER", "R.day_of_week"}, {"seg_of_day", "INTEGER", "R.seg_of_day"}}},
    };
    return s;
}

// The sums every summary keeps, with what each adds up from a processes row.
const std::vector<std::pair<const char*, const char*>> kSums = {
    {"secsActive", "R.secsActive"}, {"secsUser", "R.secsUser"}, {"secsMous", "R.secsMous"},
    {"secsKeyb", "R.secsKeyb"},     {"secsOthr", "R.secsOthr"}, {"cpuSum", "R.averageCPU"},
    {"rowCount", "1"}};

QString Expr(const char* e, const QString& row)
{
    QString s = QString::fromLatin1(e);
    s.replace(QStringLiteral("R."), row);
    return s;
}

// A row written by another program may lack a key (a NULL stamp): it belongs to
// no day, hour or bucket, so a summary leaves it out, as the plain queries do.
QString KeysPresent(const Summary& t, const QString& row)
{
    QStringList present;
    for (const KeyColumn& k : t.keys)
        present << Expr(k.expr, row) + QStringLiteral(" IS NOT NULL");
    return present.join(QStringLiteral(" AND "));
}

// Rows that at least one summary leaves out.
QString AnyKeyMissing()
{
    QStringList missing;
    for (const Summary& t : Summaries())
        missing << QStringLiteral("NOT ( %1 )").arg(KeysPresent(t, QString()));
    return missing.join(QStringLiteral(" OR "));
}

QString CreateTable(const Summary& t)
{
    QStringList cols, keys;
    for (const KeyColumn& k : t.keys) {
        cols << QStringLiteral("%1 %2 NOT NULL").arg(QLatin1String(k.name), QLatin1String(k.type));
        keys << QLatin1String(k.name);
    }
    for (const auto& [name, expr] : kSums)
        cols << QStringLiteral("%1 %2 NOT NULL DEFAULT 0")
                    .arg(QLatin1String(name), QLatin1String(qstrcmp(name, "cpuSum") == 0 ? "REAL" : "INTEGER"));
    return QStringLiteral("CREATE TABLE %1 ( %2, PRIMARY KEY ( %3 ) ) WITHOUT ROWID")
        .arg(QLatin1String(t.table), cols.join(QStringLiteral(", ")), keys.join(QStringLiteral(", ")));
}

// The trigger's statements for one summary: a plain INSERT of a missing key and an
// UPDATE, which every SQLite 3 understands, so any program that writes the file
// keeps them. The insert carries no conflict clause and never meets a conflict: a
// writer's own clause ("INSERT OR REPLACE", "OR ABORT") overrides any in a trigger,
// and would otherwise wipe the summary row or refuse the writer's row.
QString TriggerBody(const Summary& t)
{
    QStringList keyNames, keyValues, match, sets;
    for (const KeyColumn& k : t.keys) {
        keyNames << QLatin1String(k.name);
        keyValues << Expr(k.expr, QStringLiteral("new."));
        match << QStringLiteral("%1 = %2").arg(QLatin1String(k.name), Expr(k.expr, QStringLiteral("new.")));
    }
    for (const auto& [name, expr] : kSums)
        sets << QStringLiteral("%1 = %1 + %2").arg(QLatin1String(name), Expr(expr, QStringLiteral("new.")));
    // A missing key matches no summary row, so the UPDATE leaves such a row out too.
    return QStringLiteral("INSERT INTO %1 ( %2 ) SELECT %3 WHERE %6 AND NOT EXISTS ( SELECT 1 FROM %1 WHERE %5 ); "
                          "UPDATE %1 SET %4 WHERE %5;")
        .arg(QLatin1String(t.table), keyNames.join(QStringLiteral(", ")), keyValues.join(QStringLiteral(", ")),
             sets.join(QStringLiteral(", ")), match.join(QStringLiteral(" AND ")), KeysPresent(t, QStringLiteral("new.")));
}

// Adds the rows with rowid in (?, ?] to one summary.
QString BatchInsert(const Summary& t)
{
    QStringList keyNames, keyExprs, sums, sumNames, updates;
    for (const KeyColumn& k : t.keys) {
        keyNames << QLatin1String(k.name);
        keyExprs << Expr(k.expr, QString());
    }
    for (const auto& [name, expr] : kSums) {
        sumNames << QLatin1String(name);
        const QString e = Expr(expr, QString());
        sums << (qstrcmp(name, "cpuSum") == 0 ? QStringLiteral("TOTAL(%1)").arg(e) : QStringLiteral("SUM(%1)").arg(e));
        updates << QStringLiteral("%1 = %1 + excluded.%1").arg(QLatin1String(name));
    }
    return QStringLiteral("INSERT INTO %1 ( %2, %3 ) SELECT %4, %5 FROM processes WHERE rowid > ? AND rowid <= ? "
                          "AND %7 GROUP BY %4 ON CONFLICT ( %2 ) DO UPDATE SET %6")
        .arg(QLatin1String(t.table), keyNames.join(QStringLiteral(", ")), sumNames.join(QStringLiteral(", ")),
             keyExprs.join(QStringLiteral(", ")), sums.join(QStringLiteral(", ")), updates.join(QStringLiteral(", ")),
             KeysPresent(t, QString()));
}

// Takes the rows matching rowCondition out of one summary: the same grouping as
// the build's, with the sums negated; a key whose rows are all gone leaves the
// table, so nothing of a forgotten application stays in it.
QStringList SubtractFrom(const Summary& t, const QString& rowCondition)
{
    QStringList keyNames, keyExprs, sums, sumNames, updates;
    for (const KeyColumn& k : t.keys) {
        keyNames << QLatin1String(k.name);
        keyExprs << Expr(k.expr, QString());
    }
    for (const auto& [name, expr] : kSums) {
        sumNames << QLatin1String(name);
        const QString e = Expr(expr, QString());
        sums << (qstrcmp(name, "cpuSum") == 0 ? QStringLiteral("-TOTAL(%1)").arg(e) : QStringLiteral("-SUM(%1)").arg(e));
        updates << QStringLiteral("%1 = %1 + excluded.%1").arg(QLatin1String(name));
    }
    return {QStringLiteral("INSERT INTO %1 ( %2, %3 ) SELECT %4, %5 FROM processes WHERE ( %7 ) AND %8 "
                           "GROUP BY %4 ON CONFLICT ( %2 ) DO UPDATE SET %6")
                .arg(QLatin1String(t.table), keyNames.join(QStringLiteral(", ")), sumNames.join(QStringLiteral(", ")),
                     keyExprs.join(QStringLiteral(", ")), sums.join(QStringLiteral(", ")),
                     updates.join(QStringLiteral(", ")), rowCondition, KeysPresent(t, QString())),
            // Only the keys of these rows: a scan of a ten-year table at every step
            // of Keep History would cost more than the step itself.
            QStringLiteral("DELETE FROM %1 WHERE ( %2 ) IN ( SELECT %3 FROM processes WHERE ( %4 ) AND %5 ) "
                           "AND rowCount <= 0")
                .arg(QLatin1String(t.table), keyNames.join(QStringLiteral(", ")), keyExprs.join(QStringLiteral(", ")),
                     rowCondition, KeysPresent(t, QString()))};
}

const QString kSumsSelect = QStringLiteral(
    "SUM(secsActive), SUM(secsUser), SUM(secsMous), SUM(secsKeyb), ");

// A period as a condition on a summary's day or hour text: both begin with the
// date, so date-only bounds cut them exactly where the stamps are cut.
SqlFragment PeriodCondition(const QString& column, const PeriodBounds& p)
{
    return {QLatin1Char(' ') + column + QStringLiteral(" >= ? AND ") + column + QStringLiteral(" < ? "),
            {DayBoundText(p.first), DayBoundText(p.next)}};
}

bool IsWeekdayRange(int range)
{
    return (range >= kSundays && range <= kSaturdays) || range == kWeekdays || range == kWeekends;
}

} // namespace

const char kStampIndex[] = "CREATE INDEX IF NOT EXISTS hw_processes_stamp ON processes ( stamp )";

sql::Error EnsureReportIndexes(sql::Database& db) { return db.Exec(QString::fromLatin1(kStampIndex)); }

bool StampIndexMissing(sql::Database& db)
{
    sql::Statement st = db.Prepare(
        QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name='hw_processes_stamp'"));
    return st.Next() && st.Int(0) == 0;
}

RowidSpan StoredRowids(sql::Database& db)
{
    // Two statements: SQLite reads one end of the table for a lone MIN or MAX, but
    // scans the whole table for both in one.
    RowidSpan span;
    sql::Statement first = db.Prepare(QStringLiteral("SELECT IFNULL(MIN(rowid), 0) FROM processes"));
    sql::Statement last = db.Prepare(QStringLiteral("SELECT IFNULL(MAX(rowid), 0) FROM processes"));
    if (first.Next() && last.Next())
        span = {first.Int(0), last.Int(0)};
    return span;
}

qint64 FirstRowidFrom(sql::Database& db, const QString& stampBound, const RowidSpan& span)
{
    if (span.Count() == 0)
        return span.last + 1;
    sql::Statement probe = db.Prepare(
        QStringLiteral("SELECT rowid, stamp >= ? FROM processes WHERE rowid >= ? AND stamp IS NOT NULL "
                       "ORDER BY rowid LIMIT 1"));
    // The answer lies in [lo, hi]: hi = last + 1 means "no such row".
    qint64 lo = span.first, hi = span.last + 1;
    while (lo < hi) {
        const qint64 mid = lo + (hi - lo) / 2;
        probe.Reset();
        probe.Bind(1, stampBound).Bind(2, mid);
        if (!probe.Next()) {
            hi = mid;
            continue;
        }
        // Rowids between mid and the row found hold no row: either end works.
        if (probe.Int(1) != 0)
            hi = mid;
        else
            lo = probe.Int(0) + 1;
    }
    return lo;
}

bool StampsFollowRowids(sql::Database& db, const RowidSpan& span, int samples)
{
    if (span.Count() < 2)
        return true;
    sql::Statement probe = db.Prepare(
        QStringLiteral("SELECT stamp FROM processes WHERE rowid >= ? AND stamp IS NOT NULL ORDER BY rowid LIMIT 1"));
    QString previous;
    for (int i = 0; i <= samples; ++i) {
        probe.Reset();
        probe.Bind(1, span.first + (span.last - span.first) * i / samples);
        if (!probe.Next())
            break;
        const QString stamp = probe.Text(0);
        if (stamp < previous)
            return false;
        previous = stamp;
    }
    return true;
}

const QStringList& DerivedTables::TableNames()
{
    static const QStringList names = [] {
        QStringList n;
        for (const Summary& s : Summaries())
            n << QLatin1String(s.table);
        n << QStringLiteral("hw_report_state");
        return n;
    }();
    return names;
}

DerivedTables::DerivedTables(sql::Database& db, WriteFn write) : mDb(db), mWrite(std::move(write)) {}

std::optional<DerivedTables::State> DerivedTables::ReadState() const
{
    sql::Statement st =
        mDb.Prepare(QStringLiteral("SELECT version, watermark, cursor, valid FROM hw_report_state LIMIT 1"));
    if (!st.Next())
        return std::nullopt;
    return State{st.Int(0), st.Int(1), st.Int(2), st.Int(3)};
}

bool DerivedTables::RunAll(const QStringList& statements)
{
    if (mWrite(QStringLiteral("BEGIN IMMEDIATE"), {}))
        return false;
    for (const QString& s : statements) {
        if (sql::Error e = mWrite(s, {})) {
            DebugMsg(e.Text());
            mDb.Exec(QStringLiteral("ROLLBACK"));
            return false;
        }
    }
    return Commit();
}

bool DerivedTables::Commit()
{
    // A commit that fails (the file busy or full) must not leave the transaction
    // open: every later write of the sampling would end up inside it.
    if (sql::Error e = mWrite(QStringLiteral("COMMIT"), {})) {
        DebugMsg(e.Text());
        mDb.Exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return true;
}

QString DerivedTables::CreateInsertTrigger()
{
    QString body;
    for (const Summary& t : Summaries())
        body += TriggerBody(t) + QLatin1Char(' ');
    return QStringLiteral("CREATE TRIGGER hw_processes_insert AFTER INSERT ON processes BEGIN %1 END").arg(body);
}

bool DerivedTables::Create()
{
    QStringList s;
    for (const QString& t : TableNames())
        s << QStringLiteral("DROP TABLE IF EXISTS %1").arg(t);
    for (const char* trig : {"hw_processes_insert", "hw_processes_update", "hw_processes_delete"})
        s << QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(trig));
    s << QStringLiteral("CREATE TABLE hw_report_state ( version INTEGER NOT NULL, watermark INTEGER NOT NULL, "
                        "cursor INTEGER NOT NULL, valid INTEGER NOT NULL )");
    for (const Summary& t : Summaries())
        s << CreateTable(t);
    s << CreateInsertTrigger();
    for (const char* what : {"update", "delete"})
        s << QStringLiteral("CREATE TRIGGER hw_processes_%1 AFTER %2 ON processes BEGIN "
                            "UPDATE hw_report_state SET valid = 0; END")
                 .arg(QLatin1String(what), QString::fromLatin1(what).toUpper());
    // Read inside the same write transaction as the triggers' creation: no row can
    // fall between the rows the steps add and the rows the triggers add.
    s << QStringLiteral("INSERT INTO hw_report_state ( version, watermark, cursor, valid ) "
                        "SELECT %1, IFNULL(MAX(rowid), 0), 0, 1 FROM processes")
             .arg(kLayoutVersion);
    return RunAll(s);
}

bool DerivedTables::Prepare()
{
    const auto state = ReadState();
    if (state && state->version == kLayoutVersion && state->valid)
        return true;
    if (state && state->version == kTriggerOnlyLayout && state->valid
        && RunAll({QStringLiteral("DROP TRIGGER IF EXISTS hw_processes_insert"), CreateInsertTrigger(),
                   QStringLiteral("UPDATE hw_report_state SET version = %1").arg(kLayoutVersion)}))
        return true;
    return Create() && ReadState().has_value();
}

bool DerivedTables::Step(int maxRows)
{
    // The state is read inside the step's own write transaction: another connection
    // (the builder's worker, or one that removes rows) may have moved it since.
    if (mWrite(QStringLiteral("BEGIN IMMEDIATE"), {}))
        return false;
    const auto state = ReadState();
    if (!state || !state->valid || state->cursor >= state->watermark) {
        mDb.Exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    const qint64 hi = std::min(state->watermark, state->cursor + qMax(1, maxRows));
    qint64 skipped = 0;
    {
        sql::Statement st = mDb.Prepare(
            QStringLiteral("SELECT COUNT(*) FROM processes WHERE rowid > ? AND rowid <= ? AND ( %1 )").arg(AnyKeyMissing()));
        st.Bind(1, state->cursor).Bind(2, hi);
        if (st.Next())
            skipped = st.Int(0);
    }
    QStringList s;
    for (const Summary& t : Summaries())
        s << BatchInsert(t);
    s << QStringLiteral("UPDATE hw_report_state SET cursor = ? WHERE cursor = ?");
    for (int i = 0; i < s.size(); ++i) {
        const QVariantList v = i + 1 < s.size() ? QVariantList{state->cursor, hi} : QVariantList{hi, state->cursor};
        if (sql::Error e = mWrite(s[i], v)) {
            DebugMsg(e.Text());
            mDb.Exec(QStringLiteral("ROLLBACK"));
            return false;
        }
    }
    if (!Commit())
        return false;
    // A write path that refused (another process owns the store) makes no progress.
    const auto after = ReadState();
    if (after && after->cursor > state->cursor)
        mSkippedRows += skipped;
    const bool more = after && after->cursor > state->cursor && after->cursor < after->watermark;
    if (!more && after && after->cursor >= after->watermark && mSkippedRows > 0) {
        DebugMsg(QStringLiteral("%1 stored rows lack a time or another key and are left out of the reports' "
                                "summary tables.")
                     .arg(mSkippedRows));
        mSkippedRows = 0;
    }
    return more;
}

double DerivedTables::Progress() const
{
    const auto s = ReadState();
    if (!s)
        return 0.0;
    if (s->watermark <= 0 || s->cursor >= s->watermark)
        return 1.0;
    return double(s->cursor) / double(s->watermark);
}

qint64 DerivedTables::StoredRows() const
{
    sql::Statement st = mDb.Prepare(QStringLiteral("SELECT IFNULL(MAX(rowid), 0) FROM processes"));
    return st.Next() ? st.Int(0) : 0;
}

bool DerivedTables::CreateStampIndex() { return !mWrite(QString::fromLatin1(kStampIndex), {}) && !StampIndexMissing(mDb); }

qint64 DerivedTables::Remaining() const
{
    const auto s = ReadState();
    return s ? qMax<qint64>(0, s->watermark - s->cursor) : 0;
}

bool DerivedTables::Ready() const
{
    const auto s = ReadState();
    return s && s->version == kLayoutVersion && s->valid && s->cursor >= s->watermark;
}

std::optional<QString> DerivedTables::SummarisedRows(sql::Database& db)
{
    sql::Statement st =
        db.Prepare(QStringLiteral("SELECT version, watermark, cursor, valid FROM hw_report_state LIMIT 1"));
    if (!st.Next() || st.Int(3) == 0)
        return std::nullopt;
    if (st.Int(0) != kLayoutVersion && st.Int(0) != kTriggerOnlyLayout)
        return std::nullopt;
    return QStringLiteral("( rowid <= %1 OR rowid > %2 )").arg(st.Int(2)).arg(st.Int(1));
}

QStringList DerivedTables::SubtractStatements(const QString& rowCondition)
{
    QStringList s;
    for (const Summary& t : Summaries())
        s << SubtractFrom(t, rowCondition);
    return s;
}

QString DerivedTables::KeepValidStatement(qint64 valid)
{
    return QStringLiteral("UPDATE hw_report_state SET valid = %1").arg(valid);
}

std::optional<SqlFragment> DerivedTables::ApplicationQuery(int range, const QString& search, const QDateTime& now)
{
    const QString head = QStringLiteral("SELECT app, SUM(secsActive), SUM(secsUser), SUM(secsMous), SUM(secsKeyb),  "
                                        "SUM(secsOthr), TOTAL(cpuSum) / SUM(rowCount), 0 FROM ");
    if (range == kToday || range == kYesterday)
        return std::nullopt;
    if (const auto p = PeriodOf(range, now.date()))
        return head + QStringLiteral("hw_app_day WHERE ") + SearchFilter(search) + PeriodCondition(QStringLiteral("day"), *p)
            + QStringLiteral(" GROUP BY app");
    if (IsWeekdayRange(range))
        return head + QStringLiteral("hw_app_dow WHERE ") + SearchFilter(search)
            + FormatRangeCondition(range, QStringLiteral("day_of_week"), now) + QStringLiteral(" GROUP BY app");
    return std::nullopt;
}

std::optional<SqlFragment> DerivedTables::TimelineQuery(int range, int resolution, const QString& search,
                                                        const QDateTime& now)
{
    auto select = [&](const QString& bucket, const QString& table, const SqlFragment& where) {
        return QStringLiteral("SELECT ") + bucket + QStringLiteral(", ") + kSumsSelect
            + QStringLiteral(" TOTAL(cpuSum) / SUM(rowCount), SUM(rowCount) FROM ") + table + QStringLiteral(" WHERE ")
            + where + QStringLiteral(" GROUP BY ") + bucket + QStringLiteral(" ORDER BY ") + bucket;
    };
    // The per-bucket table has no application; a search picks the matching names
    // first and then reads only their buckets.
    auto weekBuckets = [&](const QString& bucket) {
        const SqlFragment condition = FormatRangeCondition(range, QStringLiteral("day_of_week"), now);
        if (search.isEmpty())
            return select(bucket, QStringLiteral("hw_week_seg"), condition);
        const SqlFragment names{QStringLiteral(" app IN ( SELECT DISTINCT app FROM hw_app_dow WHERE app LIKE ? ) AND "),
                                {QLatin1Char('%') + search + QLatin1Char('%')}};
        return select(bucket, QStringLiteral("hw_app_week_seg"), names + condition);
    };
    const auto period = PeriodOf(range, now.date());
    if (resolution == 0 && range >= kSundays && range <= kSaturdays)
        return weekBuckets(QStringLiteral("seg_of_day"));
    if (resolution == 2 && (range == kWeekdays || range == kWeekends))
        return weekBuckets(QStringLiteral("seg_of_week"));
    if (resolution == 1 && period && (range == kThisMonth || range == kLastMonth))
        return select(QStringLiteral("hour_of_month"), QStringLiteral("hw_app_hour"),
                      SearchFilter(search) + PeriodCondition(QStringLiteral("hour"), *period));
    if (resolution == 3 && period && (range == kThisYear || range == kLastYear))
        return select(QStringLiteral("day_of_year"), QStringLiteral("hw_app_day"),
                      SearchFilter(search) + PeriodCondition(QStringLiteral("day"), *period));
    return std::nullopt;
}

} // namespace hw
