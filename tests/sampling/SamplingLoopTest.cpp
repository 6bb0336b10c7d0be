// The heartbeat's work: segments on five-minute marks, one row per application and
// segment with its buckets, the list of live samples, and the quit.

#include "SamplingTestFixture.h"
#include "sampling/DebugLog.h"
#include "support/ShimVfs.h"

#include <QLocale>
#include <clocale>

namespace {

using hw::test::SamplingFixture;
using hw::test::StoreReader;

class LoopTest : public SamplingFixture, public ::testing::Test {};

TEST_F(LoopTest, FirstSegmentStartsOnTheMarkBeforeStartUp)
{
    Start(QDateTime(QDate(2008, 3, 12), QTime(10, 2, 30)));
    EXPECT_EQ(mgr->TimeSegment, QDateTime(QDate(2008, 3, 12), QTime(10, 0, 0)));
    Tick(149, kEditor); // up to 10:04:59
    EXPECT_TRUE(Rows().isEmpty());
    Tick(1, kEditor); // 10:05:00 ends the segment, then samples into the next one
    EXPECT_EQ(Rows(), QStringList{"Editor|2008-03-12 10:00:00|149"});
    EXPECT_EQ(mgr->TimeSegment, QDateTime(QDate(2008, 3, 12), QTime(10, 5, 0)));
    EXPECT_EQ(SampleOf(kEditor)->ActiveSeconds(), 1);

    StoreReader db(DataPath());
    EXPECT_EQ(db.Column("SELECT seg_of_day FROM processes"), QStringList{"120"});
}

TEST_F(LoopTest, RowCarriesEveryCounterAndTheApplicationsId)
{
    Start(QDateTime(QDate(2008, 3, 12), QTime(10, 0, 0)));
    desk.idleMs = 100;
    desk.keys.set(38);
    desk.shares = {0.5, 0.5};
    Tick(2, kEditor); // two keyboard seconds
    desk.keys.reset();
    desk.idleMs = 70000;
    Tick(1, kEditor); // one idle second
    clock.Advance(300);
    mgr->NextProcessFrame();

    StoreReader db(DataPath());
    EXPECT_EQ(db.Column("SELECT app || ',' || app_id || ',' || stamp || ',' || seg_of_day || ',' || seg_of_week || ','"
                        " || hour_of_month || ',' || day_of_week || ',' || day_of_year || ',' || user_id || ','"
                        " || secsActive || ',' || secsKeyb || ',' || secsMous || ',' || secsOthr || ','"
                        " || secsUser || ',' || averageCPU FROM processes"),
              // 2008-03-12 is a Wednesday, day 72 of a leap year
              QStringList{"Editor,1,2008-03-12 10:00:00,120,984,274,4,71,1,3,2,0,0,2,0.333333"});
    EXPECT_EQ(db.Column("SELECT app_id || ',' || app || ',' || type FROM apptypes"), QStringList{"1,Editor,6"});
}

struct BucketCase {
    const char* what;
    QDateTime at;
    int segOfDay, segOfWeek, hourOfMonth, dayOfWeek, dayOfYear;
};

class Buckets : public SamplingFixture, public ::testing::TestWithParam<BucketCase> {};

TEST_P(Buckets, AreWrittenFromTheSegmentStart)
{
    const BucketCase& c = GetParam();
    Start(c.at);
    Tick(1, kEditor);
    clock.Set(c.at.addSecs(300));
    mgr->NextProcessFrame();
    StoreReader db(DataPath());
    EXPECT_EQ(db.Column("SELECT seg_of_day || ',' || seg_of_week || ',' || hour_of_month || ',' || day_of_week"
                        " || ',' || day_of_year FROM processes"),
              QStringList{QStringLiteral("%1,%2,%3,%4,%5")
                              .arg(c.segOfDay)
                              .arg(c.segOfWeek)
                              .arg(c.hourOfMonth)
                              .arg(c.dayOfWeek)
                              .arg(c.dayOfYear)});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Buckets,
    ::testing::Values(
        // 2008-03-09 was a Sunday, 2008-03-15 a Saturday.
        BucketCase{"sunday_midnight", QDateTime(QDate(2008, 3, 9), QTime(0, 0)), 0, 0, 192, 1, 68},
        BucketCase{"saturday_2355", QDateTime(QDate(2008, 3, 15), QTime(23, 55)), 287, 2015, 359, 7, 74},
        BucketCase{"first_of_january", QDateTime(QDate(2009, 1, 1), QTime(0, 0)), 0, 1152, 0, 5, 0},
        BucketCase{"the_31st_at_2300", QDateTime(QDate(2008, 12, 31), QTime(23, 0)), 276, 1140, 743, 4, 365}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(LoopTest, TwoApplicationsAlternatingWriteTwoRowsThatSumToTheHeartbeats)
{
    Start(QDateTime(QDate(2008, 3, 12), QTime(10, 0, 0)));
    for (int i = 0; i < 299; ++i)
        Tick(1, i % 3 ? kEditor : kBrowser);
    Tick(1, kEditor); // 10:05:00 closes the segment
    StoreReader db(DataPath());
    EXPECT_EQ(db.Column("SELECT app || '=' || secsActive FROM processes ORDER BY app"),
              (QStringList{"Browser=100", "Editor=199"}));
    EXPECT_EQ(db.Count("SELECT SUM(secsActive) FROM processes"), 299);
    // The name and PID are asked once per new sample, not at every change of front.
    EXPECT_EQ(desk.calls.count("name"), 2);
}

TEST_F(LoopTest, AnApplicationAbsentForASegmentLeavesAndComesBackFresh)
{
    Start(QDateTime(QDate(2008, 3, 12), QTime(10, 0, 0)));
    Tick(10, kEditor);
    Tick(290, kBrowser); // 10:05:00: both written
    Tick(300, kBrowser); // 10:10:00: the editor had no second, it leaves
    EXPECT_EQ(mgr->FindSampleForPSN(kEditor), -1);
    EXPECT_EQ(Rows(), (QStringList{"Editor|2008-03-12 10:00:00|10", "Browser|2008-03-12 10:00:00|289",
                                   "Browser|2008-03-12 10:05:00|300"}));

    desk.processes[kEditor] = {QStringLiteral("Editor Renamed"), 99};
    Tick(1, kEditor);
    ASSERT_NE(SampleOf(kEditor), nullptr);
    EXPECT_EQ(SampleOf(kEditor)->Name, "Editor Renamed");
    EXPECT_EQ(SampleOf(kEditor)->PID, 99);
}

TEST_F(LoopTest, EverySampleClosesOnceWhenSeveralLeaveTogether)
{
    Start(QDateTime(QDate(2008, 3, 12), QTime(10, 0, 0)));
    Tick(1, kEditor);
    Tick(1, kBrowser);
    Tick(298, kMail); // 10:05:00: three rows
    Tick(300, kMail); // 10:10:00: editor and browser, adjacent in the list, both leave
    ASSERT_EQ(mgr->Mgr.size(), 1);
    EXPECT_EQ(mgr->Mgr[0]->PSN, kMail);
    StoreReader db(DataPath());
    EXPECT_EQ(db.Column("SELECT app FROM processes WHERE stamp = '2008-03-12 10:05:00'"), QStringList{"Mail"});
    EXPECT_EQ(db.Count("SELECT COUNT(*) FROM processes"), 4);
}

TEST_F(LoopTest, ANameWithAQuoteIsStoredAsItIsAndFoundAgain)
{
    Start(QDateTime(QDate(2008, 3, 12), QTime(10, 0, 0)));
    desk.processes[kEditor] = {QStringLiteral("O'Brien"), 4242};
    Tick(300, kEditor);
    Tick(300, kEditor);
    StoreReader db(DataPath());
    EXPECT_EQ(db.Column("SELECT app_id || ':' || app FROM apptypes"), QStringList{"1:O'Brien"});
    EXPECT_EQ(db.Column("SELECT app_id || ':' || app FROM processes"), (QStringList{"1:O'Brien", "1:O'Brien"}));
}

TEST_F(LoopTest, QuitFortySecondsIntoASegmentWritesItWithItsStart)
{
    Start(QDateTime(QDate(2008, 3, 12), QTime(10, 0, 0)));
    Tick(5, kEditor);
    Tick(295, kBrowser); // 10:05:00
    Tick(40, kBrowser);  // the editor has no second in this segment
    mgr->CleanUp();
    EXPECT_EQ(Rows(), (QStringList{"Editor|2008-03-12 10:00:00|5", "Browser|2008-03-12 10:00:00|294",
                                   "Browser|2008-03-12 10:05:00|41"}));
    StoreReader db(DataPath());
    EXPECT_EQ(db.Column("SELECT action FROM launchStats ORDER BY rowid"), (QStringList{"0", "1"}));
}

struct ClockStepCase {
    const char* what;
    qint64 stepSeconds; // the wall clock set at 10:03:00, monotonic time untouched
    QStringList firstRows;
};

class ClockSteps : public SamplingFixture, public ::testing::TestWithParam<ClockStepCase> {};

TEST_P(ClockSteps, CloseTheOpenSegmentAndNoRowPassesFiveMinutes)
{
    const ClockStepCase& c = GetParam();
    Start(QDateTime(QDate(2008, 3, 12), QTime(10, 0, 0)));
    Tick(180, kEditor); // 10:03:00
    clock.AdvanceWall(c.stepSeconds);
    Tick(3900, kEditor);
    const QStringList rows = Rows();
    ASSERT_GE(rows.size(), c.firstRows.size());
    EXPECT_EQ(rows.mid(0, c.firstRows.size()), c.firstRows);
    StoreReader db(DataPath());
    EXPECT_LE(db.Count("SELECT MAX(secsActive) FROM processes"), 300);
    EXPECT_EQ(db.Count("SELECT SUM(secsActive) FROM processes") + SampleOf(kEditor)->ActiveSeconds(), 4080)
        << "every heartbeat counted once";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClockSteps,
    ::testing::Values(
        // Back an hour: the segment ends at once; the new one starts at 09:00, and its
        // first row holds the seconds up to 09:05.
        ClockStepCase{"back_an_hour", -3600,
                      {"Editor|2008-03-12 10:00:00|180", "Editor|2008-03-12 09:00:00|119",
                       "Editor|2008-03-12 09:05:00|300"}},
        // Back 30 s, still inside the segment: it ends after 300 real seconds (299
        // heartbeats, the first came a second after the start), and a new one at the
        // same mark takes the 30 s up to 10:05.
        ClockStepCase{"back_within_the_segment", -30,
                      {"Editor|2008-03-12 10:00:00|299", "Editor|2008-03-12 10:00:00|30",
                       "Editor|2008-03-12 10:05:00|300"}},
        // Forward an hour (or a machine that slept while the wall clock went on).
        ClockStepCase{"forward_an_hour", 3600,
                      {"Editor|2008-03-12 10:00:00|180", "Editor|2008-03-12 11:00:00|119",
                       "Editor|2008-03-12 11:05:00|300"}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(LoopTest, ALongPauseWritesTheOpenSegmentWithItsOwnStart)
{
    Start(QDateTime(QDate(2008, 3, 12), QTime(10, 0, 0)));
    Tick(30, kEditor);
    clock.Advance(2 * 3600 + 97); // the machine slept
    Tick(1, kEditor);
    EXPECT_EQ(Rows(), QStringList{"Editor|2008-03-12 10:00:00|30"});
    EXPECT_EQ(mgr->TimeSegment, QDateTime(QDate(2008, 3, 12), QTime(12, 0, 0)));
}

TEST_F(LoopTest, NothingInFrontIsCountedFromTheFirstSecondAsDesktop)
{
    Start(QDateTime(QDate(2008, 3, 12), QTime(10, 0, 0)));
    Tick(3, 0); // all windows minimised from the start
    Tick(2, kEditor);
    Tick(1, 0);
    const quint64 none = hw::ProcessLib::kNothingInFront;
    ASSERT_EQ(mgr->Mgr.size(), 2);
    ASSERT_NE(SampleOf(none), nullptr);
    EXPECT_EQ(SampleOf(none)->ActiveSeconds(), 4);
    EXPECT_EQ(SampleOf(none)->Name, "Desktop");
    EXPECT_EQ(SampleOf(none)->PID, 0);
    EXPECT_FALSE(desk.calls.contains("cpu 0")) << "no process, no processor share";
    Tick(294, kEditor); // 10:05:00
    EXPECT_EQ(Rows(), (QStringList{"Desktop|2008-03-12 10:00:00|4", "Editor|2008-03-12 10:00:00|295"}));
}

// Names that the desktop could not give (a window that vanished before its name was
// read) or gave without measure never reach a row as they came.
TEST_F(LoopTest, NoSampleIsEverNamelessOrLongerThanAWindowClass)
{
    Start(QDateTime(QDate(2008, 3, 12), QTime(10, 0, 0)));
    const quint64 vanished = (quint64(7001) << 32) | 1, blank = (quint64(7002) << 32) | 2,
                  longName = (quint64(7003) << 32) | 3, pairAtCut = (quint64(7004) << 32) | 4;
    desk.processes.insert(vanished, {QString(), 7001});
    desk.processes.insert(blank, {QStringLiteral(" \t"), 7002});
    desk.processes.insert(longName, {QString(900000, QLatin1Char('n')), 7003});
    // A character outside the basic plane straddling the limit is dropped whole.
    desk.processes.insert(pairAtCut, {QString(1023, QLatin1Char('p')) + QString::fromUcs4(U"\U0001F600"), 7004});
    for (quint64 id : {vanished, blank, longName, pairAtCut})
        Tick(1, id);
    EXPECT_EQ(SampleOf(vanished)->Name, "Desktop");
    EXPECT_EQ(SampleOf(blank)->Name, "Desktop");
    EXPECT_EQ(SampleOf(longName)->Name, QString(1024, QLatin1Char('n')));
    EXPECT_EQ(SampleOf(pairAtCut)->Name, QString(1023, QLatin1Char('p')));
    EXPECT_EQ(SampleOf(vanished)->PID, 7001) << "its process is still counted as itself";
}

TEST_F(LoopTest, AFailedLookupGivesIdZeroAndAFailedWriteStillResetsTheSample)
{
    Start(QDateTime(QDate(2008, 3, 12), QTime(10, 0, 0)));
    ASSERT_FALSE(mgr->Db.Exec("ALTER TABLE apptypes RENAME TO apptypes_gone"));
    Tick(300, kEditor);
    EXPECT_EQ(Rows(), QStringList{"Editor|2008-03-12 10:00:00|299"});
    StoreReader db(DataPath());
    EXPECT_EQ(db.Column("SELECT app_id FROM processes"), QStringList{"0"});

    ASSERT_FALSE(mgr->Db.Exec("ALTER TABLE processes RENAME TO processes_gone"));
    Tick(300, kEditor);
    EXPECT_EQ(SampleOf(kEditor)->ActiveSeconds(), 1) << "reset at the segment end, then one new second";
    EXPECT_EQ(db.Count("SELECT COUNT(*) FROM processes_gone"), 1);
}

TEST_F(LoopTest, SegmentsThatEndOnAFullDiskAreWrittenOnceThereIsRoomAgain)
{
    hw::test::ShimVfs vfs;
    Start(QDateTime(QDate(2008, 3, 12), QTime(10, 0, 0)));
    vfs.SetDiskFull(true);
    Tick(300, kEditor);
    Tick(200, kBrowser);
    Tick(100, kMail);
    EXPECT_EQ(Rows(), QStringList{});
    EXPECT_EQ(mgr->PendingRows(), 4);
    EXPECT_FALSE(mgr->Status().recording);
    EXPECT_TRUE(mgr->Status().reason.contains("full")) << mgr->Status().reason.toStdString();

    vfs.SetDiskFull(false);
    Tick(300, kMail);
    EXPECT_EQ(Rows(), (QStringList{"Editor|2008-03-12 10:00:00|299", "Editor|2008-03-12 10:05:00|1",
                                   "Browser|2008-03-12 10:05:00|200", "Mail|2008-03-12 10:05:00|99",
                                   "Mail|2008-03-12 10:10:00|300"}));
    EXPECT_EQ(mgr->PendingRows(), 0);
    EXPECT_TRUE(mgr->Status().recording) << mgr->Status().reason.toStdString();
}

TEST_F(LoopTest, AStoreThatNeverTakesAWriteAgainKeepsOnlyTheLatestHour)
{
    hw::test::ShimVfs vfs;
    Start(QDateTime(QDate(2008, 3, 12), QTime(10, 0, 0)));
    vfs.SetDiskFull(true);
    Tick(300 * 20, kEditor); // twenty segments end: 10:00 to 11:35
    EXPECT_EQ(mgr->PendingRows(), hw::HourwiseMgr::kPendingSegments);
    vfs.SetDiskFull(false);
    Tick(300, kEditor);
    const QStringList rows = Rows();
    ASSERT_EQ(rows.size(), hw::HourwiseMgr::kPendingSegments + 1);
    EXPECT_EQ(rows.first(), "Editor|2008-03-12 10:40:00|300") << "the oldest eight segments were dropped";
    EXPECT_EQ(rows.last(), "Editor|2008-03-12 11:40:00|300");
}

TEST_F(LoopTest, ADisplayThatGoesAwayEndsRecordingButNotTheSegments)
{
    Start(QDateTime(QDate(2008, 3, 12), QTime(10, 0, 0)));
    Tick(10, kEditor);
    desk.visible = false;
    desk.calls.clear();
    Tick(300, kEditor); // 10:05:10: the editor's ten seconds are written, nothing more counted
    EXPECT_TRUE(desk.calls.isEmpty()) << desk.calls.join(',').toStdString();
    mgr->CleanUp();
    EXPECT_EQ(Rows(), QStringList{"Editor|2008-03-12 10:00:00|10"});
}

TEST_F(LoopTest, AProbeThatSaysWhyItIsBlindIsQuotedAndRecordingResumesWhenItSeesAgain)
{
    Start(QDateTime(QDate(2008, 3, 12), QTime(10, 0, 0)));
    Tick(10, kEditor);
    EXPECT_TRUE(mgr->Status().recording);
    desk.visible = false;
    desk.blindness = QStringLiteral("the screen is locked");
    Tick(100, kEditor); // time away: nothing counted
    EXPECT_FALSE(mgr->Status().recording);
    EXPECT_EQ(mgr->Status().reason, "the screen is locked");
    desk.visible = true;
    Tick(5, kEditor);
    EXPECT_TRUE(mgr->Status().recording) << mgr->Status().reason.toStdString();
    mgr->CleanUp();
    EXPECT_EQ(Rows(), QStringList{"Editor|2008-03-12 10:00:00|15"});
}

struct CpuText {
    double value;
    const char* text;
};

class AverageCpuText : public ::testing::TestWithParam<CpuText> {};

TEST_P(AverageCpuText, HasTwoToSixDecimalsAndAPointInAnyLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const std::string cBefore = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // when installed; Qt's default is German anyway
    EXPECT_EQ(QLocale().decimalPoint(), ",");
    const QString text = hw::HourwiseMgr::FormatAverageCPU(GetParam().value);
    std::setlocale(LC_NUMERIC, cBefore.c_str());
    QLocale::setDefault(before);
    EXPECT_EQ(text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, AverageCpuText,
                         ::testing::Values(CpuText{0.1234567, "0.123457"}, CpuText{0.5, "0.50"},
                                           CpuText{0.0, "0.00"}, CpuText{1.5, "1.50"}, CpuText{0.125, "0.125"},
                                           CpuText{0.0000004, "0.00"}, CpuText{2345.25, "2345.25"}));

TEST_F(LoopTest, TheAverageIsStoredAsTheNumberItsTextSays)
{
    Start(QDateTime(QDate(2008, 3, 12), QTime(10, 0, 0)));
    desk.shares = {0.1234567};
    Tick(1, kEditor);
    desk.shares = {0.1234567, 0.5}; // the editor's first second settles, the browser's starts
    Tick(1, kBrowser);
    mgr->CleanUp();
    StoreReader db(DataPath());
    EXPECT_EQ(db.Column("SELECT typeof(averageCPU) || ' ' || averageCPU FROM processes ORDER BY rowid"),
              (QStringList{"real 0.123457", "real 0.5"}));
}

TEST_F(LoopTest, WithoutProbesNothingIsRecordedAndThatIsSaidOnce)
{
    static QStringList messages;
    messages.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("hourwright.debug=true"));
    const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& ctx, const QString& m) {
        if (QByteArray(ctx.category) == "hourwright")
            messages << m;
    });
    Start(QDateTime(QDate(2008, 3, 12), QTime(10, 0, 0)), false);
    Tick(400, kEditor);
    mgr->CleanUp();
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_TRUE(desk.calls.isEmpty());
    EXPECT_EQ(messages.filter("No X11 display").size(), 1) << messages.join('\n').toStdString();
    StoreReader db(DataPath());
    EXPECT_EQ(db.Column("SELECT action FROM launchStats ORDER BY rowid"), (QStringList{"0", "1"}));
}

} // namespace
