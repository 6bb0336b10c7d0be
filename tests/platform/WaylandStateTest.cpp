// The Wayland probes' event handling, fed the events a compositor sends without a
// compositor: the window list's activation order and batches, closing, title
// floods, and the idle clock. The wire itself is covered by the end-to-end tests.

#include "platform/wayland/WaylandProbes.h"
#include "platform/wayland/WaylandState.h"

#include <gtest/gtest.h>

namespace {

using hw::ToplevelList;

constexpr ToplevelList::Handle kEditor = 0x10;
constexpr ToplevelList::Handle kTerminal = 0x20;

// One wlroots batch: the state, then "done".
void Batch(ToplevelList& list, ToplevelList::Handle h, bool activated, const char* appId = nullptr)
{
    if (appId)
        list.SetAppId(h, QString::fromUtf8(appId));
    list.SetActivated(h, activated);
    list.Commit(h);
}

ToplevelList::Handle FrontHandle(const ToplevelList& list)
{
    const auto f = list.FrontWindow();
    return f ? f->handle : 0;
}

TEST(ToplevelList, FrontIsTheLastActivatedAndChangesOnlyAtTheEndOfABatch)
{
    ToplevelList list;
    list.Add(kEditor);
    list.Add(kTerminal);
    EXPECT_FALSE(list.FrontWindow()) << "nothing activated: the desktop";

    list.SetAppId(kEditor, QStringLiteral("org.example.Editor"));
    list.SetActivated(kEditor, true);
    EXPECT_FALSE(list.FrontWindow()) << "a batch counts only once it is done";
    list.Commit(kEditor);
    ASSERT_TRUE(list.FrontWindow());
    EXPECT_EQ(list.FrontWindow()->appId, QStringLiteral("org.example.Editor"));

    // Focus moves: the old window's deactivation and the new one's activation come in
    // two batches, in either order.
    Batch(list, kTerminal, true, "foot");
    EXPECT_EQ(FrontHandle(list), kTerminal) << "two activated (another seat): the later one";
    Batch(list, kEditor, false);
    EXPECT_EQ(FrontHandle(list), kTerminal);
    Batch(list, kEditor, true);
    EXPECT_EQ(FrontHandle(list), kEditor);
    Batch(list, kTerminal, false);
    Batch(list, kEditor, false);
    EXPECT_FALSE(list.FrontWindow());
}

TEST(ToplevelList, AWindowClosedWhileActiveLeavesTheOtherActivatedOneOrTheDesktop)
{
    ToplevelList list;
    list.Add(kEditor);
    list.Add(kTerminal);
    Batch(list, kEditor, true, "editor");
    Batch(list, kTerminal, true, "foot");
    list.Remove(kTerminal);
    EXPECT_EQ(FrontHandle(list), kEditor);
    list.Remove(kEditor);
    EXPECT_FALSE(list.FrontWindow());
    EXPECT_EQ(list.Size(), 0);

    // Events for a window already closed (still in flight) change nothing.
    Batch(list, kEditor, true, "editor");
    EXPECT_FALSE(list.FrontWindow());
}

TEST(ToplevelList, ATitleFloodRepeatingTheStateDoesNotReorderTheWindows)
{
    // A compositor resends the whole state with every title change; the repeats must
    // not count as new activations, or a busy background window would seem in front.
    ToplevelList list;
    list.Add(kEditor);
    list.Add(kTerminal);
    Batch(list, kEditor, true, "editor");
    Batch(list, kTerminal, true, "foot");
    for (int i = 0; i < 100000; ++i)
        Batch(list, kEditor, true);
    EXPECT_EQ(FrontHandle(list), kTerminal);
}

TEST(ToplevelList, KdeEventsCommitOneByOneAndCarryThePid)
{
    ToplevelList list;
    list.Add(kEditor);
    list.SetPid(kEditor, 4242);
    list.Commit(kEditor);
    Batch(list, kEditor, true, "org.kde.kate");
    const auto f = list.FrontWindow();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->pid, 4242u);
    EXPECT_EQ(f->appId, QStringLiteral("org.kde.kate"));
}

TEST(ToplevelList, APidFoundElsewhereIsKeptForTheWindowsLife)
{
    ToplevelList list;
    list.Add(kEditor);
    Batch(list, kEditor, true, "editor");
    EXPECT_FALSE(list.FrontWindow()->pidSearched);
    list.NoteFoundPid(kEditor, 0);
    EXPECT_TRUE(list.FrontWindow()->pidSearched) << "a search that found nothing is not repeated";
    EXPECT_EQ(list.FrontWindow()->pid, 0u);
    list.Remove(kEditor);
    list.Add(kEditor); // the same handle for a new window: searched afresh
    Batch(list, kEditor, true, "editor");
    EXPECT_FALSE(list.FrontWindow()->pidSearched);
    list.NoteFoundPid(kEditor, 77);
    EXPECT_EQ(list.FrontWindow()->pid, 77u);
}

TEST(IdleClock, ReadsInputWithinTheTimeoutUntilIdledThenCountsFromTheTimeout)
{
    hw::IdleClock clock;
    EXPECT_EQ(clock.IdleFor(5000), 0) << "a new notification counts from its creation";
    clock.Idled(1000);
    EXPECT_EQ(clock.IdleFor(1000), hw::IdleClock::kTimeoutMs);
    EXPECT_EQ(clock.IdleFor(1500), 700);
    EXPECT_GE(clock.IdleFor(1000 + 60000 - hw::IdleClock::kTimeoutMs), 60000) << "the idle cut-off is reached";
    EXPECT_LT(clock.IdleFor(1000 + 60000 - hw::IdleClock::kTimeoutMs - 1), 60000);
    clock.Resumed();
    EXPECT_LT(clock.IdleFor(70000), hw::IdleClock::kTimeoutMs) << "input just now";
}

TEST(WaylandSession, IsToldBySessionTypeElseByACompositorName)
{
    EXPECT_TRUE(hw::IsWaylandSession("wayland", ""));
    EXPECT_TRUE(hw::IsWaylandSession("", "wayland-1"));
    EXPECT_TRUE(hw::IsWaylandSession("tty", "wayland-1"));
    EXPECT_FALSE(hw::IsWaylandSession("x11", "wayland-1"));
    EXPECT_FALSE(hw::IsWaylandSession("", ""));
}

TEST(WaylandProbes, NoCompositorGivesNoProbesAndSaysWhere)
{
    QString why;
    EXPECT_EQ(hw::WaylandProbes::Open("/nonexistent/hourwright-test-wayland", &why), nullptr);
    EXPECT_TRUE(why.contains(QStringLiteral("hourwright-test-wayland"))) << why.toStdString();
}

} // namespace
