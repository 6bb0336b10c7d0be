#include "ReportReference.h"
#include "reports/DerivedTables.h"
#include "support/StoreReader.h"

#include <sqlite3.h>

#include <numeric>

namespace {

using namespace hw;
using test::StoredRow;

const int kAllRanges[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 0};
const QStringList kSearches = {"", "a", "MAIL", "it's", "%", "_x", " ", "nothing"};

class SummaryTables : public test::ReportFixture {
protected:
    // Saturday 20 June 2009: the weekend ranges fold the live samples in.
    SummaryTables() : ReportFixture(QDateTime(QDate(2009, 6, 20), QTime(14, 2, 30)))
    {
        derived = std::make_unique<DerivedTables>(
            mgr->Db, [this](const QString& s, const QVariantList& v) { return mgr->DbWriteMutex(s, v); });
        plain = std::make_unique<HourwiseReports>(*mgr, clock);
        reports->SetDerivedTables(derived.get());
    }
    void InsertAll(const std::vector<StoredRow>& rows, size_t from, size_t to)
    {
        sql::Transaction tx(mgr->Db);
        for (size_t i = from; i < to; ++i)
            Insert(rows[i]);
        ASSERT_FALSE(tx.Commit());
    }
    void ExpectSameAsPlain(const std::string& when)
    {
        ASSERT_TRUE(reports->UsesDerivedTables()) << when;
        for (int range : kAllRanges) {
            for (const QString& search : kSearches) {
                const std::string where = when + " range " + std::to_string(range) + " '" + search.toStdString() + "'";
                test::ExpectSameLines(reports->ApplicationLines(range, search), plain->ApplicationLines(range, search),
                                      where);
                reports->LoadDataTimeline(range, search);
                plain->LoadDataTimeline(range, search);
                const Timeline& a = reports->TimelineObj;
                const Timeline& b = plain->TimelineObj;
                EXPECT_EQ(a.UseAltArray, b.UseAltArray) << where;
                const QVector<double>* sa[] = {&a.x0, &a.x1, &a.x2, &a.x3, &a.x4, &a.x5, &a.x6, &a.x7};
                const QVector<double>* sb[] = {&b.x0, &b.x1, &b.x2, &b.x3, &b.x4, &b.x5, &b.x6, &b.x7};
                for (int s = 0; s < 8; ++s) {
                    ASSERT_EQ(sa[s]->size(), sb[s]->size()) << where << " x" << s;
                    for (int i = 0; i < sa[s]->size(); ++i)
                        ASSERT_NEAR((*sa[s])[i], (*sb[s])[i], 1e-12) << where << " x" << s << "[" << i << "]";
                }
            }
        }
        for (int filter : {0, 3, 6}) {
            test::RecordingList la, lb;
            reports->LoadDataApplication(&la, kLastYear, filter, QString());
            const AppStats ta = reports->AppTotals;
            plain->LoadDataApplication(&lb, kLastYear, filter, QString());
            EXPECT_EQ(la.rows.size(), lb.rows.size());
            for (int i = 0; i < la.rows.size() && i < lb.rows.size(); ++i)
                EXPECT_EQ(la.rows[i].mid(0, 6), lb.rows[i].mid(0, 6)) << when;
            EXPECT_EQ(ta.ActiveSeconds, plain->AppTotals.ActiveSeconds);
            EXPECT_EQ(ta.ActiveUser, plain->AppTotals.ActiveUser);
            EXPECT_NEAR(ta.ActiveCPU, plain->AppTotals.ActiveCPU, 1e-12);
        }
    }

    std::unique_ptr<DerivedTables> derived;
    std::unique_ptr<HourwiseReports> plain;
};

TEST_F(SummaryTables, AnswerExactlyAsThePlainQueries)
{
    const auto rows = test::RandomRows(11, QDate(2007, 6, 1), QDateTime(QDate(2009, 6, 20), QTime(14, 0)), 8000);
    const size_t third = rows.size() / 3;
    InsertAll(rows, 0, third);              // an older store's rows
    ASSERT_FALSE(reports->UsesDerivedTables());
    ASSERT_TRUE(derived->Prepare());
    EXPECT_FALSE(derived->Ready());
    EXPECT_DOUBLE_EQ(derived->Progress(), 0.0);
    // Built in small steps while new rows keep arriving between them.
    int steps = 0;
    size_t next = third;
    while (derived->Step(700)) {
        ++steps;
        EXPECT_FALSE(reports->UsesDerivedTables());
        const size_t to = std::min(rows.size() - third, next + 150);
        InsertAll(rows, next, to);
        next = to;
        EXPECT_GT(derived->Progress(), 0.0);
    }
    EXPECT_GE(steps, int(third / 700) - 1);
    EXPECT_TRUE(derived->Ready());
    EXPECT_DOUBLE_EQ(derived->Progress(), 1.0);
    InsertAll(rows, next, rows.size());     // and rows written after the build
    AddSample("Mail", 50, 40, 10, 30, 5, 0.50);
    AddSample("Newcomer", 30, 30, 0, 30, 0, 0.10);
    reports->SetAppType(QStringLiteral("Mail"), 3);
    reports->SetAppType(QStringLiteral("Safari"), -1);
    plain->GetAppType(QString(), true);
    ExpectSameAsPlain("after build");

    // A second start finds the tables complete and builds nothing.
    DerivedTables again(mgr->Db, [this](const QString& s, const QVariantList& v) { return mgr->DbWriteMutex(s, v); });
    ASSERT_TRUE(again.Prepare());
    EXPECT_TRUE(again.Ready());
    EXPECT_FALSE(again.Step(1000));
}

TEST_F(SummaryTables, TheLastDaysOfTheCalendarReadAsThePlainQueries)
{
    // The day after 9999-12-31 has a five-digit year, which sorts before it as text.
    const QDateTime last(QDate(9999, 12, 31), QTime(23, 55));
    for (int i = 0; i < 40; ++i)
        Insert({i % 2 ? QStringLiteral("Mail") : QStringLiteral("Editor"), last.addSecs(-3600 * 7 * i), 100, 80, 10, 20, 0, 0.1});
    ASSERT_TRUE(derived->Prepare());
    while (derived->Step(1000)) {
    }
    clock.Set(last);
    for (int range : {kThisWeek, kThisMonth, kThisYear}) {
        ASSERT_TRUE(reports->UsesDerivedTables());
        const auto lines = reports->ApplicationLines(range, QString());
        EXPECT_EQ(lines.size(), 2) << "range " << range;
        test::ExpectSameLines(lines, plain->ApplicationLines(range, QString()), "range " + std::to_string(range));
        reports->LoadDataTimeline(range, QString());
        plain->LoadDataTimeline(range, QString());
        const Timeline& t = reports->TimelineObj;
        EXPECT_EQ(t.x0, plain->TimelineObj.x0) << "range " << range;
        EXPECT_EQ(t.x4, plain->TimelineObj.x4) << "range " << range;
        EXPECT_GT(std::accumulate(t.x0.begin(), t.x0.end(), 0.0) + std::accumulate(t.x4.begin(), t.x4.end(), 0.0), 0.0)
            << "range " << range;
    }
}

TEST_F(SummaryTables, ChangedRowsSendTheReportsBackToProcessesUntilRebuilt)
{
    const auto rows = test::RandomRows(5, QDate(2008, 6, 1), QDateTime(QDate(2009, 6, 20), QTime(14, 0)), 1500);
    InsertAll(rows, 0, rows.size());
    ASSERT_TRUE(derived->Prepare());
    while (derived->Step(100000)) {
    }
    ASSERT_TRUE(derived->Ready());

    ASSERT_FALSE(mgr->Db.Exec(QStringLiteral("DELETE FROM processes WHERE app='Mail'")));
    EXPECT_FALSE(derived->Ready());
    EXPECT_FALSE(reports->UsesDerivedTables());
    EXPECT_FALSE(reports->ApplicationLines(kLastYear, QString()).contains("Mail"));

    ASSERT_TRUE(derived->Prepare());
    while (derived->Step(400)) {
    }
    ASSERT_TRUE(derived->Ready());
    ExpectSameAsPlain("after rebuild");
}

TEST_F(SummaryTables, AnEmptyStoreIsReadyAtOnceAndTriggersCountEveryRow)
{
    ASSERT_TRUE(derived->Prepare());
    EXPECT_TRUE(derived->Ready());
    EXPECT_FALSE(derived->Step(10));
    Insert({"Mail", QDateTime(QDate(2009, 6, 19), QTime(10, 5)), 300, 200, 100, 50, 10, 0.25});
    Insert({"Mail", QDateTime(QDate(2009, 6, 19), QTime(10, 10)), 100, 100, 0, 0, 0, 0.75});
    const auto lines = reports->ApplicationLines(kThisWeek, QString());
    ASSERT_TRUE(lines.contains("Mail"));
    EXPECT_EQ(lines["Mail"].ActiveSeconds, 400);
    EXPECT_DOUBLE_EQ(lines["Mail"].ActiveCPU, 0.5);
    test::StoreReader db(mgr->DataFilePath());
    EXPECT_EQ(db.Count("SELECT rowCount FROM hw_app_dow WHERE app='Mail' AND day_of_week=6"), 2);
    EXPECT_EQ(db.Count("SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name='hw_processes_stamp'"), 0);
    EXPECT_TRUE(derived->CreateStampIndex());
    EXPECT_EQ(db.Count("SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name='hw_processes_stamp'"), 1);
}

// A writer's own conflict clause governs the statements of the triggers it fires:
// neither "OR REPLACE" nor "OR ABORT" may wipe a summary or refuse the row.
TEST_F(SummaryTables, AWriterWithItsOwnConflictClauseKeepsItsRowsAndTheSums)
{
    ASSERT_TRUE(derived->Prepare());
    ASSERT_TRUE(derived->Ready());
    Insert({"Mail", QDateTime(QDate(2009, 6, 19), QTime(10, 5)), 300, 200, 100, 50, 10, 0.25});
    for (const char* policy : {"OR REPLACE", "OR ABORT", "OR FAIL", "OR ROLLBACK", "OR IGNORE"}) {
        const sql::Error e = mgr->Db.Exec(QStringLiteral(
            "INSERT %1 INTO processes ( app, app_id, stamp, seg_of_day, seg_of_week, hour_of_month, day_of_week, "
            "day_of_year, secsActive, secsKeyb, secsMous, secsOthr, secsUser, averageCPU ) VALUES ( 'Mail', 1, "
            "'2009-06-19 10:10:00', 122, 1562, 442, 6, 169, 100, 10, 20, 0, 50, 0.5 )").arg(QLatin1String(policy)));
        EXPECT_FALSE(e) << policy << ": " << e.Text().toStdString();
    }
    ASSERT_TRUE(reports->UsesDerivedTables());
    for (int range : {kThisWeek, kThisMonth, kFridays, kWeekdays}) {
        const auto lines = reports->ApplicationLines(range, QString());
        ASSERT_TRUE(lines.contains("Mail")) << range;
        EXPECT_EQ(lines["Mail"].ActiveSeconds, 300 + 5 * 100) << range;
        EXPECT_EQ(lines["Mail"].ActiveUser, 200 + 5 * 50) << range;
        EXPECT_DOUBLE_EQ(lines["Mail"].ActiveCPU, (0.25 + 5 * 0.5) / 6) << range;
    }
    ExpectSameAsPlain("writers with conflict clauses");
}

TEST_F(SummaryTables, TablesOfAnotherLayoutAreMadeAnewFromTheRows)
{
    const auto rows = test::RandomRows(13, QDate(2009, 1, 1), QDateTime(QDate(2009, 6, 20), QTime(14, 0)), 400);
    InsertAll(rows, 0, rows.size());
    ASSERT_TRUE(derived->Prepare());
    while (derived->Step(100000)) {
    }
    ASSERT_TRUE(derived->Ready());
    // Tables left by an older layout, with sums that no longer agree with the rows.
    ASSERT_FALSE(mgr->Db.Exec(QStringLiteral("UPDATE hw_report_state SET version = 1")));
    ASSERT_FALSE(mgr->Db.Exec(QStringLiteral("UPDATE hw_app_day SET secsActive = secsActive + 1")));
    EXPECT_FALSE(derived->Ready());
    EXPECT_FALSE(reports->UsesDerivedTables());

    ASSERT_TRUE(derived->Prepare());
    while (derived->Step(150)) {
    }
    ASSERT_TRUE(derived->Ready());
    ExpectSameAsPlain("after a new layout");
}

// Rows written by another program without a stamp belong to no day: the build
// leaves them out instead of stopping at them, and the trigger lets them in.
TEST_F(SummaryTables, RowsWithoutAStampAreLeftOutAndTheBuildCompletes)
{
    const auto rows = test::RandomRows(17, QDate(2009, 1, 1), QDateTime(QDate(2009, 6, 20), QTime(14, 0)), 600);
    const QString nullStamp = QStringLiteral(
        "INSERT INTO processes ( app, app_id, stamp, seg_of_day, seg_of_week, hour_of_month, day_of_week, "
        "day_of_year, secsActive, secsKeyb, secsMous, secsOthr, secsUser, averageCPU ) VALUES ( 'Mail', 1, NULL, "
        "122, 1562, 442, 6, 169, 100, 10, 20, 0, 50, 0.5 )");
    // Our schema refuses such rows; another program's table may not.
    ASSERT_FALSE(mgr->Db.Exec(QStringLiteral("ALTER TABLE processes RENAME TO processes_strict")));
    ASSERT_FALSE(mgr->Db.Exec(QStringLiteral("CREATE TABLE processes AS SELECT * FROM processes_strict WHERE 0")));
    ASSERT_FALSE(mgr->Db.Exec(QStringLiteral("DROP TABLE processes_strict")));
    InsertAll(rows, 0, rows.size() / 2);
    ASSERT_FALSE(mgr->Db.Exec(nullStamp));
    ASSERT_FALSE(mgr->Db.Exec(nullStamp));
    InsertAll(rows, rows.size() / 2, rows.size());

    ASSERT_TRUE(derived->Prepare());
    int steps = 0;
    while (derived->Step(50))
        ++steps;
    EXPECT_GT(steps, 5);
    ASSERT_TRUE(derived->Ready());
    EXPECT_FALSE(mgr->Db.Exec(nullStamp)) << "the trigger refuses no row";
    ExpectSameAsPlain("with rows without a stamp");
}

// A store whose tables were built by the layout before rows without a key were
// left out keeps its sums: only the trigger is replaced.
TEST_F(SummaryTables, TheLayoutBeforeKeylessRowsGetsOnlyItsTriggerReplaced)
{
    const auto rows = test::RandomRows(19, QDate(2009, 1, 1), QDateTime(QDate(2009, 6, 20), QTime(14, 0)), 300);
    InsertAll(rows, 0, rows.size());
    ASSERT_TRUE(derived->Prepare());
    while (derived->Step(100000)) {
    }
    ASSERT_TRUE(derived->Ready());
    test::StoreReader db(mgr->DataFilePath());
    const qint64 sum = db.Count("SELECT SUM(secsActive) FROM hw_app_day");
    const qint64 days = db.Count("SELECT COUNT(*) FROM hw_app_day");
    // A mark that a rebuild would wipe.
    ASSERT_FALSE(mgr->Db.Exec(QStringLiteral("UPDATE hw_app_day SET secsActive = secsActive + 1")));
    ASSERT_FALSE(mgr->Db.Exec(QStringLiteral("UPDATE hw_report_state SET version = 2, valid = 1")));
    ASSERT_TRUE(derived->Prepare());
    EXPECT_TRUE(derived->Ready());
    EXPECT_EQ(db.Count("SELECT SUM(secsActive) FROM hw_app_day"), sum + days) << "sums kept, not rebuilt";
    EXPECT_GT(db.Count("SELECT COUNT(*) FROM sqlite_master WHERE name='hw_processes_insert' AND sql LIKE "
                       "'%IS NOT NULL%'"),
              0);
}

TEST_F(SummaryTables, AStepWhoseCommitFailsLeavesNoTransactionOpen)
{
    const auto rows = test::RandomRows(9, QDate(2009, 1, 1), QDateTime(QDate(2009, 6, 20), QTime(14, 0)), 500);
    InsertAll(rows, 0, rows.size());
    ASSERT_TRUE(derived->Prepare());
    ASSERT_FALSE(mgr->Db.Exec(QStringLiteral("PRAGMA busy_timeout = 50")));
    {
        // A reader in the middle of a statement keeps the commit from taking the file.
        test::StoreReader reader(mgr->DataFilePath());
        sql::Statement open = reader.Db().Prepare(QStringLiteral("SELECT app FROM processes"));
        ASSERT_TRUE(open.Next());
        EXPECT_FALSE(derived->Step(100));
        EXPECT_NE(sqlite3_get_autocommit(mgr->Db.Handle()), 0);
        EXPECT_DOUBLE_EQ(derived->Progress(), 0.0);
    }
    // The sampling's next write is its own and stays.
    Insert({"Mail", QDateTime(QDate(2009, 6, 20), QTime(9, 0)), 10, 10});
    while (derived->Step(100)) {
    }
    EXPECT_TRUE(derived->Ready());
    test::StoreReader after(mgr->DataFilePath());
    EXPECT_EQ(after.Count("SELECT SUM(rowCount) FROM hw_app_day"), qint64(rows.size()) + 1);
}

TEST_F(SummaryTables, ACopyWithoutTheWriteLockBuildsNothing)
{
    Insert({"Mail", QDateTime(QDate(2009, 6, 19), QTime(10, 5)), 300, 200, 100, 50, 10, 0.25});
    // The first copy owns the store's writes from its launch row on.
    HourwiseEnv env;
    env.dataFolder = dir.path();
    env.clock = &clock;
    HourwiseMgr second(env);
    second.Init();
    DerivedTables theirs(second.Db, [&](const QString& s, const QVariantList& v) { return second.DbWriteMutex(s, v); });
    EXPECT_FALSE(theirs.Prepare());
    EXPECT_FALSE(theirs.Step(1000));
    EXPECT_FALSE(theirs.Ready());
    test::StoreReader db(mgr->DataFilePath());
    EXPECT_EQ(db.Count("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'hw_%'"), 0);
}

} // namespace

#include "reports/DerivedTablesBuilder.h"

#include <QEventLoop>

namespace {

using namespace hw;

class SummaryBuilder : public test::ReportFixture {
protected:
    void Fill(int count)
    {
        const auto rows = test::RandomRows(3, QDate(2008, 1, 1), QDateTime(QDate(2008, 3, 12), QTime(14, 0)), count);
        sql::Transaction tx(mgr->Db);
        for (const auto& r : rows)
            Insert(r);
        ASSERT_FALSE(tx.Commit());
    }
    DerivedTables::WriteFn Writer()
    {
        return [this](const QString& s, const QVariantList& v) { return mgr->DbWriteMutex(s, v); };
    }
    // Runs the event loop until the builder finishes; returns its answer.
    static bool RunToEnd(DerivedTablesBuilder& builder, bool started, bool expectStarted)
    {
        EXPECT_EQ(started, expectStarted);
        bool ready = false;
        QEventLoop loop;
        QObject::connect(&builder, &DerivedTablesBuilder::Finished, &loop, [&](bool r) {
            ready = r;
            loop.quit();
        });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        return ready;
    }
};

TEST_F(SummaryBuilder, ALargeStoreGetsItsStampIndexFromAWorkerThread)
{
    Fill(3000);
    DerivedTables tables(mgr->Db, Writer());
    ASSERT_TRUE(StampIndexMissing(mgr->Db));
    DerivedTablesBuilder builder(tables, 40, /*syncIndexRows=*/0);
    bool started = builder.Start();
    // The tables and their triggers exist at once; the index comes later.
    EXPECT_TRUE(StampIndexMissing(mgr->Db));
    EXPECT_TRUE(RunToEnd(builder, started, true));
    EXPECT_FALSE(StampIndexMissing(mgr->Db));
    EXPECT_TRUE(tables.Ready());

    // A small store gets it at once.
    ASSERT_FALSE(mgr->Db.Exec(QStringLiteral("DROP INDEX hw_processes_stamp")));
    DerivedTablesBuilder small(tables, 40);
    started = small.Start();
    EXPECT_FALSE(StampIndexMissing(mgr->Db));
    EXPECT_TRUE(RunToEnd(small, started, false));
}

TEST_F(SummaryBuilder, ABuilderDestroyedWhileIndexingStopsCleanly)
{
    Fill(3000);
    DerivedTables tables(mgr->Db, Writer());
    {
        DerivedTablesBuilder builder(tables, 40, 0);
        EXPECT_TRUE(builder.Start());
    }
    // Whatever the worker finished, the store is whole and a new start completes it.
    DerivedTablesBuilder again(tables, 40, 0);
    const bool started = again.Start();
    EXPECT_TRUE(RunToEnd(again, started, started));
    EXPECT_TRUE(tables.Ready());
}

TEST_F(SummaryBuilder, BuildsInManyTurnsOfTheEventLoopWithRisingProgress)
{
    const auto rows = test::RandomRows(3, QDate(2008, 1, 1), QDateTime(QDate(2008, 3, 12), QTime(14, 0)), 20000);
    {
        sql::Transaction tx(mgr->Db);
        for (const auto& r : rows)
            Insert(r);
        ASSERT_FALSE(tx.Commit());
    }
    DerivedTables tables(mgr->Db, [this](const QString& s, const QVariantList& v) { return mgr->DbWriteMutex(s, v); });
    DerivedTablesBuilder builder(tables, 1, 0);
    QVector<double> progress;
    bool finished = false, ready = false;
    int ticks = 0;
    QEventLoop loop;
    QObject::connect(&builder, &DerivedTablesBuilder::ProgressChanged, [&](double p) { progress << p; });
    QObject::connect(&builder, &DerivedTablesBuilder::Finished, [&](bool r) {
        finished = true;
        ready = r;
        loop.quit();
    });
    // Another event source, standing in for the heartbeat, is served between steps.
    QTimer other;
    other.setInterval(0);
    QObject::connect(&other, &QTimer::timeout, [&] { ++ticks; });
    other.start();
    ASSERT_TRUE(builder.Start());
    loop.exec();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(ready);
    EXPECT_TRUE(tables.Ready());
    ASSERT_GE(progress.size(), 3);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
    EXPECT_GE(ticks, progress.size() - 1);

    // Started again on the finished tables, it has nothing to do.
    DerivedTablesBuilder again(tables, 1);
    bool again_ready = false;
    QObject::connect(&again, &DerivedTablesBuilder::Finished, [&](bool r) {
        again_ready = r;
        loop.quit();
    });
    EXPECT_FALSE(again.Start());
    loop.exec();
    EXPECT_TRUE(again_ready);
}

} // namespace
