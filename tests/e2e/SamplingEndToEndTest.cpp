// Hourwright itself on a real X server: two X applications in front in turn, one
// typed in and one worked with the mouse, then a quit by SIGTERM; the store must hold
// what happened. Once with a window manager, once without any.

#include "XSession.h"

#include "support/ProcessRunner.h"
#include "support/StoreReader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

namespace {

using hw::test::ProcessRunner;
using hw::test::StoreReader;
using hw::test::WaitUntil;
using hw::test::XSession;

class EndToEnd : public ::testing::TestWithParam<bool> {};

TEST_P(EndToEnd, RecordsTheApplicationsTheUserWorkedIn)
{
    const bool withWindowManager = GetParam();
    XSession x;
    ASSERT_TRUE(x.Start());
    if (withWindowManager) {
        ASSERT_TRUE(x.StartWindowManager());
    }
    const quint32 first = x.StartApp("xterm", {}, "XTerm");
    const quint32 second = x.StartApp("uxterm", {}, "UXTerm");
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(x.Activate(first));

    QTemporaryDir config;
    QStringList env = x.Environment();
    env << "QT_LOGGING_RULES=hourwright.heartbeat.debug=true";
    ProcessRunner app(HW_BINARY, config.path(), env);
    ASSERT_TRUE(app.Start());
    const auto heartbeats = [&] { return int(app.Output().count("hourwright.heartbeat:")); };
    // Time passes by heartbeats, however slowly a loaded machine delivers them.
    const auto waitBeats = [&](int n, const std::function<void()>& meanwhile = {}) {
        const int target = heartbeats() + n;
        return WaitUntil(
            [&] {
                if (meanwhile)
                    meanwhile();
                return heartbeats() >= target;
            },
            60000);
    };
    ASSERT_TRUE(waitBeats(1)) << app.Output().toStdString();

    // Type, and hold a key across heartbeats: a key counts when it is down at the
    // sample instant.
    ASSERT_FALSE(x.Xdotool({"type", "--delay", "80", "echo hello"}).isNull());
    ASSERT_FALSE(x.Xdotool({"keydown", "shift"}).isNull());
    ASSERT_TRUE(waitBeats(4));
    ASSERT_FALSE(x.Xdotool({"keyup", "shift"}).isNull());

    ASSERT_TRUE(x.Activate(second));
    int step = 0;
    // Moved as a device moves it, to and fro: an absolute move of xdotool is a warp,
    // which no device did (and which the probes, listening, do not hear).
    ASSERT_TRUE(waitBeats(4, [&] {
        ++step;
        const int sign = step % 2 ? 1 : -1;
        x.Xdotool({"mousemove_relative", "--", QString::number(sign * 37), QString::number(sign * 23)});
    }));

    ASSERT_TRUE(app.Signal(SIGTERM, 30000));
    EXPECT_EQ(app.ExitCode(), 0);
    const int ran = heartbeats();

    StoreReader db(QDir(config.path()).filePath("Hourwright Data"));
    EXPECT_EQ(db.Column("SELECT app FROM processes GROUP BY app ORDER BY app"), (QStringList{"UXTerm", "XTerm"}))
        << app.Output().toStdString();
    EXPECT_GE(db.Count("SELECT SUM(secsKeyb) FROM processes WHERE app = 'XTerm'"), 2);
    EXPECT_GE(db.Count("SELECT SUM(secsMous) FROM processes WHERE app = 'UXTerm'"), 2);
    EXPECT_EQ(db.Count("SELECT SUM(secsKeyb) FROM processes WHERE app = 'UXTerm'"), 0);
    EXPECT_EQ(db.Count("SELECT SUM(secsActive) FROM processes"), ran);
    EXPECT_EQ(db.Count("SELECT COUNT(*) FROM processes WHERE app_id = 0"), 0);
    EXPECT_EQ(db.Column("SELECT action FROM launchStats ORDER BY rowid"), (QStringList{"0", "1"}));
}

INSTANTIATE_TEST_SUITE_P(Desktops, EndToEnd, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "WithOpenbox" : "WithoutWindowManager"; });

// Keys are down for about a tenth of a second and a pointer worked in short bursts is
// often back where it was: one look per second would miss most of both. Ten seconds
// of taps twice a second in one terminal, ten of pointer bursts in another, and a
// third terminal left alone.
TEST(EndToEndInput, TapsAndShortBurstsCountForTheSecondsTheyHappenIn)
{
    XSession x;
    ASSERT_TRUE(x.Start());
    ASSERT_TRUE(x.StartWindowManager());
    const quint32 typed = x.StartApp("xterm", {"-name", "typed", "-class", "Typed"}, "Typed");
    const quint32 pointed = x.StartApp("xterm", {"-name", "pointed", "-class", "Pointed"}, "Pointed");
    const quint32 quiet = x.StartApp("xterm", {"-name", "quiet", "-class", "Quiet"}, "Quiet");
    ASSERT_TRUE(typed && pointed && quiet);
    ASSERT_TRUE(x.Activate(typed));
    // At the origin the first look sees no move (it compares with 0,0).
    ASSERT_FALSE(x.Xdotool({"mousemove", "0", "0"}).isNull());

    QTemporaryDir config;
    QStringList env = x.Environment();
    env << "QT_LOGGING_RULES=hourwright.heartbeat.debug=true";
    ProcessRunner app(HW_BINARY, config.path(), env);
    ASSERT_TRUE(app.Start());
    const auto heartbeats = [&] { return int(app.Output().count("hourwright.heartbeat:")); };
    // Something is done every half second for as long as ten heartbeats take, however
    // slowly a loaded machine delivers them.
    const auto everyHalfSecondFor = [&](int beats, const std::function<void()>& act) {
        const int target = heartbeats() + beats;
        QElapsedTimer since;
        since.start();
        return WaitUntil(
            [&] {
                if (act && since.elapsed() >= 500) {
                    since.restart();
                    act();
                }
                return heartbeats() >= target;
            },
            120000);
    };
    ASSERT_TRUE(everyHalfSecondFor(2, {})) << app.Output().toStdString();

    ASSERT_TRUE(everyHalfSecondFor(10, [&] { x.Xdotool({"key", "x"}); }));
    ASSERT_TRUE(everyHalfSecondFor(2, {})); // the last tap's second is over

    ASSERT_TRUE(x.Activate(pointed));
    ASSERT_TRUE(everyHalfSecondFor(1, {}));
    // There and back: at every look the pointer stands where it stood before.
    ASSERT_TRUE(everyHalfSecondFor(10, [&] {
        x.Xdotool({"mousemove_relative", "8", "0", "mousemove_relative", "--", "-8", "0"});
    }));
    ASSERT_TRUE(everyHalfSecondFor(2, {}));

    ASSERT_TRUE(x.Activate(quiet));
    ASSERT_TRUE(everyHalfSecondFor(5, {}));

    ASSERT_TRUE(app.Signal(SIGTERM, 30000));
    EXPECT_EQ(app.ExitCode(), 0);
    StoreReader db(QDir(config.path()).filePath("Hourwright Data"));
    const auto sum = [&](const char* column, const char* app) {
        return db.Count(QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM processes WHERE app = '%2'")
                            .arg(QLatin1String(column), QLatin1String(app)));
    };
    const QString rows = db.Column("SELECT app || ' ' || secsActive || ' keys ' || secsKeyb || ' mouse ' || secsMous "
                                   "FROM processes").join(", ");
    EXPECT_GE(sum("secsKeyb", "Typed"), 8) << rows.toStdString();
    EXPECT_GE(sum("secsMous", "Pointed"), 8) << rows.toStdString();
    EXPECT_GE(sum("secsActive", "Quiet"), 4) << rows.toStdString();
    EXPECT_EQ(sum("secsKeyb", "Quiet"), 0) << rows.toStdString();
    EXPECT_EQ(sum("secsMous", "Quiet"), 0) << rows.toStdString();
    EXPECT_EQ(sum("secsMous", "Typed"), 0) << "keys are not the mouse: " << rows.toStdString();
    EXPECT_EQ(sum("secsKeyb", "Pointed"), 0) << "the pointer is not the keyboard: " << rows.toStdString();
}

class EndToEndBlind : public ::testing::TestWithParam<bool> {};

// No display at all, or a Wayland session whose X11 server (started here as a
// stand-in for its guest server) cannot see the native applications in front.
TEST_P(EndToEndBlind, NothingIsRecordedAndTheUserIsToldOnce)
{
    const bool wayland = GetParam();
    XSession x;
    QStringList env{"QT_LOGGING_RULES=hourwright*.debug=true"};
    if (wayland) {
        ASSERT_TRUE(x.Start());
        env << "DISPLAY=" + x.Display() << "XDG_SESSION_TYPE=wayland";
    } else {
        env << "DISPLAY=" << "XDG_SESSION_TYPE=";
    }
    QTemporaryDir config;
    ProcessRunner app(HW_BINARY, config.path(), env);
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(WaitUntil([&] { return app.Output().count("hourwright.heartbeat:") >= 2; }, 60000))
        << app.Output().toStdString();
    ASSERT_TRUE(app.Signal(SIGTERM, 30000));
    EXPECT_EQ(app.ExitCode(), 0);
    EXPECT_EQ(app.Output().count("cannot see which application is in front"), 1) << app.Output().toStdString();
    EXPECT_EQ(app.Output().contains("Wayland session"), wayland);
    StoreReader db(QDir(config.path()).filePath("Hourwright Data"));
    EXPECT_EQ(db.Count("SELECT COUNT(*) FROM processes"), 0);
    EXPECT_EQ(db.Column("SELECT action FROM launchStats ORDER BY rowid"), (QStringList{"0", "1"}));
}

INSTANTIATE_TEST_SUITE_P(Sessions, EndToEndBlind, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WaylandSession" : "NoDisplay"; });

// A desktop session that ends without a session manager takes the X server with it:
// the toolkit then ends the program on its own, and what was gathered must still be
// written.
TEST(EndToEndServerGone, TheQuitSequenceStillRuns)
{
    XSession x;
    ASSERT_TRUE(x.Start());
    const quint32 term = x.StartApp("xterm", {}, "XTerm");
    ASSERT_TRUE(term);
    ASSERT_TRUE(x.Activate(term));

    QTemporaryDir config;
    QStringList env = x.Environment();
    // Drawn on that server too, as on a desktop: the toolkit's own connection breaks.
    env << "QT_LOGGING_RULES=hourwright.heartbeat.debug=true" << "QT_QPA_PLATFORM=xcb";
    ProcessRunner app(HW_BINARY, config.path(), env);
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(WaitUntil([&] { return app.Output().count("hourwright.heartbeat:") >= 3; }, 60000))
        << app.Output().toStdString();

    x.StopServer();
    ASSERT_TRUE(WaitUntil([&] { return !app.IsRunning(); }, 30000)) << app.Output().toStdString();
    EXPECT_EQ(app.ExitStatus(), QProcess::NormalExit) << app.Output().toStdString();

    StoreReader db(QDir(config.path()).filePath("Hourwright Data"));
    EXPECT_EQ(db.Column("SELECT action FROM launchStats ORDER BY rowid"), (QStringList{"0", "1"}))
        << app.Output().toStdString();
    EXPECT_GE(db.Count("SELECT SUM(secsActive) FROM processes"), 2)
        << db.Column("SELECT app || ' ' || secsActive FROM processes").join(", ").toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(config.path()).filePath("Hourwright Prefs")));
}

} // namespace
