// Pausing the recording and applications never recorded, as the heartbeat sees them.

#include "SamplingTestFixture.h"
#include "support/FileBytes.h"

#include <QSignalSpy>

namespace {

using hw::test::SamplingFixture;
using hw::test::StoreReader;

class PauseTest : public SamplingFixture, public ::testing::Test {
protected:
    qint64 Ms(const QDateTime& t) const { return t.toMSecsSinceEpoch(); }
};

TEST_F(PauseTest, APauseEndsTheSegmentCountsNothingAndResumesOnTimeInANewSegment)
{
    Start(QDateTime(QDate(2008, 3, 12), QTime(10, 0, 0)));
    QSignalSpy changed(mgr.get(), &hw::HourwiseMgr::PauseChanged);
    Tick(100, kEditor); // to 10:01:40
    mgr->Pause(Ms(QDateTime(QDate(2008, 3, 12), QTime(10, 3, 0))));
    // The seconds before the pause are written at once, as at a segment end.
    EXPECT_EQ(Rows(), QStringList{"Editor|2008-03-12 10:00:00|100"});
    EXPECT_TRUE(mgr->Mgr.isEmpty());
    const auto status = mgr->Status();
    EXPECT_FALSE(status.recording);
    EXPECT_TRUE(status.paused);
    EXPECT_EQ(status.reason, "Paused until 10:03");

    Tick(79, kBrowser); // to 10:02:59: nothing counts
    EXPECT_TRUE(mgr->IsPaused());
    EXPECT_TRUE(mgr->Mgr.isEmpty());
    Tick(1, kEditor); // 10:03:00: the pause is over, and this second counts
    EXPECT_FALSE(mgr->IsPaused());
    EXPECT_EQ(changed.count(), 2);
    Tick(120, kEditor); // to 10:05:00, which closes the segment
    EXPECT_EQ(Rows(), (QStringList{"Editor|2008-03-12 10:00:00|100", "Editor|2008-03-12 10:00:00|120"}));
    EXPECT_EQ(mgr->TimeSegment, QDateTime(QDate(2008, 3, 12), QTime(10, 5, 0)));
    EXPECT_TRUE(mgr->Status().recording);
}

TEST_F(PauseTest, APauseUntilTomorrowEndsAfterMidnightInTheNewDaysBuckets)
{
    Start(QDateTime(QDate(2008, 3, 12), QTime(23, 50, 0)));
    Tick(60, kEditor);
    mgr->Pause(Ms(QDateTime(QDate(2008, 3, 13), QTime(0, 0))));
    EXPECT_EQ(mgr->PauseText(), "Paused until tomorrow 00:00");
    Tick(539, kEditor); // to 23:59:59
    Tick(300, kEditor); // 00:00:00 to 00:04:59
    Tick(1, kEditor);   // 00:05:00 closes the first segment of the new day
    StoreReader db(DataPath());
    EXPECT_EQ(db.Column("SELECT stamp || '|' || secsActive || '|' || seg_of_day || '|' || day_of_week || '|' || "
                        "day_of_year FROM processes ORDER BY rowid"),
              // Wednesday the 12th, day 71; then Thursday the 13th, day 72 of 2008
              (QStringList{"2008-03-12 23:50:00|60|286|4|71", "2008-03-13 00:00:00|300|0|5|72"}));
}

TEST_F(PauseTest, APauseWithoutAnEndLastsUntilResumed)
{
    Start(QDateTime(QDate(2008, 3, 12), QTime(10, 0, 0)));
    Tick(10, kEditor);
    mgr->Pause(0);
    EXPECT_EQ(mgr->PauseText(), "Paused");
    Tick(3 * 3600, kEditor);
    EXPECT_EQ(Rows(), QStringList{"Editor|2008-03-12 10:00:00|10"});
    mgr->Resume();
    // A new segment from the mark before now: 13:00:10 is in the one of 13:00.
    EXPECT_EQ(mgr->TimeSegment, QDateTime(QDate(2008, 3, 12), QTime(13, 0, 0)));
    Tick(290, kMail);
    EXPECT_EQ(Rows().last(), "Mail|2008-03-12 13:00:00|289");
}

TEST_F(PauseTest, ANeverRecordedApplicationCountsAsAwayAndNeverHoldsASample)
{
    // Quotes, a new line, SQL's wildcards and a character beyond Latin-1: the name is
    // compared as it is, never as a pattern.
    const QString odd = QStringLiteral("Bank 'O\"Neil'\n%_\u00e9\u4e2d");
    const quint64 kBank = (quint64(7171) << 32) | 1;
    const quint64 kLookAlike = (quint64(7272) << 32) | 2;
    Start(QDateTime(QDate(2008, 3, 12), QTime(10, 0, 0)));
    desk.processes.insert(kBank, {odd, 7171});
    desk.processes.insert(kLookAlike, {QStringLiteral("Bank 'O\"Neil'\nXY\u00e9\u4e2d"), 7272});

    Tick(20, kBank); // recorded until it goes on the list
    ASSERT_NE(SampleOf(kBank), nullptr);
    mgr->SetNeverRecord({odd});
    // Its live seconds go unwritten.
    EXPECT_EQ(SampleOf(kBank), nullptr);
    Tick(30, kBank);
    Tick(10, kLookAlike);
    Tick(40, kBank);
    EXPECT_EQ(SampleOf(kBank), nullptr);
    for (const auto& s : mgr->Mgr)
        EXPECT_NE(s->Name, odd);
    Tick(200, kEditor); // to 10:05:00
    StoreReader db(DataPath());
    EXPECT_EQ(db.Column("SELECT app || '=' || secsActive FROM processes ORDER BY app"),
              (QStringList{"Bank 'O\"Neil'\nXY\u00e9\u4e2d=10", "Editor=199"}));
    EXPECT_EQ(db.Count(QStringLiteral("SELECT COUNT(*) FROM apptypes")), 2);
    EXPECT_FALSE(hw::test::FileContains(DataPath(), odd.toUtf8()));

    // Taken off the list, it is recorded again from its next second.
    mgr->SetNeverRecord({});
    Tick(5, kBank);
    ASSERT_NE(SampleOf(kBank), nullptr);
    EXPECT_EQ(SampleOf(kBank)->ActiveSeconds(), 5);
}

} // namespace
