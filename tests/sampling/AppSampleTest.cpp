// One sampled second: which probe answers count, the idle cut-off, the processor
// average, and the end of a segment for one sample.

#include "SamplingTestFixture.h"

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
        ? QStringList{"front", "name", "pid", "idle", "keys", "pointer", "pen", "cpu 4242"}
        : QStringList{"front", "name", "pid", "idle", "cpu 4242"};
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
    desk.shares = {0.2, 0.0, 0.4};
    Tick(3, kEditor);
    const hw::AppSample* s = SampleOf(kEditor);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->InputCPU.size(), 3);
    EXPECT_DOUBLE_EQ(s->ActiveAvgCPU(), 0.2);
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
