// One sampled second: which probe answers count, the idle cut-off, the processor
// average, and the end of a segment for one sample.

#include "SamplingTestFixture.h"
#include "platform/ProcFs.h"

#include <QFile>
#include <unistd.h>

namespace {

using hw::test::SamplingFixture;

struct SecondCase {
    const char* what;
    qint64 idleMs;
    bool key, move, pen;
    std::array<int, 4> input; // expected Input 0..3
    int idleSeconds;
    bool probesAsked;
};

class OneSecond : public SamplingFixture, public ::testing::TestWithParam<SecondCase> {};

TEST_P(OneSecond, CountsWhatTheProbesSaw)
{
    const SecondCase& c = GetParam();
    Start(QDateTime(QDate(2008, 3, 12), QTime(10, 2, 30)));
    desk.idleMs = c.idleMs;
    if (c.key)
        desk.keys.set(50); // a Shift key
    // The pointer stands where the probe's memory says it was, unless it moved.
    desk.pointer = c.move ? hw::PointerState{false, 300, 200} : hw::PointerState{};
    desk.pen.pressure = c.pen ? 0.3 : 0.0;
    desk.shares = {0.25};
    desk.calls.clear();

    Tick(1, kEditor);

    const hw::AppSample* s = SampleOf(kEditor);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Input, (std::array<qint32, 4>{c.input[0], c.input[1], c.input[2], c.input[3]}));
    EXPECT_EQ(s->IdleSeconds, c.idleSeconds);
    EXPECT_EQ(s->InputCPU, QVector<double>{0.25}); // every second, idle or not
    const QStringList expected = c.probesAsked
        ? QStringList{"front", "name", "pid", "idle", "keys", "pointer", "pen", "cpu-first 4242"}
        : QStringList{"front", "name", "pid", "idle", "cpu-first 4242"};
    EXPECT_EQ(desk.calls, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OneSecond,
    ::testing::Values(
        SecondCase{"idle_61000", 61000, true, true, true, {1, 0, 0, 0}, 1, false},
        SecondCase{"idle_exactly_60000", 60000, false, false, false, {1, 0, 0, 0}, 1, false},
        SecondCase{"idle_150_nothing_caught", 150, false, false, false, {1, 0, 0, 1}, 0, true},
        SecondCase{"idle_150_key_down", 150, true, false, false, {1, 0, 1, 0}, 0, true},
        SecondCase{"idle_150_pen_counts_once", 150, false, false, true, {1, 0, 0, 1}, 0, true},
        SecondCase{"idle_500_nothing", 500, false, false, false, {1, 0, 0, 0}, 0, true},
        SecondCase{"idle_59999_mouse_and_keys", 59999, true, true, false, {1, 1, 1, 0}, 0, true}),
    [](const auto& info) { return std::string(info.param.what); });

class SampleTest : public SamplingFixture, public ::testing::Test {};

TEST_F(SampleTest, ProcessorAverageCountsZeroSecondsInTheDivisor)
{
    Start(QDateTime(QDate(2008, 3, 12), QTime(10, 2, 30)));
    // The first second's estimate (0.9) gives way to the share of that second, read
    // at the next heartbeat, which is also the second heartbeat's share.
    desk.shares = {0.9, 0.3, 0.0, 0.6};
    Tick(4, kEditor);
    const hw::AppSample* s = SampleOf(kEditor);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->InputCPU, (QVector<double>{0.3, 0.3, 0.0, 0.6}));
    EXPECT_DOUBLE_EQ(s->ActiveAvgCPU(), 0.3);
}

// The loop with the real /proc reader on a folder of stat files, on the test's clock.
class ProcessorShares : public SamplingFixture, public ::testing::Test {
protected:
    void SetUp() override
    {
        cpuProbe = &reader;
        WriteFile("uptime", "1000.00 1500.00\n");
    }
    void WriteFile(const QString& name, const QByteArray& text)
    {
        QDir(proc.path()).mkpath(QFileInfo(proc.path() + "/" + name).path());
        QFile f(proc.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // A process that started 600 s after boot and has used cpuSeconds since.
    void Stat(quint32 pid, double cpuSeconds)
    {
        WriteFile(QStringLiteral("%1/stat").arg(pid),
                  QByteArray::number(pid) + " (app) S 1 1 1 0 -1 0 0 0 0 0 " + QByteArray::number(qRound64(cpuSeconds * hz))
                      + " 0 0 0 20 0 1 0 " + QByteArray::number(qRound64(600 * hz)) + " 1000 10\n");
    }
    QVector<double> SharesOf(quint64 psn) { return SampleOf(psn) ? SampleOf(psn)->InputCPU : QVector<double>{}; }

    QTemporaryDir proc;
    const double hz = double(::sysconf(_SC_CLK_TCK));
    hw::ProcCpuReader reader{proc.path(), [this] { return clock.MonotonicMs() * 1000000; }};
};

TEST_F(ProcessorShares, AFirstSecondInFrontIsItsOwnAndNotTheBackgrounds)
{
    Start(QDateTime(QDate(2008, 3, 12), QTime(10, 0, 0)));
    // The editor has used 200 s in its 400 s of life: half a processor on average.
    Stat(4242, 200);
    Stat(5151, 10);
    Tick(1, kEditor);
    EXPECT_EQ(SharesOf(kEditor), QVector<double>{0.5}) << "until the next heartbeat, the lifetime average";
    Stat(4242, 200.8); // its first second in front took 0.8 s
    Tick(1, kEditor);
    EXPECT_EQ(SharesOf(kEditor), (QVector<double>{0.8, 0.8}));

    // 200 s in the background at 1 %, then back in front, busy: its first second
    // again is its own, not the background's average.
    Tick(200, kBrowser);
    Stat(4242, 202.8);
    Tick(1, kEditor);
    Stat(4242, 203.7);
    Tick(1, kEditor);
    Stat(4242, 204.0);
    Tick(1, kEditor);
    EXPECT_EQ(SharesOf(kEditor), (QVector<double>{0.8, 0.8, 0.9, 0.9, 0.3}));
    // The browser's first second was settled too: from its estimate (0.025) to 0.
    EXPECT_EQ(SharesOf(kBrowser), QVector<double>(200, 0.0));
}

TEST_F(ProcessorShares, AFirstSecondAtASegmentEndIsSettledBeforeTheRowAndAtQuitKeepsItsEstimate)
{
    Start(QDateTime(QDate(2008, 3, 12), QTime(10, 4, 58)));
    Stat(4242, 200);
    Stat(5151, 10); // 10 s in 400: 0.025 on average
    Tick(1, kEditor); // 10:04:59, its only second in this segment
    Stat(4242, 200.25);
    Tick(1, kBrowser); // 10:05:00 ends the segment
    mgr->CleanUp();    // the browser's only second has nothing after it
    hw::test::StoreReader db(DataPath());
    EXPECT_EQ(db.Column("SELECT app || ' ' || averageCPU FROM processes ORDER BY rowid"),
              (QStringList{"Editor 0.25", "Browser 0.025"}));
}

TEST_F(SampleTest, MouseProbeComparesPositionsAtTheSampleInstants)
{
    Start(QDateTime(QDate(2008, 3, 12), QTime(10, 2, 30)));
    desk.pointer = {false, 10, 20};
    EXPECT_TRUE(mgr->IsMouseActive()) << "first sight of a pointer away from 0,0";
    EXPECT_FALSE(mgr->IsMouseActive()) << "at rest";
    desk.pointer = {false, 11, 20};
    EXPECT_TRUE(mgr->IsMouseActive());
    desk.pointer = {false, 11, 20}; // moved away and back between two samples
    EXPECT_FALSE(mgr->IsMouseActive());
    desk.pointer = {true, 500, 500};
    EXPECT_TRUE(mgr->IsMouseActive()) << "button held";
    EXPECT_TRUE(mgr->IsMouseActive()) << "button held, pointer still";
    desk.pointer = {false, 11, 20};
    EXPECT_FALSE(mgr->IsMouseActive()) << "a held button does not move the remembered position";
}

// Keys are down for about a tenth of a second: a tap between two looks, or a pointer
// that moved and came back, still makes its second a keyboard or mouse second.
TEST_F(SampleTest, WorkBetweenTwoLooksCountsForItsSecondOnly)
{
    Start(QDateTime(QDate(2008, 3, 12), QTime(10, 2, 30)));
    desk.idleMs = 150;
    Tick(1, kEditor); // the pointer is first seen at 0,0: no move
    desk.keyPressed = true;
    Tick(1, kEditor);
    desk.pointerWorked = true;
    Tick(1, kEditor);
    Tick(1, kEditor); // nothing since the last look
    const hw::AppSample* s = SampleOf(kEditor);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Input, (std::array<qint32, 4>{4, 1, 1, 2})) << "the quiet seconds with recent input stay other";
}

// Where only the idle time is known, recent input makes a second the user's and no
// device's: the split between devices is not guessed.
TEST_F(SampleTest, IdleTimeAloneCountsTheUserButNoDevice)
{
    Start(QDateTime(QDate(2008, 3, 12), QTime(10, 2, 30)));
    desk.tellsDevices = false;
    for (qint64 idle : {0, 150, 5000, 60000}) {
        desk.idleMs = idle;
        Tick(1, kEditor);
    }
    const hw::AppSample* s = SampleOf(kEditor);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Input, (std::array<qint32, 4>{4, 0, 0, 0}));
    EXPECT_EQ(s->ActiveUser(), 3);
}

TEST_F(SampleTest, PointerAtTheOriginIsNotActivityOnTheFirstSample)
{
    Start(QDateTime(QDate(2008, 3, 12), QTime(10, 2, 30)));
    desk.pointer = {false, 0, 0};
    EXPECT_FALSE(mgr->IsMouseActive());
}

TEST_F(SampleTest, PenButtonsAloneAreOtherInput)
{
    Start(QDateTime(QDate(2008, 3, 12), QTime(10, 2, 30)));
    EXPECT_FALSE(mgr->IsOtherInputActive());
    desk.pen.buttons = 1 << 7;
    EXPECT_TRUE(mgr->IsOtherInputActive());
}

TEST_F(SampleTest, SegmentEndWritesAndResetsOrLeavesTheList)
{
    Start(QDateTime(QDate(2008, 3, 12), QTime(10, 2, 30)));
    Tick(1, kEditor);
    Tick(1, kBrowser);
    auto browser = mgr->Mgr[mgr->FindSampleForPSN(kBrowser)];
    browser->ResetCounters(); // as if its second belonged to an earlier segment
    auto editor = mgr->Mgr[mgr->FindSampleForPSN(kEditor)];

    browser->UpdateForSegment();
    EXPECT_EQ(mgr->FindSampleForPSN(kBrowser), -1);
    editor->UpdateForSegment();
    ASSERT_EQ(mgr->FindSampleForPSN(kEditor), 0);
    EXPECT_EQ(editor->Input, (std::array<qint32, 4>{0, 0, 0, 0}));
    EXPECT_EQ(editor->IdleSeconds, 0);
    EXPECT_TRUE(editor->InputCPU.isEmpty());
    EXPECT_EQ(Rows(), QStringList{"Editor|2008-03-12 10:00:00|1"});
}

} // namespace
