#include "ReportReference.h"

namespace {

using namespace hw;
using hw::test::StoredRow;

const int kAllRanges[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 0};
const QStringList kSearches = {"", "a", "MAIL", "it's", "%", "_x", " ", "50%", "nothing"};

class ApplicationReport : public test::ReportFixture {
protected:
    // Wednesday 17 June 2009, two years of rows behind it.
    ApplicationReport() : ReportFixture(QDateTime(QDate(2009, 6, 17), QTime(14, 2, 30))) {}
};

TEST_F(ApplicationReport, MatchesABruteForceReferenceForEveryRangeAndSearch)
{
    const auto rows = test::RandomRows(7, QDate(2007, 6, 1), QDateTime(QDate(2009, 6, 17), QTime(14, 0)), 6000);
    {
        sql::Transaction tx(mgr->Db);
        for (const StoredRow& r : rows)
            Insert(r);
        ASSERT_FALSE(tx.Commit());
    }
    const QDate today = clock.Now().date();
    for (int range : kAllRanges)
        for (const QString& search : kSearches)
            test::ExpectSameLines(reports->ApplicationLines(range, search),
                                  test::ReferenceReport(rows, range, search, today),
                                  "range " + std::to_string(range) + " search '" + search.toStdString() + "'");

    // The category filter and the totals, against the same reference.
    reports->SetAppType(QStringLiteral("Mail"), 3);
    reports->SetAppType(QStringLiteral("O'Brien"), 3);
    reports->SetAppType(QStringLiteral("Safari"), -1);
    for (int range : {kThisYear, kWeekdays, kLastMonth}) {
        for (int filter : {0, 3, 6, 7}) {
            test::RecordingList list;
            reports->LoadDataApplication(&list, range, filter, QString());
            const auto ref = test::ReferenceReport(rows, range, QString(), today);
            QStringList names;
            AppStats totals;
            double cpuSum = 0;
            for (const AppStats& s : ref) {
                const int type = s.Name == "Mail" || s.Name == "O'Brien" ? 3 : s.Name == "Safari" ? -1 : 6;
                if (filter == 0 ? type < 0 : type != filter)
                    continue;
                names << s.Name;
                totals.ActiveSeconds += s.ActiveSeconds;
                totals.ActiveOther += s.ActiveOther;
                cpuSum += s.ActiveCPU;
            }
            QStringList listed;
            for (const QStringList& row : list.rows)
                listed << row[0];
            EXPECT_EQ(listed, names) << range << "/" << filter;
            EXPECT_EQ(reports->AppTotals.ActiveSeconds, totals.ActiveSeconds);
            EXPECT_EQ(reports->AppTotals.ActiveOther, totals.ActiveOther);
            EXPECT_NEAR(reports->AppTotals.ActiveCPU, names.isEmpty() ? 0.0 : cpuSum / names.size(), 1e-12);
        }
    }
}

TEST_F(ApplicationReport, LiveSamplesMergeWithStoredRows)
{
    // Stored today: Mail 100 s at 0.20. Live: Mail 50 s at 0.50, Term 30 s only live.
    Insert({"Mail", QDateTime(QDate(2009, 6, 17), QTime(9, 0)), 100, 80, 40, 20, 0, 0.20});
    AddSample("Mail", 50, 40, 10, 30, 5, 0.50);
    AddSample("Term", 30, 30, 0, 30, 0, 0.10);

    auto today = reports->ApplicationLines(kToday, QString());
    ASSERT_EQ(today.keys(), (QStringList{"Mail", "Term"}));
    EXPECT_EQ(today["Mail"].ActiveSeconds, 150);
    EXPECT_EQ(today["Mail"].ActiveUser, 120);
    EXPECT_EQ(today["Mail"].ActiveMouse, 50);
    EXPECT_EQ(today["Mail"].ActiveKeyboard, 50);
    EXPECT_EQ(today["Mail"].ActiveOther, 5);
    // Weighted by active seconds: 0.20 + 50/150 x (0.50 - 0.20).
    EXPECT_NEAR(today["Mail"].ActiveCPU, 0.30, 1e-12);
    EXPECT_EQ(today["Term"].ActiveSeconds, 30);
    EXPECT_NEAR(today["Term"].ActiveCPU, 0.10, 1e-12);

    // Only stored: a range that excludes the present takes nothing live.
    EXPECT_TRUE(reports->ApplicationLines(kYesterday, QString()).isEmpty());
    EXPECT_EQ(reports->ApplicationLines(kLastWeek, QString()).size(), 0);
    // Weekday ranges take the live samples only on their own day (a Wednesday).
    EXPECT_EQ(reports->ApplicationLines(kWednesdays, QString()).keys(), (QStringList{"Mail", "Term"}));
    EXPECT_EQ(reports->ApplicationLines(kThursdays, QString()).size(), 0);
    EXPECT_EQ(reports->ApplicationLines(kWeekends, QString()).size(), 0);

    // A search filters the live samples by the same rule as the stored rows.
    EXPECT_EQ(reports->ApplicationLines(kToday, QStringLiteral("TE")).keys(), QStringList{"Term"});
    EXPECT_EQ(reports->ApplicationLines(kToday, QStringLiteral("m_il")).keys(), QStringList{"Mail"});
}

TEST_F(ApplicationReport, ZeroActiveSecondsOnBothSidesKeepTheLoad)
{
    Insert({"Idle", QDateTime(QDate(2009, 6, 17), QTime(9, 0)), 0, 0, 0, 0, 0, 0.40});
    AddSample("Idle", 0, 0, 0, 0, 0, 0.0);
    const auto lines = reports->ApplicationLines(kToday, QString());
    ASSERT_TRUE(lines.contains("Idle"));
    EXPECT_DOUBLE_EQ(lines["Idle"].ActiveCPU, 0.40);
    EXPECT_EQ(AppStatsCells(lines["Idle"]).mid(3, 3), (QStringList{"0", "0", "0"}));
}

TEST_F(ApplicationReport, ListIsRebuiltAndIgnoredApplicationsNeverShow)
{
    Insert({"Keep", QDateTime(QDate(2009, 6, 17), QTime(9, 0)), 3725, 3000, 750, 1500, 0, 0.10});
    Insert({"Also", QDateTime(QDate(2009, 6, 17), QTime(9, 5)), 10, 0, 4, 4, 4, 0.30});
    Insert({"Hide", QDateTime(QDate(2009, 6, 17), QTime(9, 10)), 500, 500, 0, 0, 0, 0.90});
    Insert({"Other", QDateTime(QDate(2009, 6, 17), QTime(9, 15)), 100, 100, 0, 0, 0, 0.70});
    reports->SetAppType(QStringLiteral("Hide"), -1);
    reports->SetAppType(QStringLiteral("Other"), 7);

    test::RecordingList list;
    list.rows << QStringList{"stale"};
    reports->LoadDataApplication(&list, kToday, 6, QString());
    EXPECT_EQ(list.calls.first(), "hide");
    EXPECT_EQ(list.calls[1], "delete");
    EXPECT_EQ(list.calls.last(), "show");
    ASSERT_EQ(list.rows.size(), 2);
    EXPECT_EQ(list.rows[0], (QStringList{"Also", "0000000010", "0000000000", "0", "0", "0", "0.300000"}));
    EXPECT_EQ(list.rows[1], (QStringList{"Keep", "0000003725", "0000003000", "0.250000", "0.500000", "0.000000",
                                         "0.100000"}));
    // Totals: sums of the listed lines, the load their plain mean; "Other" is hidden
    // by the filter and counts nowhere.
    EXPECT_EQ(reports->AppTotals.ActiveSeconds, 3735);
    EXPECT_EQ(reports->AppTotals.ActiveUser, 3000);
    EXPECT_EQ(reports->AppTotals.ActiveMouse, 754);
    EXPECT_EQ(reports->AppTotals.ActiveOther, 4);
    EXPECT_NEAR(reports->AppTotals.ActiveCPU, 0.20, 1e-12);

    for (int filter : {0, 1, 2, 3, 4, 5, 6, 7}) {
        reports->LoadDataApplication(&list, kToday, filter, QString());
        for (const QStringList& row : list.rows)
            EXPECT_NE(row[0], "Hide") << filter;
    }
    reports->LoadDataApplication(&list, kToday, 0, QString());
    EXPECT_EQ(list.rows.size(), 3);

    // Nothing in range: an empty list and zero totals, never stale lines.
    reports->LoadDataApplication(&list, kYesterday, 0, QString());
    EXPECT_TRUE(list.rows.isEmpty());
    EXPECT_EQ(reports->AppTotals.ActiveSeconds, 0);
    EXPECT_EQ(reports->AppTotals.ActiveCPU, 0.0);

    reports->LoadDataApplication(nullptr, kToday, 0, QString());
    EXPECT_EQ(reports->AppTotals.ActiveSeconds, 0);
}

TEST(ReportCells, FixedWidthTexts)
{
    EXPECT_EQ(FormatSeconds(3725), "0000003725");
    EXPECT_EQ(FormatSeconds(0), "0000000000");
    EXPECT_EQ(FormatSeconds(-5), "-0000000005");
    EXPECT_EQ(FormatFraction(0.25), "0.250000");
    EXPECT_EQ(FormatFraction(1.5), "1.500000");
    EXPECT_EQ(FormatFraction(-0.25), "-0.250000");
    EXPECT_EQ(FormatFraction(-0.0000001), "0.000000");
    EXPECT_EQ(FormatShare(1, 4), "0.250000");
    EXPECT_EQ(FormatShare(5, 0), "0");
    EXPECT_EQ(FormatShare(5, -1), "0");
}

} // namespace

namespace {

using namespace hw;
using hw::test::StoredRow;

class ApplicationReportAgain : public test::ReportFixture {
protected:
    ApplicationReportAgain() : ReportFixture(QDateTime(QDate(2009, 6, 17), QTime(14, 2, 30))) {}
    qint64 MailToday() { return reports->ApplicationLines(kToday, QString()).value(QStringLiteral("Mail")).ActiveSeconds; }
};

// The stored part of a report is kept for the next identical question: whatever
// changes the answer must be seen at once.
TEST_F(ApplicationReportAgain, SeesEveryChangeOfTheAnswer)
{
    Insert({"Mail", QDateTime(QDate(2009, 6, 17), QTime(9, 0)), 100, 80, 40, 20, 0, 0.20});
    ASSERT_EQ(MailToday(), 100);
    EXPECT_EQ(MailToday(), 100);

    // A row written through the same connection, as the sampling loop writes.
    Insert({"Mail", QDateTime(QDate(2009, 6, 17), QTime(9, 5)), 50, 50, 0, 0, 0, 0.10});
    EXPECT_EQ(MailToday(), 150);

    // A row deleted by another program's connection (a forget from the command line).
    {
        sql::Database other;
        ASSERT_FALSE(other.Open(dir.path() + QStringLiteral("/Hourwright Data"), false));
        ASSERT_FALSE(other.Exec(QStringLiteral("DELETE FROM processes WHERE stamp = '2009-06-17 09:05:00'")));
    }
    EXPECT_EQ(MailToday(), 100);

    // A live sample is added on top every time.
    auto live = AddSample("Mail", 7, 7, 0, 7, 0, 0.10);
    EXPECT_EQ(MailToday(), 107);
    live->Input = {9, 0, 9, 0};
    EXPECT_EQ(MailToday(), 109);

    // The next day the same range is another question.
    clock.Set(QDateTime(QDate(2009, 6, 18), QTime(0, 1)));
    mgr->Mgr.clear();
    EXPECT_EQ(MailToday(), 0);
}

// A name with no category row yet is answered "General" without rereading the whole
// table each time, and found once its row is written.
TEST_F(ApplicationReportAgain, ANameWithoutCategoryIsFoundOnceWritten)
{
    Insert({"Mail", QDateTime(QDate(2009, 6, 17), QTime(9, 0)), 100, 80, 40, 20, 0, 0.20});
    EXPECT_EQ(reports->GetAppType(QStringLiteral("Term"), false), 6);
    EXPECT_EQ(reports->GetAppType(QStringLiteral("Term"), false), 6);
    Insert({"Term", QDateTime(QDate(2009, 6, 17), QTime(9, 5)), 50, 50, 0, 0, 0, 0.10});
    ASSERT_FALSE(mgr->Db.Exec(QStringLiteral("UPDATE apptypes SET type = 3 WHERE app = 'Term'")));
    EXPECT_EQ(reports->GetAppType(QStringLiteral("Term"), false), 3);
}

} // namespace
