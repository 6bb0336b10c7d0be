#include "ReportFixture.h"
#include "reports/RangeCondition.h"

namespace {

using namespace hw;

QDateTime At(int y, int m, int d, int h = 14, int mi = 2) { return QDateTime(QDate(y, m, d), QTime(h, mi, 30)); }

QString Period(const char* first, const char* next)
{
    return QStringLiteral(" stamp >= '%1 00:00:00' AND stamp < '%2 00:00:00' ").arg(QLatin1String(first), QLatin1String(next));
}

struct ConditionCase {
    QDateTime now;
    int range;
    QString expected;
};

TEST(RangeCondition, EveryIdentifierGivesItsCondition)
{
    const QDateTime wed = At(2008, 3, 12);
    const ConditionCase cases[] = {
        {wed, kToday, Period("2008-03-12", "2008-03-13")},
        {wed, kYesterday, Period("2008-03-11", "2008-03-12")},
        {wed, kThisWeek, Period("2008-03-09", "2008-03-16")},
        {wed, kLastWeek, Period("2008-03-02", "2008-03-09")},
        {wed, kThisMonth, Period("2008-03-01", "2008-04-01")},
        {wed, kLastMonth, Period("2008-02-01", "2008-03-01")},
        {wed, kThisYear, Period("2008-01-01", "2009-01-01")},
        {wed, kLastYear, Period("2007-01-01", "2008-01-01")},
        // The week begins on Sunday: on a Sunday it starts today, on a Saturday six days back.
        {At(2008, 3, 16), kThisWeek, Period("2008-03-16", "2008-03-23")},
        {At(2008, 3, 15), kThisWeek, Period("2008-03-09", "2008-03-16")},
        // Weeks reach back across the month.
        {At(2008, 4, 1), kThisWeek, Period("2008-03-30", "2008-04-06")},
        {At(2008, 4, 1), kLastWeek, Period("2008-03-23", "2008-03-30")},
        {At(2009, 1, 15), kLastMonth, Period("2008-12-01", "2009-01-01")},
        {At(2009, 1, 1, 0, 0), kYesterday, Period("2008-12-31", "2009-01-01")},
        {At(2008, 12, 31, 23, 59), kThisMonth, Period("2008-12-01", "2009-01-01")},
        // Both ends of the calendar: the year after 9999 would sort before it as
        // text, so the end of the last day is written in ISO 8601's 24:00.
        {At(9999, 12, 31), kThisYear, " stamp >= '9999-01-01 00:00:00' AND stamp < '9999-12-31 24:00:00' "},
        {At(9999, 12, 31, 23, 59), kToday, " stamp >= '9999-12-31 00:00:00' AND stamp < '9999-12-31 24:00:00' "},
        {At(9999, 12, 31), kThisWeek, " stamp >= '9999-12-26 00:00:00' AND stamp < '9999-12-31 24:00:00' "},
        {At(1, 1, 3), kThisWeek, Period("0001-01-01", "0001-01-07")},
        {At(1, 1, 1, 0, 0), kToday, Period("0001-01-01", "0001-01-02")},
        {wed, kSundays, " day_of_week=1 "},
        {wed, kWednesdays, " day_of_week=4 "},
        {wed, kSaturdays, " day_of_week=7 "},
        {wed, kWeekdays, " day_of_week>1 AND day_of_week<7 "},
        {wed, kWeekends, " (day_of_week=1 OR day_of_week=7) "},
        {wed, 0, " 1 "},
        {wed, 18, " 1 "},
        {wed, -3, " 1 "},
    };
    for (const ConditionCase& c : cases) {
        const QString column = RangeColumn(c.range).isEmpty() ? QStringLiteral("stamp") : RangeColumn(c.range);
        EXPECT_EQ(FormatRangeCondition(c.range, column, c.now).Rendered(), c.expected)
            << "range " << c.range << " on " << c.now.toString(Qt::ISODate).toStdString();
    }
}

TEST(RangeCondition, SearchTextGoesInFrontAsOneBoundPattern)
{
    const QDateTime wed = At(2008, 3, 12);
    const SqlFragment w = ReportWhere(kYesterday, QStringLiteral("it's"), wed);
    EXPECT_EQ(w.Rendered(), " app LIKE '%it''s%' AND " + Period("2008-03-11", "2008-03-12"));
    // The quote never reaches the statement's text: it travels as a value.
    EXPECT_FALSE(w.text.contains(QLatin1Char('\'')));
    EXPECT_EQ(w.values.first().toString(), QStringLiteral("%it's%"));

    EXPECT_EQ(ReportWhere(kWeekends, QString(), wed).Rendered(), " (day_of_week=1 OR day_of_week=7) ");
    EXPECT_EQ(ReportWhere(kWeekends, QStringLiteral(" "), wed).Rendered(),
              " app LIKE '% %' AND  (day_of_week=1 OR day_of_week=7) ");
    EXPECT_EQ(ReportWhere(99, QStringLiteral("x"), wed).Rendered(), " app LIKE '%x%' AND  1 ");
}

TEST(RangeCondition, LabelsAndLiveFlag)
{
    EXPECT_EQ(RangeLabel(kToday), "Today");
    EXPECT_EQ(RangeLabel(kWeekends), "Weekends");
    EXPECT_EQ(RangeLabel(kSundays), "Sundays");
    EXPECT_EQ(RangeLabel(0), "");

    const QDate wed(2008, 3, 12), sat(2008, 3, 15), sun(2008, 3, 16);
    for (int r : {kToday, kThisWeek, kThisMonth, kThisYear, 0, 42})
        EXPECT_TRUE(LiveFlag(r, wed)) << r;
    for (int r : {kYesterday, kLastWeek, kLastMonth, kLastYear})
        EXPECT_FALSE(LiveFlag(r, wed)) << r;
    EXPECT_TRUE(LiveFlag(kWednesdays, wed));
    EXPECT_FALSE(LiveFlag(kThursdays, wed));
    EXPECT_TRUE(LiveFlag(kSaturdays, sat));
    EXPECT_TRUE(LiveFlag(kWeekdays, wed));
    EXPECT_FALSE(LiveFlag(kWeekdays, sat));
    EXPECT_TRUE(LiveFlag(kWeekends, sun));
    EXPECT_FALSE(LiveFlag(kWeekends, wed));
}

// The live samples meet the search by the database's own rule: checked against
// SQLite's LIKE on the same pairs.
TEST(RangeCondition, LikeMatchAgreesWithSqlite)
{
    sql::Database db;
    ASSERT_FALSE(db.Open(QStringLiteral(":memory:"), true));
    const std::pair<QString, QString> pairs[] = {
        {"%mail%", "Mail"},      {"%MAIL%", "Thunder mail"}, {"%a_c%", "xabcx"},     {"%a_c%", "ac"},
        {"%it's%", "it's on"},   {"% %", "Text Edit"},       {"% %", "Terminal"},    {"%%%", ""},
        {"%_%", ""},             {"%é%", "CAFÉ"},            {"%é%", "café"},        {"%50%%", "50% off"},
        {"%a%b%c%", "aXbYcZ"},   {"%a%b%c%", "acb"},         {"%x", "xyx"},          {"a%", "ba"},
        {"%日本%", "日本語"},    {"%_本%", "本"},            {"%Z%", "z"},           {"%[%", "a[b"},
    };
    for (const auto& [pattern, text] : pairs) {
        sql::Statement st = db.Prepare(QStringLiteral("SELECT ? LIKE ?"));
        st.Bind(1, text).Bind(2, pattern);
        ASSERT_TRUE(st.Next());
        EXPECT_EQ(LikeMatch(pattern, text), st.Int(0) == 1) << pattern.toStdString() << " / " << text.toStdString();
    }
    EXPECT_TRUE(MatchesSearch(QString(), QStringLiteral("anything")));
    EXPECT_TRUE(MatchesSearch(QStringLiteral("WORD"), QStringLiteral("Microsoft Word")));
}

class RangeOnStore : public test::ReportFixture {};

// Periods are half-open on the store: a row at midnight belongs to the new day
// only, and "Weekends" with a search keeps both days but only matching names.
TEST_F(RangeOnStore, MidnightRowsBelongToOnePeriodAndWeekendsKeepsTheSearch)
{
    using test::StoredRow;
    Insert({"Mail", QDateTime(QDate(2008, 3, 12), QTime(0, 0)), 60, 60});
    Insert({"Mail", QDateTime(QDate(2008, 3, 9), QTime(0, 0)), 60, 60});   // Sunday 00:00
    Insert({"Mail", QDateTime(QDate(2008, 3, 8), QTime(23, 55)), 60, 60}); // Saturday 23:55
    Insert({"Mail", QDateTime(QDate(2008, 3, 10), QTime(9, 0)), 60, 60});  // Monday
    Insert({"Term", QDateTime(QDate(2008, 3, 9), QTime(10, 0)), 60, 60});  // Sunday, other name

    auto count = [&](int range, const QString& search) {
        const SqlFragment q = QStringLiteral("SELECT COUNT(*) FROM processes WHERE ") + ReportWhere(range, search, clock.Now());
        sql::Statement st = q.Prepare(mgr->Db);
        return st.Next() ? st.Int(0) : -1;
    };
    EXPECT_EQ(count(kToday, {}), 1);
    EXPECT_EQ(count(kYesterday, {}), 0);
    EXPECT_EQ(count(kThisWeek, {}), 4);
    EXPECT_EQ(count(kLastWeek, {}), 1);
    EXPECT_EQ(count(kWeekends, QStringLiteral("mai")), 2);
    EXPECT_EQ(count(kWeekends, {}), 3);
    EXPECT_EQ(count(kWeekends, QStringLiteral("it's")), 0);

    // The reports read "now" from their clock.
    clock.Set(QDateTime(QDate(2008, 4, 1), QTime(0, 0, 1)));
    EXPECT_EQ(reports->FormatRangeCondition(kThisWeek, "stamp").Rendered(),
              " stamp >= '2008-03-30 00:00:00' AND stamp < '2008-04-06 00:00:00' ");
}

} // namespace
