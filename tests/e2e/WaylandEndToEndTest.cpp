// Hourwright on a headless sway compositor: the front window from the wlroots
// window list, the idle time from the seat's idle notifications. Two terminals in
// front in turn, one typed in; then a quit by SIGTERM, or the compositor killed.
// Wayland tells no device, so every device column must stay 0.

#include "KWinSession.h"
#include "WaylandSession.h"

#include "platform/wayland/WaylandProbes.h"

#include "support/ProcessRunner.h"
#include "support/StoreReader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

using hw::test::ProcessRunner;
using hw::test::StoreReader;
using hw::test::WaitUntil;
using hw::test::WaylandSession;

class WaylandEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!sway.Start())
            GTEST_SKIP() << "no headless sway here: " << sway.Problem().toStdString();
        ASSERT_TRUE(sway.StartTerminal("hw.typed"));
        ASSERT_TRUE(sway.StartTerminal("hw.quiet"));
        ASSERT_TRUE(sway.Focus("hw.typed"));
        QStringList env = sway.Environment();
        env << "QT_LOGGING_RULES=hourwright*.debug=true";
        app = std::make_unique<ProcessRunner>(HW_BINARY, config.path(), env);
        ASSERT_TRUE(app->Start());
    }

    int Heartbeats() { return int(app->Output().count("hourwright.heartbeat:")); }
    // Time passes by heartbeats, however slowly a loaded machine delivers them;
    // something is done every half second meanwhile.
    bool EveryHalfSecondFor(int beats, const std::function<void()>& act = {})
    {
        const int target = Heartbeats() + beats;
        QElapsedTimer since;
        since.start();
        return WaitUntil(
            [&] {
                if (act && since.elapsed() >= 500) {
                    since.restart();
                    act();
                }
                return Heartbeats() >= target;
            },
            120000);
    }
    qint64 Sum(StoreReader& db, const char* column, const char* where = "1")
    {
        return db.Count(QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM processes WHERE %2")
                            .arg(QLatin1String(column), QLatin1String(where)));
    }

    WaylandSession sway;
    QTemporaryDir config;
    std::unique_ptr<ProcessRunner> app;
};

TEST_F(WaylandEndToEnd, RecordsBothTerminalsAndTheTypedOneAsUserActive)
{
    ASSERT_TRUE(EveryHalfSecondFor(1)) << app->Output().toStdString();
    ASSERT_TRUE(app->Output().contains("zwlr_foreign_toplevel_manager_v1")) << app->Output().toStdString();
    ASSERT_TRUE(EveryHalfSecondFor(4, [&] { sway.Type("x"); }));
    ASSERT_TRUE(sway.Focus("hw.quiet"));
    ASSERT_TRUE(EveryHalfSecondFor(4));

    ASSERT_TRUE(app->Signal(SIGTERM, 30000));
    EXPECT_EQ(app->ExitCode(), 0);
    const int ran = Heartbeats();

    StoreReader db(QDir(config.path()).filePath("Hourwright Data"));
    const QString rows = db.Column("SELECT app || ' ' || secsActive || ' user ' || secsUser || ' keys ' || secsKeyb "
                                   "|| ' mouse ' || secsMous || ' other ' || secsOthr FROM processes")
                             .join(", ");
    EXPECT_EQ(db.Column("SELECT app FROM processes GROUP BY app ORDER BY app"), (QStringList{"hw.quiet", "hw.typed"}))
        << rows.toStdString() << app->Output().toStdString();
    EXPECT_GE(Sum(db, "secsActive", "app = 'hw.typed'"), 4) << rows.toStdString();
    EXPECT_GE(Sum(db, "secsUser", "app = 'hw.typed'"), 4) << rows.toStdString();
    EXPECT_GE(Sum(db, "secsActive", "app = 'hw.quiet'"), 3) << rows.toStdString();
    // The seat's idle time is all Wayland tells: no second is put down to a device.
    EXPECT_EQ(Sum(db, "secsKeyb") + Sum(db, "secsMous") + Sum(db, "secsOthr"), 0) << rows.toStdString();
    EXPECT_EQ(Sum(db, "secsActive"), ran) << rows.toStdString();
    EXPECT_EQ(db.Column("SELECT action FROM launchStats ORDER BY rowid"), (QStringList{"0", "1"}));
}

TEST_F(WaylandEndToEnd, ACompositorThatDiesStopsTheRecording)
{
    ASSERT_TRUE(EveryHalfSecondFor(2)) << app->Output().toStdString();
    sway.KillCompositor();
    const int atKill = Heartbeats();
    ASSERT_TRUE(EveryHalfSecondFor(4)) << "the heartbeat goes on without the compositor";

    ASSERT_TRUE(app->Signal(SIGTERM, 30000));
    EXPECT_EQ(app->ExitCode(), 0);
    StoreReader db(QDir(config.path()).filePath("Hourwright Data"));
    // The second under way when the compositor died may still count, no later one.
    const qint64 recorded = Sum(db, "secsActive");
    EXPECT_GE(recorded, 1);
    EXPECT_LE(recorded, atKill + 1) << app->Output().toStdString();
    EXPECT_EQ(db.Column("SELECT app FROM processes GROUP BY app"), QStringList{"hw.typed"});
}

} // namespace

namespace {

using hw::test::KWinSession;

// What the program's probe said of the front window in each sampled second, from its
// diagnostics: a heartbeat line, then, when the front window changed, "front window
// ..." or "no window is activated ...". The 0-based seconds that saw no window.
QList<int> SecondsWithoutWindow(const QString& output)
{
    QList<int> seconds;
    int beats = 0;
    bool none = false;
    for (const QString& line : output.split('\n')) {
        if (line.contains("hourwright.heartbeat:")) {
            if (beats > 0 && none)
                seconds << beats - 1;
            ++beats;
        } else if (line.contains("hourwright.wayland: no window is activated")) {
            none = true;
        } else if (line.contains("hourwright.wayland: front window")) {
            none = false;
        }
    }
    if (beats > 0 && none)
        seconds << beats - 1;
    return seconds;
}

// The same on KWin, whose window list tells the PIDs: the second terminal in front
// first, then, once it is closed, the first one.
//
// The rule for seconds with no window in front: KWin really has no activated window
// for a moment whenever the focus moves between X windows (it deactivates one, and
// activates the next only when Xwayland confirms the focus). A second sampled in that
// moment is the desktop's, as for any compositor that says no window is activated.
// The test starts the program only once the second terminal is in front, so the one
// such moment it can meet is between the second terminal's end and the activation of
// the first; and the desktop gets exactly the seconds the probe saw no window.
TEST(KWinEndToEnd, RecordsBothTerminalsWithoutInventingDevices)
{
    KWinSession kwin;
    QString problem;
    if (!kwin.Start({HW_BINARY, QFile::symLinkTarget("/proc/self/exe")}, &problem))
        GTEST_SKIP() << "no KWin here: " << problem.toStdString();
    // The test watches the window list as the program does, over a connection of its own.
    QString why;
    auto watch = hw::WaylandProbes::Open(QFile::encodeName(kwin.Socket()), &why);
    if (!watch && why.contains("desktop entry"))
        GTEST_SKIP() << "KWin keeps its window list from the tests here: " << why.toStdString();
    ASSERT_TRUE(watch) << why.toStdString();
    const auto frontIs = [&](const char* cls) {
        quint64 id = 0;
        return WaitUntil(
            [&] {
                id = watch->FrontProcess();
                return id && watch->ProcessName(id).compare(QLatin1String(cls), Qt::CaseInsensitive) == 0;
            },
            60000);
    };
    // KWin activates each terminal as it maps: the first, then the second.
    ASSERT_TRUE(frontIs("HwFirst"));
    ASSERT_TRUE(kwin.StartSecondTerminal());
    ASSERT_TRUE(frontIs("HwSecond"));

    QTemporaryDir config;
    ProcessRunner app(HW_BINARY, config.path(),
                      {"WAYLAND_DISPLAY=" + kwin.Socket(), "XDG_SESSION_TYPE=wayland", "DISPLAY=",
                       "QT_QPA_PLATFORM=offscreen", "QT_LOGGING_RULES=hourwright*.debug=true"});
    ASSERT_TRUE(app.Start());
    const auto heartbeats = [&] { return int(app.Output().count("hourwright.heartbeat:")); };
    const auto waitBeats = [&](int n) {
        const int target = heartbeats() + n;
        return WaitUntil([&] { return heartbeats() >= target; }, 60000);
    };
    ASSERT_TRUE(waitBeats(3)) << app.Output().toStdString();
    ASSERT_TRUE(app.Output().contains("org_kde_plasma_window_management")) << app.Output().toStdString();
    const int atClose = heartbeats();
    const quint32 second = kwin.TerminalPid("HwSecond");
    ASSERT_NE(second, 0u); // kill(0) would end the test's whole process group
    ::kill(pid_t(second), SIGTERM);
    ASSERT_TRUE(frontIs("HwFirst"));
    ASSERT_TRUE(waitBeats(4));
    ASSERT_TRUE(app.Signal(SIGTERM, 30000));
    EXPECT_EQ(app.ExitCode(), 0);
    const int ran = heartbeats();
    const QString output = app.Output();

    StoreReader db(QDir(config.path()).filePath("Hourwright Data"));
    const std::string rows = db.Column("SELECT app || ' ' || secsActive || ' user ' || secsUser || ' keys ' || "
                                       "secsKeyb || ' mouse ' || secsMous || ' other ' || secsOthr FROM processes")
                                 .join(", ")
                                 .toStdString();
    const QList<int> blank = SecondsWithoutWindow(output);
    for (int second : blank)
        EXPECT_GE(second, atClose - 1) << "no window in front before the terminal closed: " << rows << output.toStdString();
    QStringList apps{"hwfirst", "hwsecond"};
    if (!blank.isEmpty())
        apps.prepend("desktop");
    EXPECT_EQ(db.Column("SELECT LOWER(app) FROM processes GROUP BY LOWER(app) ORDER BY LOWER(app)"), apps)
        << rows << output.toStdString();
    EXPECT_EQ(db.Count("SELECT COALESCE(SUM(secsActive), 0) FROM processes WHERE app = 'Desktop'"), blank.size())
        << rows;
    EXPECT_GE(db.Count("SELECT SUM(secsActive) FROM processes WHERE LOWER(app) = 'hwsecond'"), atClose - 1) << rows;
    EXPECT_GE(db.Count("SELECT SUM(secsActive) FROM processes WHERE LOWER(app) = 'hwfirst'"), 3) << rows;
    EXPECT_EQ(db.Count("SELECT COALESCE(SUM(secsKeyb + secsMous + secsOthr), 0) FROM processes"), 0) << rows;
    EXPECT_EQ(db.Count("SELECT SUM(secsActive) FROM processes"), ran) << rows;
}

} // namespace
