// Forgetting stored rows: exactly the named rows go, the summary tables stay what a
// recomputation from the remaining rows gives (complete, half built or absent), and
// no byte of a name forgotten for good stays in the file or its journal.

#include "ReportReference.h"
#include "reports/DerivedTables.h"
#include "reports/ForgetRows.h"
#include "support/FileBytes.h"
#include "support/StoreReader.h"

#include <QDir>
#include <QFileInfo>

namespace {

using namespace hw;
using test::StoredRow;

// Each summary table with the grouping that makes it from processes.
struct SummaryShape {
    const char* table;
    QStringList keys;     // the table's key columns
    QStringList fromRows; // the same keys over processes
};
const SummaryShape kShapes[] = {
    {"hw_app_day", {"day", "app", "day_of_week", "day_of_year"},
     {"substr(stamp, 1, 10)", "app", "day_of_week", "day_of_year"}},
    {"hw_app_dow", {"day_of_week", "app"}, {"day_of_week", "app"}},
    {"hw_app_hour", {"hour", "app", "hour_of_month"}, {"substr(stamp, 1, 13)", "app", "hour_of_month"}},
    {"hw_week_seg", {"seg_of_week", "day_of_week", "seg_of_day"}, {"seg_of_week", "day_of_week", "seg_of_day"}},
    {"hw_app_week_seg", {"app", "seg_of_week", "day_of_week", "seg_of_day"},
     {"app", "seg_of_week", "day_of_week", "seg_of_day"}},
};

QString Concat(const QStringList& parts) { return parts.join(QStringLiteral(" || '|' || ")); }

enum class Summaries { Complete, HalfBuilt, Absent };

class Forgetting : public test::ReportFixture {
protected:
    Forgetting() : ReportFixture(QDateTime(QDate(2009, 6, 20), QTime(14, 2, 30)))
    {
        write = [this](const QString& s, const QVariantList& v) { return mgr->DbWriteMutex(s, v); };
        derived = std::make_unique<DerivedTables>(mgr->Db, write);
    }
    void Fill(Summaries summaries, quint32 seed = 5)
    {
        const auto rows = test::RandomRows(seed, QDate(2008, 1, 1), QDateTime(QDate(2009, 6, 20), QTime(14, 0)), 4000);
        const size_t half = rows.size() / 2;
        auto insert = [&](size_t from, size_t to) {
            sql::Transaction tx(mgr->Db);
            for (size_t i = from; i < to; ++i)
                Insert(rows[i]);
            ASSERT_FALSE(tx.Commit());
        };
        insert(0, half);
        if (summaries != Summaries::Absent) {
            ASSERT_TRUE(derived->Prepare());
            // Half built: the steps have added part of the older rows; the triggers
            // add every later row.
            const int steps = summaries == Summaries::Complete ? 1000 : 2;
            for (int i = 0; i < steps && derived->Step(300); ++i) {
            }
        }
        insert(half, rows.size());
    }
    // Every summary row agrees with the grouping of the remaining rows.
    void ExpectSummariesAgree(const std::string& where)
    {
        test::StoreReader db(DataPath());
        for (const SummaryShape& s : kShapes) {
            const QStringList table = db.Column(
                QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                    .arg(Concat(s.keys + QStringList{"secsActive", "secsUser", "secsMous", "secsKeyb", "secsOthr",
                                                     "rowCount"}),
                         QLatin1String(s.table), s.keys.join(QStringLiteral(", "))));
            const QStringList expected = db.Column(
                QStringLiteral("SELECT %1 FROM processes GROUP BY %2 ORDER BY %2")
                    .arg(Concat(s.fromRows + QStringList{"SUM(secsActive)", "SUM(secsUser)", "SUM(secsMous)",
                                                         "SUM(secsKeyb)", "SUM(secsOthr)", "COUNT(*)"}),
                         s.fromRows.join(QStringLiteral(", "))));
            ASSERT_EQ(table.size(), expected.size()) << where << " " << s.table;
            for (int i = 0; i < table.size(); ++i)
                ASSERT_EQ(table[i], expected[i]) << where << " " << s.table << " row " << i;
        }
        // The processor sums differ from a recomputation by rounding only.
        const QStringList drift = db.Column(QStringLiteral(
            "SELECT IFNULL(MAX(ABS(t.cpuSum - ( SELECT TOTAL(averageCPU) FROM processes p "
            "WHERE p.app = t.app AND p.day_of_week = t.day_of_week ))), 0) FROM hw_app_dow t"));
        ASSERT_EQ(drift.size(), 1) << where;
        EXPECT_LT(drift[0].toDouble(), 1e-9) << where;
    }
    QString DataPath() const { return QDir(dir.path()).filePath(QStringLiteral("Hourwright Data")); }
    qint64 Count(const QString& where)
    {
        test::StoreReader db(DataPath());
        return db.Count(QStringLiteral("SELECT COUNT(*) FROM processes WHERE ") + where);
    }

    ForgetRows::WriteFn write;
    std::unique_ptr<DerivedTables> derived;
};

struct ForgetCase {
    const char* what;
    ForgetRequest request;
    const char* left; // the rows that must remain, as a condition
};

const ForgetCase kCases[] = {
    {"an application", ForgetRequest::Of("Mail"), "app <> 'Mail'"},
    {"a name with a quote", ForgetRequest::Of("O'Brien"), "app <> 'O''Brien'"},
    {"a period",
     ForgetRequest::Of(QString(), QDateTime(QDate(2009, 2, 1), QTime(0, 0)), QDateTime(QDate(2009, 3, 1), QTime(0, 0))),
     "stamp < '2009-01-31 23:55:01' OR stamp >= '2009-03-01 00:00:00'"},
    {"an application within a period",
     ForgetRequest::Of("Terminal", QDateTime(QDate(2008, 5, 10), QTime(0, 0)), QDateTime(QDate(2008, 12, 24), QTime(0, 0))),
     "app <> 'Terminal' OR stamp < '2008-05-09 23:55:01' OR stamp >= '2008-12-24 00:00:00'"},
    {"everything before a day", ForgetRequest::Of(QString(), std::nullopt, QDateTime(QDate(2008, 9, 1), QTime(0, 0))),
     "stamp >= '2008-09-01 00:00:00'"},
};

TEST_F(Forgetting, TakesExactlyTheNamedRowsAndKeepsTheSummariesExact)
{
    for (Summaries summaries : {Summaries::Complete, Summaries::HalfBuilt, Summaries::Absent}) {
        for (const ForgetCase& c : kCases) {
            const std::string where =
                std::string(c.what) + " with summaries " + std::to_string(int(summaries));
            // A fresh store per case.
            mgr->Db.Exec(QStringLiteral("DELETE FROM processes; DELETE FROM apptypes;"));
            for (const QString& t : DerivedTables::TableNames())
                mgr->Db.Exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(t));
            mgr->Db.Exec(QStringLiteral("DROP TRIGGER IF EXISTS hw_processes_insert; DROP TRIGGER IF EXISTS "
                                        "hw_processes_update; DROP TRIGGER IF EXISTS hw_processes_delete;"));
            Fill(summaries);
            const qint64 keep = Count(QString::fromLatin1(c.left));
            const qint64 before = Count(QStringLiteral("1"));
            ASSERT_LT(keep, before) << where;

            ForgetRows forget(mgr->Db, write);
            const ForgetCount count = forget.Count(c.request);
            const ForgetResult r = forget.Forget(c.request);
            ASSERT_FALSE(r.error) << where << r.error.Text().toStdString();
            EXPECT_EQ(r.rows, before - keep) << where;
            EXPECT_EQ(count.rows, r.rows) << where;
            EXPECT_EQ(count.seconds, r.seconds) << where;
            EXPECT_EQ(Count(QStringLiteral("1")), keep) << where;
            EXPECT_EQ(Count(QString::fromLatin1(c.left)), keep) << where;

            if (summaries == Summaries::Absent)
                continue;
            // A half-built store goes on building from where it was, and ends exact.
            while (derived->Step(300)) {
            }
            ASSERT_TRUE(derived->Ready()) << where;
            ExpectSummariesAgree(where);
        }
    }
}

TEST_F(Forgetting, OtherApplicationsReportTheSameAfterwards)
{
    Fill(Summaries::Complete);
    reports->SetDerivedTables(derived.get());
    ASSERT_TRUE(reports->UsesDerivedTables());
    const auto before = reports->ApplicationLines(kLastYear, QString());
    ASSERT_TRUE(before.contains(QStringLiteral("Safari")));
    ForgetRows forget(mgr->Db, write);
    ASSERT_FALSE(forget.Forget(ForgetRequest::Of(QStringLiteral("Safari"))).error);
    ASSERT_TRUE(reports->UsesDerivedTables()); // the tables stayed valid
    auto after = reports->ApplicationLines(kLastYear, QString());
    EXPECT_FALSE(after.contains(QStringLiteral("Safari")));
    auto expected = before;
    expected.remove(QStringLiteral("Safari"));
    test::ExpectSameLines(after, expected, "after forgetting Safari");
}

TEST_F(Forgetting, APeriodThatCutsASegmentTakesTheWholeSegment)
{
    for (const char* t : {"13:55", "14:00", "14:05", "14:10"})
        Insert({QStringLiteral("Editor"), QDateTime(QDate(2009, 6, 19), QTime::fromString(QLatin1String(t))), 100, 50});
    ForgetRows forget(mgr->Db, write);
    // 14:02 to 14:07 reaches into the segments of 14:00 and 14:05, and no further.
    const ForgetResult r = forget.Forget(ForgetRequest::Of(QString(), QDateTime(QDate(2009, 6, 19), QTime(14, 2)),
                                                          QDateTime(QDate(2009, 6, 19), QTime(14, 7))));
    ASSERT_FALSE(r.error);
    test::StoreReader db(DataPath());
    EXPECT_EQ(db.Column("SELECT substr(stamp, 12, 5) FROM processes ORDER BY stamp"),
              (QStringList{"13:55", "14:10"}));
    EXPECT_EQ(r.seconds, 200);
    EXPECT_TRUE(r.namesGone.isEmpty()); // Editor still has rows
}

TEST_F(Forgetting, ANameForgottenForGoodLeavesNoByteInTheFileOrItsJournal)
{
    // As an engine built without secure deletes by default would leave them.
    mgr->Db.Exec(QStringLiteral("PRAGMA secure_delete = OFF"));
    Fill(Summaries::Complete);
    const QString secret = QStringLiteral("Qzx Private \"Bank\" 'Ledger'");
    for (int day = 1; day <= 28; ++day)
        for (int seg = 0; seg < 40; ++seg)
            Insert({secret, QDateTime(QDate(2009, 5, day), QTime(8, 0)).addSecs(300 * seg), 120, 100, 30, 60});
    test::StoreReader db(DataPath());
    // The journal mode decides where old pages go: the rollback journal, deleted
    // at each commit.
    EXPECT_EQ(db.Column("PRAGMA journal_mode"), QStringList{"delete"});
    ASSERT_TRUE(test::FileContains(DataPath(), secret.toUtf8()));

    ForgetRows forget(mgr->Db, write);
    const ForgetResult r = forget.Forget(ForgetRequest::Of(secret));
    ASSERT_FALSE(r.error);
    EXPECT_EQ(r.rows, 28 * 40);
    EXPECT_EQ(r.namesGone, QStringList{secret});
    // Rows written without secure deletes left stale copies in the pages' free room.
    ASSERT_FALSE(forget.Scrub(r.namesGone, DataPath()));

    EXPECT_FALSE(test::FileContains(DataPath(), secret.toUtf8()));
    const QString journal = DataPath() + QStringLiteral("-journal");
    EXPECT_TRUE(!QFileInfo::exists(journal) || !test::FileContains(journal, secret.toUtf8()));
    EXPECT_EQ(db.Count(QStringLiteral("SELECT COUNT(*) FROM apptypes WHERE app LIKE '%Ledger%'")), 0);
    // Everybody else is still there.
    EXPECT_TRUE(test::FileContains(DataPath(), QByteArray("Terminal")));
    ExpectSummariesAgree("after the forget");
    // The connection's own setting is back as it was.
    sql::Statement mode = mgr->Db.Prepare(QStringLiteral("PRAGMA secure_delete"));
    ASSERT_TRUE(mode.Next());
    EXPECT_EQ(mode.Int(0), 0);
}

TEST_F(Forgetting, AWriteLogIsFoldedIntoTheFileAndEmptied)
{
    mgr->Db.Exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    mgr->Db.Exec(QStringLiteral("PRAGMA secure_delete = OFF"));
    Fill(Summaries::Complete);
    const QString secret = QStringLiteral("Qzx Diary");
    for (int seg = 0; seg < 50; ++seg)
        Insert({secret, QDateTime(QDate(2009, 5, 3), QTime(8, 0)).addSecs(300 * seg), 120, 100});
    ForgetRows forget(mgr->Db, write);
    const ForgetResult r = forget.Forget(ForgetRequest::Of(secret));
    ASSERT_FALSE(r.error);
    ASSERT_FALSE(forget.Scrub(r.namesGone, DataPath()));
    EXPECT_FALSE(test::FileContains(DataPath(), secret.toUtf8()));
    EXPECT_FALSE(test::FileContains(DataPath() + QStringLiteral("-wal"), secret.toUtf8()));
}

TEST_F(Forgetting, AStepOfLimitedSizeTakesTheOldestRowsFirst)
{
    Fill(Summaries::Complete);
    ForgetRows forget(mgr->Db, write);
    ForgetRequest r;
    r.to = QDateTime(QDate(2009, 1, 1), QTime(0, 0));
    r.limit = 100;
    r.dropGoneNames = false;
    test::StoreReader db(DataPath());
    const QString hundredth = db.Column("SELECT stamp FROM processes ORDER BY stamp, rowid LIMIT 1 OFFSET 99").value(0);
    const ForgetResult step = forget.Forget(r);
    ASSERT_FALSE(step.error);
    EXPECT_EQ(step.rows, 100);
    EXPECT_TRUE(step.namesGone.isEmpty());
    EXPECT_GE(db.Column("SELECT MIN(stamp) FROM processes").value(0), hundredth);
    ExpectSummariesAgree("after one step");
}

TEST_F(Forgetting, ACopyWithoutTheStoreChangesNothingAndSaysWhy)
{
    Fill(Summaries::Complete);
    const qint64 before = Count(QStringLiteral("1"));
    // The write path of a copy that does not own the store runs nothing.
    ForgetRows forget(mgr->Db, [](const QString&, const QVariantList&) { return sql::Error{}; });
    const ForgetResult r = forget.Forget(ForgetRequest::Of(QStringLiteral("Mail")));
    EXPECT_TRUE(r.error);
    EXPECT_EQ(r.rows, 0);
    EXPECT_EQ(Count(QStringLiteral("1")), before);
    EXPECT_FALSE(mgr->Db.InTransaction());
}

} // namespace
