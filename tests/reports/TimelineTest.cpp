#include "ReportFixture.h"
#include "reports/RangeCondition.h"

namespace {

using namespace hw;
using test::StoredRow;

class TimelineSeries : public test::ReportFixture {
protected:
    Timeline& tl() { return reports->TimelineObj; }
    // 14:00 on Wednesday 12 March 2008: the current segment's bucket.
    const QDateTime kNowSegment{QDate(2008, 3, 12), QTime(14, 0)};
    static constexpr int kSeg = 168;
};

TEST_F(TimelineSeries, BucketCountsFollowTheCalendar)
{
    struct Case {
        QDate today;
        int range;
        int points;
        bool alt;
    };
    const Case cases[] = {
        {QDate(2008, 3, 12), kToday, 288, false},     {QDate(2008, 3, 12), kMondays, 288, false},
        {QDate(2008, 3, 12), kLastMonth, 696, false}, {QDate(2008, 4, 15), kThisMonth, 720, false},
        {QDate(2008, 3, 12), kThisMonth, 744, false}, {QDate(2009, 3, 12), kLastMonth, 672, false},
        {QDate(2008, 3, 12), kThisYear, 366, false},  {QDate(2008, 3, 12), kLastYear, 365, false},
        {QDate(2008, 3, 12), kWeekdays, 240, true},   {QDate(2008, 3, 12), kWeekends, 96, true},
        {QDate(2008, 3, 12), kThisWeek, 336, true},   {QDate(2008, 3, 12), kLastWeek, 336, true},
    };
    for (const Case& c : cases) {
        clock.Set(QDateTime(c.today, QTime(14, 2, 30)));
        reports->LoadDataTimeline(c.range, QString());
        EXPECT_EQ(tl().UseAltArray, c.alt) << c.range;
        const auto& series = c.alt ? tl().x4 : tl().x0;
        EXPECT_EQ(series.size(), c.points) << c.range << " on " << c.today.toString().toStdString();
        for (const auto* a : {&tl().x1, &tl().x2, &tl().x3, &tl().x5, &tl().x6, &tl().x7})
            EXPECT_EQ(a->size(), c.alt ? (a == &tl().x5 || a == &tl().x6 || a == &tl().x7 ? c.points : 0)
                                       : (a == &tl().x1 || a == &tl().x2 || a == &tl().x3 ? c.points : 0));
        EXPECT_TRUE(tl().xCount.isEmpty());
    }
    // An unknown range keeps the last resolution.
    reports->LoadDataTimeline(99, QString());
    EXPECT_EQ(tl().Resolution(), 2);
}

TEST_F(TimelineSeries, StoredRowsBecomeSharesAndWeekendsStartOnSaturday)
{
    // Saturday 8 March 00:00 and Sunday 9 March 23:55, and a Monday row that
    // "Weekends" must leave out.
    Insert({"Mail", QDateTime(QDate(2008, 3, 8), QTime(0, 0)), 120, 60, 30, 15, 0, 0.6});
    Insert({"Term", QDateTime(QDate(2008, 3, 9), QTime(23, 55)), 100, 100, 0, 50, 0, 1.8});
    Insert({"Mail", QDateTime(QDate(2008, 3, 10), QTime(9, 0)), 100, 100, 100, 0, 0, 0.3});
    reports->LoadDataTimeline(kWeekends, QString());
    ASSERT_EQ(tl().x4.size(), 96);
    EXPECT_DOUBLE_EQ(tl().x4[0], 0.5 / 6);
    EXPECT_DOUBLE_EQ(tl().x5[0], 0.5 / 6);
    EXPECT_DOUBLE_EQ(tl().x6[0], 0.25 / 6);
    EXPECT_DOUBLE_EQ(tl().x7[0], 0.6 / 6);
    EXPECT_DOUBLE_EQ(tl().x4[95], 1.0 / 6);
    EXPECT_DOUBLE_EQ(tl().x7[95], 1.8 / 6);
    double sum = 0;
    for (double v : tl().x4)
        sum += v;
    EXPECT_DOUBLE_EQ(sum, 1.5 / 6);

    // Weekdays: Monday 09:00 is segment 108 of Monday, point 18 of 240.
    reports->LoadDataTimeline(kWeekdays, QString());
    ASSERT_EQ(tl().x4.size(), 240);
    EXPECT_DOUBLE_EQ(tl().x4[18], 1.0 / 6);
    EXPECT_DOUBLE_EQ(tl().x5[18], 1.0 / 6);

    // A search keeps only the matching rows.
    reports->LoadDataTimeline(kWeekends, QStringLiteral("ter"));
    EXPECT_DOUBLE_EQ(tl().x4[0], 0.0);
    EXPECT_DOUBLE_EQ(tl().x4[95], 1.0 / 6);
}

TEST_F(TimelineSeries, LiveSegmentFoldsIntoItsBucket)
{
    AddSample("A", 60, 60, 30, 30, 0, 0.4);
    AddSample("B", 40, 20, 0, 20, 0, 0.6);

    // No stored rows in the bucket: the samples alone.
    reports->LoadDataTimeline(kToday, QString());
    EXPECT_DOUBLE_EQ(tl().x0[kSeg], 0.8);
    EXPECT_DOUBLE_EQ(tl().x1[kSeg], 30.0 / 80);
    EXPECT_DOUBLE_EQ(tl().x2[kSeg], 50.0 / 80);
    EXPECT_DOUBLE_EQ(tl().x3[kSeg], 0.5);

    // One stored row: every sample weighs as one row.
    Insert({"A", kNowSegment, 100, 50, 25, 10, 0, 0.2});
    reports->LoadDataTimeline(kToday, QString());
    EXPECT_NEAR(tl().x0[kSeg], (0.5 + 0.8 * 2) / 3, 1e-12);
    EXPECT_NEAR(tl().x1[kSeg], (0.5 + 30.0 / 80 * 2) / 3, 1e-12);
    EXPECT_NEAR(tl().x2[kSeg], (0.2 + 50.0 / 80 * 2) / 3, 1e-12);
    EXPECT_NEAR(tl().x3[kSeg], (0.2 + 1.0) / 3, 1e-12);

    // A search folds only the matching samples.
    reports->LoadDataTimeline(kToday, QStringLiteral("b"));
    EXPECT_DOUBLE_EQ(tl().x0[kSeg], 0.5);
    EXPECT_DOUBLE_EQ(tl().x3[kSeg], 0.6);

    // Ranges without the present take nothing live; weekday ranges on their day do.
    reports->LoadDataTimeline(kYesterday, QString());
    EXPECT_DOUBLE_EQ(tl().x0[kSeg], 0.0);
    reports->LoadDataTimeline(kWednesdays, QString());
    EXPECT_NEAR(tl().x0[kSeg], (0.5 + 0.8 * 2) / 3, 1e-12);
    reports->LoadDataTimeline(kTuesdays, QString());
    EXPECT_DOUBLE_EQ(tl().x0[kSeg], 0.0);
    // The month and year buckets of the present: hour 11 x 24 + 14, day 71.
    reports->LoadDataTimeline(kThisMonth, QString());
    EXPECT_NEAR(tl().x0[11 * 24 + 14], (0.5 + 0.8 * 2) / 3, 1e-12);
    reports->LoadDataTimeline(kThisYear, QString());
    EXPECT_NEAR(tl().x0[71], (0.5 + 0.8 * 2) / 3, 1e-12);
}

TEST_F(TimelineSeries, ZeroDivisorsLeaveTheBucketAsItWas)
{
    // Stored rows without active seconds, or without user-active seconds.
    Insert({"A", kNowSegment, 0, 0, 0, 0, 0, 0.3});
    Insert({"B", kNowSegment.addSecs(-300), 100, 0, 0, 0, 0, 0.2});
    reports->LoadDataTimeline(kToday, QString());
    EXPECT_DOUBLE_EQ(tl().x0[kSeg], 0.0);
    EXPECT_DOUBLE_EQ(tl().x3[kSeg], 0.3);
    EXPECT_DOUBLE_EQ(tl().x0[kSeg - 1], 0.0);
    EXPECT_DOUBLE_EQ(tl().x1[kSeg - 1], 0.0);
    EXPECT_DOUBLE_EQ(tl().x3[kSeg - 1], 0.2);

    // Samples alone in an empty bucket, none of them with a second in front: the
    // shares have no divisor and stay 0; the load is the samples' mean, 0.
    // (The search leaves the stored rows out.)
    AddSample("C", 0, 0, 0, 0, 0, 0.0);
    reports->LoadDataTimeline(kToday, QStringLiteral("C"));
    EXPECT_DOUBLE_EQ(tl().x0[kSeg], 0.0);
    EXPECT_DOUBLE_EQ(tl().x1[kSeg], 0.0);
    EXPECT_DOUBLE_EQ(tl().x3[kSeg], 0.0);
    for (double v : tl().x0 + tl().x1 + tl().x2 + tl().x3)
        EXPECT_TRUE(std::isfinite(v));
}

TEST_F(TimelineSeries, LiveSamplesWithoutUserOrActiveSecondsWeighAsRowsInEveryRange)
{
    // Two stored rows in the current bucket: user share 0.8, mouse 0.5, keyboard 0.25,
    // load 0.6.
    Insert({"A", kNowSegment, 100, 80, 40, 20, 0, 0.6});
    Insert({"B", kNowSegment, 100, 80, 40, 20, 0, 0.6});
    const double n = 2;
    struct Live {
        int active, user, mouse, keyboard;
        double cpu;
    };
    struct Case {
        const char* what;
        std::vector<Live> samples;
        double x0, x1, x2, x3;
    };
    const Case cases[] = {
        {"active but never user-active", {{50, 0, 0, 0, 0.4}},
         0.8 * n / (n + 1), 0.5 * n / (n + 1), 0.25 * n / (n + 1), (0.6 * n + 0.4) / (n + 1)},
        {"no second in front yet", {{0, 0, 0, 0, 0.0}},
         0.8 * n / (n + 1), 0.5 * n / (n + 1), 0.25 * n / (n + 1), 0.6 * n / (n + 1)},
        {"no second yet beside one with ten", {{0, 0, 0, 0, 0.0}, {10, 10, 5, 0, 0.9}},
         (0.8 * n + 1.0 * 2) / (n + 2), (0.5 * n + 0.5 * 2) / (n + 2), 0.25 * n / (n + 2), (0.6 * n + 0.9) / (n + 2)},
    };
    // Wednesday 14:00: segment 1032 of the week, half hour 172 of the week and 124 of
    // the weekdays; hour 278 of the month, day 71 of the year.
    struct View {
        int range;
        int index;
        bool week;
    };
    const View views[] = {{kToday, kSeg, false},      {kWednesdays, kSeg, false}, {kThisMonth, 11 * 24 + 14, false},
                          {kThisYear, 71, false},     {kThisWeek, 172, true},     {kWeekdays, 124, true}};
    for (const Case& c : cases) {
        mgr->Mgr.clear();
        for (const Live& l : c.samples)
            AddSample("L", l.active, l.user, l.mouse, l.keyboard, 0, l.cpu);
        for (const View& v : views) {
            reports->LoadDataTimeline(v.range, QString());
            // A half-hour point is the mean of six segments; the other five are empty.
            const double scale = v.week ? 6.0 : 1.0;
            const auto& a0 = v.week ? tl().x4 : tl().x0;
            const auto& a1 = v.week ? tl().x5 : tl().x1;
            const auto& a2 = v.week ? tl().x6 : tl().x2;
            const auto& a3 = v.week ? tl().x7 : tl().x3;
            ASSERT_LT(v.index, a0.size()) << v.range;
            EXPECT_NEAR(a0[v.index] * scale, c.x0, 1e-12) << c.what << ", range " << v.range;
            EXPECT_NEAR(a1[v.index] * scale, c.x1, 1e-12) << c.what << ", range " << v.range;
            EXPECT_NEAR(a2[v.index] * scale, c.x2, 1e-12) << c.what << ", range " << v.range;
            EXPECT_NEAR(a3[v.index] * scale, c.x3, 1e-12) << c.what << ", range " << v.range;
        }
    }
}

TEST_F(TimelineSeries, LoadAboveOneProcessorIsKeptAndAFailedQueryEmptiesTheSeries)
{
    Insert({"Build", kNowSegment.addSecs(-600), 300, 300, 0, 300, 0, 1.75});
    reports->LoadDataTimeline(kToday, QString());
    EXPECT_DOUBLE_EQ(tl().x3[kSeg - 2], 1.75);

    reports->LoadDataTimeline(kThisWeek, QString());
    ASSERT_TRUE(tl().UseAltArray);
    tl().SetRecords(std::nullopt);
    EXPECT_TRUE(tl().x4.isEmpty());
    EXPECT_TRUE(tl().x0.isEmpty());
    EXPECT_TRUE(tl().UseAltArray);
}

TEST_F(TimelineSeries, QueryGroupsByTheRangesBucket)
{
    tl().SetEnvironment(kToday, QString());
    EXPECT_EQ(tl().SQLQuery().Rendered(),
              "SELECT seg_of_day, SUM(secsActive), SUM(secsUser), SUM(secsMous), SUM(secsKeyb),  AVG(averageCPU), "
              "COUNT(1) FROM processes WHERE  stamp >= '2008-03-12 00:00:00' AND stamp < '2008-03-13 00:00:00'  "
              "GROUP BY seg_of_day ORDER BY seg_of_day");
    tl().SetEnvironment(kWeekends, QStringLiteral("it's"));
    EXPECT_EQ(tl().SQLQuery().Rendered(),
              "SELECT seg_of_week, SUM(secsActive), SUM(secsUser), SUM(secsMous), SUM(secsKeyb),  AVG(averageCPU), "
              "COUNT(1) FROM processes WHERE  app LIKE '%it''s%' AND  (day_of_week=1 OR day_of_week=7)  "
              "GROUP BY seg_of_week ORDER BY seg_of_week");
    tl().SetEnvironment(kLastYear, QString());
    EXPECT_TRUE(tl().SQLQuery().text.contains("GROUP BY day_of_year"));
    tl().SetEnvironment(kThisMonth, QString());
    EXPECT_TRUE(tl().SQLQuery().text.contains("GROUP BY hour_of_month"));
}

} // namespace
