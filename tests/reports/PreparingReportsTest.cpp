// A large store from an older version, without summary tables or stamp index: the
// reports answer recent ranges at once and exactly, say "preparing" for the ranges
// that would scan the years, and answer every range exactly once the build is done,
// also after a build that stopped half-way and started again.

#include "ReportReference.h"
#include "reports/DerivedTables.h"
#include "reports/DerivedTablesBuilder.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>

namespace {

using namespace hw;
using test::StoredRow;

// Limits scaled down to a store of a few thousand rows.
constexpr qint64 kQuick = 800;
constexpr qint64 kDisorder = 200;

const int kRecentRanges[] = {kToday, kYesterday, kThisWeek, kLastWeek, kThisMonth};
const int kLongRanges[] = {kLastYear, kMondays, kWednesdays, kWeekdays, kWeekends};
const int kAllRanges[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};

class PreparingReports : public test::ReportFixture {
protected:
    PreparingReports()
    {
        derived = std::make_unique<DerivedTables>(
            mgr->Db, [this](const QString& s, const QVariantList& v) { return mgr->DbWriteMutex(s, v); });
        reports->SetDerivedTables(derived.get());
        reports->SetReadLimits(kQuick, kDisorder);
        plain = std::make_unique<HourwiseReports>(*mgr, clock);
    }

    // Fifteen months of rows in the order they were written, with one clock set back
    // in the night: rows of yesterday written after the first rows of today.
    void FillAsWritten()
    {
        auto rows = test::RandomRows(7, QDate(2007, 1, 1), QDateTime(QDate(2008, 3, 12), QTime(14, 0)), 4000);
        // A morning of work today.
        const auto more = test::RandomRows(8, QDate(2008, 3, 12), QDateTime(QDate(2008, 3, 12), QTime(14, 0)), 40);
        rows.insert(rows.end(), more.begin(), more.end());
        std::stable_sort(rows.begin(), rows.end(), [](const StoredRow& a, const StoredRow& b) { return a.stamp < b.stamp; });
        const auto today = std::find_if(rows.begin(), rows.end(),
                                        [](const StoredRow& r) { return r.stamp.date() == QDate(2008, 3, 12); });
        ASSERT_GT(rows.end() - today, 12);
        std::vector<StoredRow> late;
        for (int i = 0; i < 15; ++i)
            late.push_back({QStringLiteral("Night Owl"), QDateTime(QDate(2008, 3, 11), QTime(23, 5 * (i % 11))),
                            120, 100, 30, 20, 0, 0.25});
        rows.insert(today + 6, late.begin(), late.end());
        sql::Transaction tx(mgr->Db);
        for (const auto& r : rows)
            Insert(r);
        ASSERT_FALSE(tx.Commit());
        ASSERT_GT(qint64(rows.size()), 4 * kQuick);
        ASSERT_TRUE(StampIndexMissing(mgr->Db));
    }

    void ExpectSameTimeline(int range, const std::string& where)
    {
        reports->LoadDataTimeline(range, QString());
        plain->LoadDataTimeline(range, QString());
        const Timeline& a = reports->TimelineObj;
        const Timeline& b = plain->TimelineObj;
        EXPECT_FALSE(reports->TimelinePreparing()) << where;
        const QVector<double>* sa[] = {&a.x0, &a.x1, &a.x2, &a.x3, &a.x4, &a.x5, &a.x6, &a.x7};
        const QVector<double>* sb[] = {&b.x0, &b.x1, &b.x2, &b.x3, &b.x4, &b.x5, &b.x6, &b.x7};
        for (int s = 0; s < 8; ++s) {
            ASSERT_EQ(sa[s]->size(), sb[s]->size()) << where << " x" << s;
            for (int i = 0; i < sa[s]->size(); ++i)
                ASSERT_NEAR((*sa[s])[i], (*sb[s])[i], 1e-12) << where << " x" << s << "[" << i << "]";
        }
    }

    void ExpectAnsweredExactly(int range, const QString& search, const std::string& when)
    {
        const std::string where = when + " range " + std::to_string(range) + " '" + search.toStdString() + "'";
        EXPECT_FALSE(reports->IsPreparing(range, search)) << where;
        test::ExpectSameLines(reports->ApplicationLines(range, search), plain->ApplicationLines(range, search), where);
        EXPECT_FALSE(reports->ApplicationPreparing()) << where;
        EXPECT_FALSE(reports->LastReadError()) << where;
        ExpectSameTimeline(range, where);
    }

    void ExpectPreparing(int range, const std::string& when)
    {
        const std::string where = when + " range " + std::to_string(range);
        EXPECT_TRUE(reports->IsPreparing(range)) << where;
        EXPECT_TRUE(reports->ApplicationLines(range, QString()).isEmpty()) << where;
        EXPECT_TRUE(reports->ApplicationPreparing()) << where;
        EXPECT_FALSE(reports->LastReadError()) << where;
        reports->LoadDataTimeline(range, QString());
        EXPECT_TRUE(reports->TimelinePreparing()) << where;
        EXPECT_FALSE(reports->TimelineObj.HasRows()) << where;
    }

    // Runs the event loop until the builder finishes; its answer, and whether the
    // index was announced before the end.
    static bool RunToEnd(DerivedTablesBuilder& builder, bool* indexFirst = nullptr)
    {
        bool ready = false, indexSeen = false, finished = false;
        QEventLoop loop;
        QObject::connect(&builder, &DerivedTablesBuilder::IndexFinished, &loop, [&] { indexSeen = !finished; });
        QObject::connect(&builder, &DerivedTablesBuilder::Finished, &loop, [&](bool r) {
            ready = r;
            finished = true;
            loop.quit();
        });
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
        if (indexFirst)
            *indexFirst = indexSeen;
        return finished && ready;
    }

    std::unique_ptr<DerivedTables> derived;
    std::unique_ptr<HourwiseReports> plain;
};

TEST_F(PreparingReports, RecentRangesAnswerAtOnceAndExactlyTheOthersWait)
{
    ASSERT_NO_FATAL_FAILURE(FillAsWritten());
    AddSample("Mail", 50, 40, 10, 30, 5, 0.50);
    AddSample("Night Owl", 20, 20, 0, 20, 0, 0.10);
    for (int range : kRecentRanges)
        for (const QString& search : {QString(), QStringLiteral("o")})
            ExpectAnsweredExactly(range, search, "without index");
    for (int range : kLongRanges)
        ExpectPreparing(range, "without index");
    EXPECT_DOUBLE_EQ(reports->PreparedShare(), 0.0);

    // With the index alone the short ranges read by stamp; the long ones still wait
    // for the summary tables.
    ASSERT_FALSE(EnsureReportIndexes(mgr->Db));
    for (int range : kRecentRanges)
        ExpectAnsweredExactly(range, QString(), "with index");
    for (int range : kLongRanges)
        ExpectPreparing(range, "with index");
}

TEST_F(PreparingReports, ABuildStoppedHalfWayResumesAndThenEveryRangeIsExact)
{
    ASSERT_NO_FATAL_FAILURE(FillAsWritten());
    // The program quit after a few steps of the build: tables half filled, no index.
    ASSERT_TRUE(derived->Prepare());
    ASSERT_TRUE(derived->Step(900));
    ASSERT_TRUE(derived->Step(900));
    const double share = reports->PreparedShare();
    EXPECT_GT(share, 0.0);
    EXPECT_LT(share, 1.0);
    for (int range : kLongRanges)
        ExpectPreparing(range, "half built");
    ExpectAnsweredExactly(kToday, QString(), "half built");

    DerivedTablesBuilder builder(*derived, 1, /*syncIndexRows=*/0);
    QVector<double> progress;
    QObject::connect(&builder, &DerivedTablesBuilder::ProgressChanged, [&](double p) { progress << p; });
    // The sampling keeps writing while the worker adds the older rows: those rows
    // count once.
    QObject::connect(&builder, &DerivedTablesBuilder::IndexFinished, [&] {
        // As the sampling writes a segment: the write lock first, waiting out a step.
        ASSERT_FALSE(mgr->Db.Exec(QStringLiteral("BEGIN IMMEDIATE")));
        Insert({QStringLiteral("Mail"), QDateTime(QDate(2008, 3, 12), QTime(13, 55)), 300, 200, 50, 60, 0, 0.5});
        Insert({QStringLiteral("Mail"), QDateTime(QDate(2007, 6, 4), QTime(9, 0)), 300, 250, 50, 60, 0, 0.5});
        ASSERT_FALSE(mgr->Db.Exec(QStringLiteral("COMMIT")));
    });
    ASSERT_TRUE(builder.Start());
    bool indexFirst = false;
    ASSERT_TRUE(RunToEnd(builder, &indexFirst));
    EXPECT_TRUE(indexFirst);
    EXPECT_FALSE(StampIndexMissing(mgr->Db));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_GE(progress.first(), share * 0.79); // the index part comes on top of what was built
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
    EXPECT_DOUBLE_EQ(reports->PreparedShare(), 1.0);

    ASSERT_TRUE(reports->UsesDerivedTables());
    for (int range : kAllRanges)
        for (const QString& search : {QString(), QStringLiteral("mail")})
            ExpectAnsweredExactly(range, search, "after the build");
}

TEST_F(PreparingReports, AStoreWhoseRowsDoNotFollowTimeWaitsForItsIndex)
{
    // Rows in no order of time, as a merged or imported store may hold them.
    const auto rows = test::RandomRows(9, QDate(2007, 1, 1), QDateTime(QDate(2008, 3, 12), QTime(14, 0)), 4000);
    {
        sql::Transaction tx(mgr->Db);
        for (const auto& r : rows)
            Insert(r);
        ASSERT_FALSE(tx.Commit());
    }
    ASSERT_FALSE(plain->ApplicationLines(kToday, QString()).isEmpty());
    for (int range : {kToday, kThisWeek})
        ExpectPreparing(range, "unordered, without index");
    ASSERT_FALSE(EnsureReportIndexes(mgr->Db));
    for (int range : {kToday, kThisWeek})
        ExpectAnsweredExactly(range, QString(), "unordered, with index");
}

TEST(FirstRowidFrom, FindsWhereStampsReachTheBoundWithGapsAndNulls)
{
    QTemporaryDir dir;
    sql::Database db;
    ASSERT_FALSE(db.Open(dir.filePath(QStringLiteral("s.db")), true));
    ASSERT_FALSE(db.Exec(QStringLiteral("CREATE TABLE processes ( stamp TEXT )")));
    EXPECT_EQ(FirstRowidFrom(db, QStringLiteral("2008-01-01"), StoredRowids(db)), 1);
    // Rowids 3, 5, 6, 9, 10, 14 (gaps where rows were removed), one without a stamp.
    const std::pair<int, const char*> rows[] = {{3, "2007-12-30 10:00:00"}, {5, "2007-12-31 09:00:00"},
                                                {6, nullptr},               {9, "2008-01-01 00:00:00"},
                                                {10, "2008-01-01 08:00:00"}, {14, "2008-01-02 11:00:00"}};
    for (const auto& [id, stamp] : rows) {
        sql::Statement st = db.Prepare(QStringLiteral("INSERT INTO processes ( rowid, stamp ) VALUES ( ?, ? )"));
        st.Bind(1, id);
        if (stamp)
            st.Bind(2, QString::fromLatin1(stamp));
        else
            st.BindNull(2);
        ASSERT_FALSE(st.Run());
    }
    const RowidSpan span = StoredRowids(db);
    EXPECT_EQ(span.first, 3);
    EXPECT_EQ(span.last, 14);
    const std::pair<const char*, qint64> cases[] = {
        {"2000-01-01", 3},  {"2007-12-31", 5},  {"2007-12-31 09:00:01", 7}, {"2008-01-01", 7},
        {"2008-01-01 00:00:01", 10}, {"2008-01-02", 11}, {"2008-01-03", 15}};
    for (const auto& [bound, first] : cases) {
        const qint64 found = FirstRowidFrom(db, QString::fromLatin1(bound), span);
        // Rowids between two stamped rows hold none with a stamp: any of them marks
        // the same place.
        const QString next = QStringLiteral("SELECT IFNULL(MIN(rowid), 15) FROM processes WHERE rowid >= ? AND stamp IS NOT NULL");
        sql::Statement st = db.Prepare(next);
        st.Bind(1, found);
        ASSERT_TRUE(st.Next());
        sql::Statement want = db.Prepare(next);
        want.Bind(1, first);
        ASSERT_TRUE(want.Next());
        EXPECT_EQ(st.Int(0), want.Int(0)) << bound;
    }
}

} // namespace
