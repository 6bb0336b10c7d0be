#include "reports/HourwiseReports.h"

#include "reports/DerivedTables.h"
#include "reports/MachineSet.h"
#include "reports/ReadOnlyStore.h"
#include "reports/RangeCondition.h"
#include "sampling/DebugLog.h"
#include "sampling/HourwiseMgr.h"

#include <future>

namespace hw {

HourwiseReports::HourwiseReports(HourwiseMgr& mgr, const Clock& clock)
    : TimelineObj(mgr, clock), mMgr(mgr), mClock(clock)
{
}

SqlFragment HourwiseReports::FormatRangeCondition(int range, const QString& column) const
{
    return hw::FormatRangeCondition(range, column, mClock.Now());
}

bool HourwiseReports::UsesDerivedTables() const { return mDerived && mDerived->Ready(); }

SqlFragment HourwiseReports::ApplicationQuery(int range, const QString& search) const
{
    if (UsesDerivedTables())
        if (auto q = DerivedTables::ApplicationQuery(range, search, mClock.Now()))
            return *q;
    // Grouped by name, the key of the report's lines: rows whose application id
    // lookup failed (id 0) stay with their own application.
    return QStringLiteral("SELECT app, SUM(secsActive), SUM(secsUser), SUM(secsMous), SUM(secsKeyb),  "
                          "SUM(secsOthr), AVG(averageCPU), app_id FROM processes WHERE ")
        + ReportWhere(range, search, mClock.Now()) + QStringLiteral(" GROUP BY app");
}

SqlFragment HourwiseReports::ReadPlan::Rows() const
{
    if (!bounded)
        return {};
    return {QStringLiteral(" rowid >= ? AND rowid <= ? AND "), {from, to}};
}

HourwiseReports::ReadPlan HourwiseReports::PlanFor(int range, const QString& search, std::optional<int> resolution) const
{
    if (!mDerived)
        return {};
    sql::Database& db = mMgr.Db;
    const bool tablesReady = mDerived->Ready();
    const bool indexed = !StampIndexMissing(db);
    if (tablesReady && indexed)
        return {};
    const RowidSpan span = StoredRowids(db);
    if (span.Count() <= mQuickRows)
        return {};
    const QDateTime now = mClock.Now();
    if (tablesReady) {
        const bool covered = resolution ? DerivedTables::TimelineQuery(range, *resolution, search, now).has_value()
                                        : DerivedTables::ApplicationQuery(range, search, now).has_value();
        if (covered)
            return {};
    }
    ReadPlan plan;
    const auto period = PeriodOf(range, now.date());
    if (!period) {
        // A weekday range takes in every year.
        plan.preparing = true;
        return plan;
    }
    // Rows follow time, so a period's rows lie between the first rowids of its two
    // bounds; with the index that span only sizes the read. A store whose rows do
    // not follow time waits for its index.
    if (!indexed && !StampsFollowRowids(db, span)) {
        plan.preparing = true;
        return plan;
    }
    const qint64 margin = indexed ? 0 : mDisorderRows;
    plan.from = std::max(span.first, FirstRowidFrom(db, StampBoundText(period->first), span) - margin);
    plan.to = std::min(span.last, FirstRowidFrom(db, StampBoundText(period->next), span) - 1 + margin);
    if (plan.to - plan.from + 1 > mQuickRows) {
        plan.preparing = true;
        return plan;
    }
    plan.bounded = !indexed;
    return plan;
}

double HourwiseReports::PreparedShare() const
{
    if (!mDerived || (mDerived->Ready() && !StampIndexMissing(mMgr.Db)))
        return 1.0;
    return mDerived->Progress();
}

SqlFragment HourwiseReports::BoundedApplicationQuery(int range, const QString& search, const SqlFragment& rows) const
{
    return QStringLiteral("SELECT app, SUM(secsActive), SUM(secsUser), SUM(secsMous), SUM(secsKeyb),  "
                          "SUM(secsOthr), AVG(averageCPU), app_id FROM processes WHERE ")
        + rows + ReportWhere(range, search, mClock.Now()) + QStringLiteral(" GROUP BY app");
}

QMap<QString, AppStats> HourwiseReports::ApplicationLines(int range, const QString& search)
{
    mReadError = {};
    if (mMachines && mMachines->Merging())
        return MergedApplicationLines(range, search);
    return LocalApplicationLines(range, search);
}

QMap<QString, AppStats> HourwiseReports::MergedApplicationLines(int range, const QString& search)
{
    // Every snapshot has a connection of its own: they are read side by side, this
    // store on this thread meanwhile (its live samples belong to this thread).
    const std::vector<SnapshotMachine*> machines = mMachines->Selected();
    std::vector<std::future<QMap<QString, AppStats>>> reads;
    const QString key = SnapshotMachine::ReadKey(range, mClock.Now().date(), search);
    for (SnapshotMachine* m : machines) {
        if (const auto kept = m->lines.constFind(key); kept != m->lines.constEnd()) {
            std::promise<QMap<QString, AppStats>> known;
            known.set_value(*kept);
            reads.push_back(known.get_future());
            continue;
        }
        reads.push_back(std::async(std::launch::async, [m, range, search, key] {
            auto lines = m->store->Reports().ApplicationLines(range, search);
            if (!m->store->Reports().LastReadError()) {
                if (m->lines.size() > 64)
                    m->lines.clear();
                m->lines.insert(key, lines);
            }
            return lines;
        }));
    }
    QMap<QString, AppStats> table;
    if (mMachines->IncludesThis())
        table = LocalApplicationLines(range, search);
    std::vector<QMap<QString, AppStats>> lines;
    for (auto& r : reads)
        lines.push_back(r.get());
    if (mReadError)
        return {};
    for (size_t i = 0; i < machines.size(); ++i) {
        HourwiseReports& other = machines[i]->store->Reports();
        // Another machine's bad copy costs that machine's lines, named in the
        // status, never this machine's report.
        if (other.LastReadError()) {
            mMachines->Drop(machines[i], other.LastReadError().message);
            continue;
        }
        AddLines(table, lines[i]);
    }
    return table;
}

QMap<QString, AppStats> HourwiseReports::LocalApplicationLines(int range, const QString& search)
{
    QMap<QString, AppStats> table;
    const ReadPlan plan = PlanFor(range, search, std::nullopt);
    mListPreparing = plan.preparing;
    if (plan.preparing)
        return table;
    sql::Error error;
    const SqlFragment query =
        plan.bounded ? BoundedApplicationQuery(range, search, plan.Rows()) : ApplicationQuery(range, search);
    // The open window asks again every minute, mostly with nothing stored since: the
    // same question over the same data has the same answer, and only the live samples
    // below are new.
    const QString key = mClock.Now().date().toString(Qt::ISODate) + QLatin1Char('|') + query.Rendered();
    const sql::Database::Version version = mMgr.Db.DataVersion();
    if (mStoredLines && mStoredLines->key == key && mStoredLines->version == version) {
        table = mStoredLines->table;
    } else {
        mStoredLines.reset();
        sql::Statement st = query.Prepare(mMgr.Db, &error);
        while (st.Next()) {
            AppStats s;
            s.Name = st.Text(0);
            s.ActiveSeconds = st.Int(1);
            s.ActiveUser = st.Int(2);
            s.ActiveMouse = st.Int(3);
            s.ActiveKeyboard = st.Int(4);
            s.ActiveOther = st.Int(5);
            s.ActiveCPU = st.Double(6);
            table.insert(s.Name, s);
        }
        if (!error)
            error = st.LastError();
        if (error) {
            // Part of the rows may have been read before the error: none of them is shown.
            NoteReadError(error);
            return {};
        }
        mStoredLines = StoredLines{key, version, table};
    }

    if (!LiveFlag(range, mClock.Now().date()))
        return table;
    const auto lock = mMgr.LockSamples(); // the heartbeat may be counting them
    for (const auto& sample : mMgr.Mgr) {
        // The live samples meet the search by the database's own rule, so a filtered
        // report never lists a name that does not match.
        if (!sample || !MatchesSearch(search, sample->Name))
            continue;
        auto it = table.find(sample->Name);
        if (it == table.end()) {
            AppStats s;
            s.Name = sample->Name;
            s.ActiveSeconds = sample->ActiveSeconds();
            s.ActiveUser = sample->ActiveUser();
            s.ActiveMouse = sample->ActiveMouse();
            s.ActiveKeyboard = sample->ActiveKeyboard();
            s.ActiveOther = sample->ActiveOther();
            s.ActiveCPU = sample->ActiveAvgCPU();
            table.insert(s.Name, s);
            continue;
        }
        AppStats& e = *it;
        e.ActiveSeconds += sample->ActiveSeconds();
        e.ActiveUser += sample->ActiveUser();
        e.ActiveMouse += sample->ActiveMouse();
        e.ActiveKeyboard += sample->ActiveKeyboard();
        e.ActiveOther += sample->ActiveOther();
        // A mean weighted by active seconds; with none on either side it stays.
        if (e.ActiveSeconds != 0) {
            const double s = sample->ActiveSeconds();
            e.ActiveCPU += (s / double(e.ActiveSeconds)) * (sample->ActiveAvgCPU() - e.ActiveCPU);
        }
    }
    return table;
}

QList<AppStats> HourwiseReports::ListedLines(int range, int typeFilter, const QString& search)
{
    AppTotals = AppStats();
    const QMap<QString, AppStats> table = ApplicationLines(range, search);
    QList<AppStats> listed;
    for (const AppStats& e : table) {
        const int type = GetAppType(e.Name, false);
        const bool passes = typeFilter == 0 ? type >= 0 : type == typeFilter;
        if (!passes)
            continue;
        listed << e;
        AppTotals.ActiveSeconds += e.ActiveSeconds;
        AppTotals.ActiveUser += e.ActiveUser;
        AppTotals.ActiveMouse += e.ActiveMouse;
        AppTotals.ActiveKeyboard += e.ActiveKeyboard;
        AppTotals.ActiveOther += e.ActiveOther;
        AppTotals.ActiveCPU += e.ActiveCPU;
    }
    if (mReadError) {
        // The categories could not be read: the filter would be a guess.
        AppTotals = AppStats();
        return {};
    }
    if (!listed.isEmpty())
        AppTotals.ActiveCPU /= listed.size();
    return listed;
}

void HourwiseReports::LoadDataApplication(AppListView* list, int range, int typeFilter, const QString& search)
{
    if (!list)
        return;
    const QList<AppStats> lines = ListedLines(range, typeFilter, search);
    list->Hide();
    list->DeleteAllRows();
    for (const AppStats& e : lines)
        list->AddRow(AppStatsCells(e));
    list->Show();
}

int HourwiseReports::GetAppType(const QString& name, bool reload)
{
    if (reload || !TypeList) {
        TypeList.emplace();
        mTypeListVersion.reset();
    }
    if (!reload && mMachines && mMachines->Merging() && !TypeList->contains(name))
        // Known only elsewhere: the other machine's category, without asking this
        // store again for every such name.
        if (const auto remote = mMachines->RemoteType(name))
            return *remote;
    if (!TypeList->contains(name)) {
        // A name the table did not have when it was last read is looked for again
        // only once something was written: a live application that has no row yet
        // would otherwise cost a read of the whole table at every refresh.
        const sql::Database::Version version = mMgr.Db.DataVersion();
        if (mTypeListVersion && *mTypeListVersion == version)
            return 6;
        sql::Error error;
        sql::Statement st = mMgr.Db.Prepare(QStringLiteral("SELECT type, app FROM apptypes WHERE 1 ORDER BY app"), &error);
        while (st.Next())
            TypeList->insert(st.Text(1), int(st.Int(0)));
        if (!error)
            error = st.LastError();
        if (error)
            NoteReadError(error);
        else
            mTypeListVersion = version;
    }
    return TypeList->value(name, 6);
}

void HourwiseReports::SetAppType(const QString& name, int code)
{
    // A damaged store is written no more, not even a category.
    if (mMgr.IsStoreDamaged())
        return;
    const SqlFragment update{QStringLiteral("UPDATE apptypes SET type=? WHERE app=?"), {code, name}};
    sql::Error error;
    sql::Statement st = update.Prepare(mMgr.Db, &error);
    if (!error)
        error = st.Run();
    // Autocommit: a statement that succeeded is committed, a failed one left nothing.
    if (error)
        DebugMsg(error.Text());
    GetAppType(name, true);
}

std::optional<std::vector<TimelineRow>> HourwiseReports::RunTimelineQuery(const SqlFragment& query)
{
    sql::Error error;
    sql::Statement st = query.Prepare(mMgr.Db, &error);
    if (error) {
        NoteReadError(error);
        return std::nullopt;
    }
    std::vector<TimelineRow> rows;
    while (st.Next()) {
        TimelineRow r;
        r.bucket = int(st.Int(0));
        r.active = st.Int(1);
        r.user = st.Int(2);
        r.mouse = st.Int(3);
        r.keyboard = st.Int(4);
        r.cpu = st.Double(5);
        r.count = st.Int(6);
        rows.push_back(r);
    }
    if (st.LastError()) {
        NoteReadError(st.LastError());
        return std::nullopt;
    }
    return rows;
}

void HourwiseReports::NoteReadError(const sql::Error& error)
{
    DebugMsg(error.Text());
    mReadError = error;
    mMgr.NoteStoreError(error);
}

std::optional<std::vector<TimelineRow>> HourwiseReports::TimelineRows(int range, const QString& search)
{
    mReadError = {};
    TimelineObj.SetEnvironment(range, search);
    const ReadPlan plan = PlanFor(TimelineObj.Range(), search, TimelineObj.Resolution());
    mTimelinePreparing = plan.preparing;
    // A range that waits for the build reads nothing yet (TimelinePreparing says why).
    if (plan.preparing)
        return std::nullopt;
    if (plan.bounded)
        return RunTimelineQuery(TimelineObj.SQLQuery(plan.Rows()));
    std::optional<SqlFragment> query;
    if (UsesDerivedTables())
        query = DerivedTables::TimelineQuery(TimelineObj.Range(), TimelineObj.Resolution(), search, mClock.Now());
    return RunTimelineQuery(query ? *query : TimelineObj.SQLQuery());
}

std::optional<std::vector<TimelineRow>> HourwiseReports::MergedTimelineRows(int range, const QString& search)
{
    const std::vector<SnapshotMachine*> machines = mMachines->Selected();
    std::vector<std::future<std::optional<std::vector<TimelineRow>>>> reads;
    const QString key = SnapshotMachine::ReadKey(range, mClock.Now().date(), search);
    for (SnapshotMachine* m : machines) {
        if (const auto kept = m->rows.constFind(key); kept != m->rows.constEnd()) {
            std::promise<std::optional<std::vector<TimelineRow>>> known;
            known.set_value(*kept);
            reads.push_back(known.get_future());
            continue;
        }
        reads.push_back(std::async(std::launch::async, [m, range, search, key] {
            auto rows = m->store->Reports().TimelineRows(range, search);
            if (rows) {
                if (m->rows.size() > 64)
                    m->rows.clear();
                m->rows.insert(key, *rows);
            }
            return rows;
        }));
    }
    std::vector<std::vector<TimelineRow>> parts;
    std::optional<std::vector<TimelineRow>> local;
    if (mMachines->IncludesThis())
        local = TimelineRows(range, search);
    std::vector<std::optional<std::vector<TimelineRow>>> rows;
    for (auto& r : reads)
        rows.push_back(r.get());
    if (mMachines->IncludesThis()) {
        if (!local)
            return std::nullopt;
        parts.push_back(std::move(*local));
    }
    for (size_t i = 0; i < machines.size(); ++i) {
        if (!rows[i]) {
            mMachines->Drop(machines[i], machines[i]->store->Reports().LastReadError().message);
            continue;
        }
        parts.push_back(std::move(*rows[i]));
    }
    return MergeTimelineRows(parts);
}

void HourwiseReports::LoadDataTimeline(int range, const QString& search)
{
    if (mMachines && mMachines->Merging()) {
        mReadError = {};
        TimelineObj.SetEnvironment(range, search);
        auto rows = MergedTimelineRows(range, search);
        // The live samples are this machine's: a view of another machine alone
        // leaves them out.
        TimelineObj.SetFoldsLiveSamples(mMachines->IncludesThis());
        TimelineObj.SetRecords(rows);
        TimelineObj.SetFoldsLiveSamples(true);
        return;
    }
    TimelineObj.SetRecords(TimelineRows(range, search));
}

} // namespace hw
