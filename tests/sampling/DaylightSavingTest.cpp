// Segments and buckets across the two daylight-saving changes of a year. Run with
// TZ=Europe/Berlin (the test registration sets it): clocks went forward on
// 2008-03-30 at 02:00 and back on 2008-10-26 at 03:00.

#include "SamplingTestFixture.h"

namespace {

using hw::test::SamplingFixture;
using hw::test::StoreReader;

class DaylightSaving : public SamplingFixture, public ::testing::Test {
protected:
    void SetUp() override
    {
        const QDateTime beforeJump(QDate(2008, 3, 30), QTime(1, 59, 0));
        ASSERT_EQ(beforeJump.addSecs(120).time(), QTime(3, 1, 0)) << "needs TZ=Europe/Berlin";
    }
    QStringList StampsAndBuckets()
    {
        StoreReader db(DataPath());
        return db.Column("SELECT substr(stamp, 12, 5) || ' ' || secsActive || ' ' || seg_of_day || ' ' ||"
                         " hour_of_month FROM processes ORDER BY rowid");
    }
};

TEST_F(DaylightSaving, SpringForwardSkipsTheMissingHour)
{
    Start(QDateTime(QDate(2008, 3, 30), QTime(1, 50, 0)));
    Tick(20 * 60, kEditor); // twenty real minutes: 01:50 to 03:10
    EXPECT_EQ(StampsAndBuckets(), (QStringList{"01:50 299 22 697", "01:55 300 23 697", "03:00 300 36 699",
                                               "03:05 300 37 699"}));
}

TEST_F(DaylightSaving, FallBackWritesTheRepeatedHourTwice)
{
    // 02:50 names two instants that night; start at the summer-time one.
    Start(QDateTime(QDate(2008, 10, 26), QTime(0, 50, 0), Qt::UTC).toLocalTime());
    ASSERT_EQ(clock.Now().time(), QTime(2, 50, 0));
    Tick(20 * 60, kEditor); // 02:50 summer time to 02:10 winter time
    EXPECT_EQ(StampsAndBuckets(), (QStringList{"02:50 299 34 602", "02:55 300 35 602", "02:00 300 24 602",
                                               "02:05 300 25 602"}));
    StoreReader db(DataPath());
    EXPECT_EQ(db.Count("SELECT COUNT(*) FROM processes"), 4) << "one row per segment, not per heartbeat";
}

} // namespace
