// The heartbeat on a thread of its own: ordinary seconds are counted there while the
// main thread sleeps; a segment's end, which writes the store, runs on the main
// thread, and the seconds in between are merged, never counted twice or lost from a row.

#include "SamplingTestFixture.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <thread>

namespace {

using hw::test::SamplingFixture;

class HeartbeatThreadTest : public SamplingFixture, public ::testing::Test {
protected:
    // Runs the main thread's event loop until cond holds (asked under the samples'
    // lock) or 10 s pass.
    bool WaitFor(const std::function<bool()>& cond, bool spinEvents = true)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            {
                const auto lock = mgr->LockSamples();
                if (cond())
                    return true;
            }
            if (spinEvents)
                QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    int Seconds(quint64 psn)
    {
        const auto lock = mgr->LockSamples();
        hw::AppSample* s = SampleOf(psn);
        return s ? s->ActiveSeconds() : 0;
    }
};

TEST_F(HeartbeatThreadTest, CountsOnItsThreadAndEndsTheSegmentOnTheMainThread)
{
    onThread = true;
    desk.front = kEditor; // before the first beat can ask
    Start(QDateTime(QDate(2008, 3, 12), QTime(10, 0, 0)));
    ASSERT_TRUE(mgr->HeartbeatOnThread());
    QThread* const main = QThread::currentThread();
    QThread* closedOn = nullptr;
    QObject::connect(mgr.get(), &hw::HourwiseMgr::SegmentClosed, [&] { closedOn = QThread::currentThread(); });

    // Without any turn of the event loop: the seconds are counted all the same.
    ASSERT_TRUE(WaitFor([&] { return SampleOf(kEditor) && SampleOf(kEditor)->ActiveSeconds() >= 20; }, false))
        << "the editor has " << Seconds(kEditor) << " seconds";
    {
        const auto lock = mgr->LockSamples();
        EXPECT_NE(desk.askedFrom, std::this_thread::get_id()) << "the front process was asked on the main thread";
        desk.front = kBrowser;
    }
    ASSERT_TRUE(WaitFor([&] { return SampleOf(kBrowser) && SampleOf(kBrowser)->ActiveSeconds() >= 10; }, false));

    int editor = 0, browser = 0;
    {
        const auto lock = mgr->LockSamples();
        editor = SampleOf(kEditor)->ActiveSeconds();
        browser = SampleOf(kBrowser)->ActiveSeconds();
        clock.Advance(300); // the next beat ends the segment
    }
    // The end waits for the main thread, and no second is counted meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(Seconds(kBrowser), browser);
    EXPECT_TRUE(Rows().isEmpty());

    ASSERT_TRUE(WaitFor([&] { return closedOn != nullptr && Seconds(kBrowser) >= 3; }));
    EXPECT_EQ(closedOn, main);
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("Editor|2008-03-12 10:00:00|%1").arg(editor),
                                   QStringLiteral("Browser|2008-03-12 10:00:00|%1").arg(browser)}));
    EXPECT_EQ(Seconds(kEditor), 0) << "the editor's seconds went into its row";

    // The quit stops the thread first: what the new segment counted is all in its
    // row, and nothing is counted after it.
    mgr->CleanUp();
    const QStringList rows = Rows();
    ASSERT_EQ(rows.size(), 3);
    const QStringList last = rows[2].split(QLatin1Char('|'));
    EXPECT_EQ(last.mid(0, 2), (QStringList{"Browser", "2008-03-12 10:05:00"}));
    EXPECT_GE(last.value(2).toInt(), 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(Seconds(kBrowser), 0) << "a second was counted after the quit";
}

TEST_F(HeartbeatThreadTest, APauseThatEndsResumesOnTheMainThread)
{
    onThread = true;
    desk.front = kEditor;
    Start(QDateTime(QDate(2008, 3, 12), QTime(10, 0, 0)));
    QThread* changedOn = nullptr;
    int changes = 0;
    QObject::connect(mgr.get(), &hw::HourwiseMgr::PauseChanged, [&] {
        changedOn = QThread::currentThread();
        ++changes;
    });
    mgr->Pause(clock.WallMs() + 60'000);
    ASSERT_EQ(changes, 1);
    // Paused: nothing is counted, also off the main thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(Seconds(kEditor), 0);
    {
        const auto lock = mgr->LockSamples();
        clock.Advance(61);
    }
    ASSERT_TRUE(WaitFor([&] { return changes == 2 && Seconds(kEditor) >= 2; }));
    EXPECT_EQ(changedOn, QThread::currentThread());
    EXPECT_FALSE(mgr->IsPaused());
}

} // namespace
