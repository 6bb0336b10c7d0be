// Hourwright on a headless GNOME Shell: the focused window from our own shell
// extension, the idle time from mutter's idle monitor. First the probes on their own,
// then the program: two terminals in front in turn (one with a desktop entry, one
// without), keys pressed through a remote desktop session, the extension disabled
// while it runs, and a quit by SIGTERM. Skipped only where the shell cannot run.

#include "GnomeSession.h"

#include "platform/gnome/GnomeProbes.h"

#include "support/ProcessRunner.h"
#include "support/StoreReader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

using hw::test::GnomeSession;
using hw::test::ProcessRunner;
using hw::test::StoreReader;
using hw::test::WaitUntil;

// The extension variant this shell loads: the "imports" one before GNOME 45.
QString ExtensionFolder()
{
    QProcess p;
    p.start(QStringLiteral("gnome-shell"), {QStringLiteral("--version")});
    p.waitForFinished(30000);
    const QString version = QString::fromLocal8Bit(p.readAll()).section(QLatin1Char(' '), 2).trimmed();
    const int major = version.section(QLatin1Char('.'), 0, 0).toInt();
    return QStringLiteral(HW_SOURCE_DIR "/gnome-extension/") + (major >= 45 ? "gnome-45" : "gnome-43");
}

const QMap<QString, QString> kEntries = {
    {QStringLiteral("hw-first"),
     QStringLiteral("[Desktop Entry]\nType=Application\nName=Hourwright Test First\nExec=foot\n")}};

class GnomeEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString problem;
        bool cannotRun = false;
        if (!shell.Start(ExtensionFolder(), kEntries, &problem, &cannotRun)) {
            if (cannotRun)
                GTEST_SKIP() << "no headless GNOME Shell here: " << problem.toStdString();
            FAIL() << problem.toStdString();
        }
        // The first terminal keeps itself busy, so that its processor share shows.
        first = shell.StartTerminal(QStringLiteral("hw-first"),
                                    {QStringLiteral("sh"), QStringLiteral("-c"),
                                     QStringLiteral("while :; do seq 300; sleep 0.02; done")});
        second = shell.StartTerminal(QStringLiteral("hw.second"));
        ASSERT_GT(first, 0) << shell.ShellOutput().toStdString();
        ASSERT_GT(second, 0) << shell.ShellOutput().toStdString();
    }

    GnomeSession shell;
    qint64 first = 0;
    qint64 second = 0;
};

TEST_F(GnomeEndToEnd, ProbesFollowTheFocusTheIdleTimeAndTheExtensionsState)
{
    // The probes read desktop entries from where the shell does.
    qputenv("XDG_DATA_HOME", QFile::encodeName(shell.AppEnvironment().filter("XDG_DATA_HOME=").value(0).mid(14)));
    QString why;
    auto probes = hw::GnomeProbes::Open(&why, shell.BusAddress());
    ASSERT_TRUE(probes) << why.toStdString();

    const auto frontIs = [&](qint64 pid, const char* name) {
        quint64 id = 0;
        const bool ok = WaitUntil(
            [&] {
                id = probes->FrontProcess();
                return id && probes->ProcessPID(id) == quint32(pid);
            },
            30000);
        EXPECT_TRUE(ok) << "front pid " << (id ? probes->ProcessPID(id) : 0) << ", wanted " << pid << ": "
                        << probes->Blindness().toStdString();
        EXPECT_EQ(probes->ProcessName(id), QString::fromUtf8(name));
    };
    ASSERT_TRUE(shell.Focus(first));
    frontIs(first, "Hourwright Test First"); // the desktop entry's name
    ASSERT_TRUE(shell.Focus(second));
    frontIs(second, "hw.second"); // no entry: the window class
    EXPECT_TRUE(probes->Blindness().isEmpty());
    EXPECT_FALSE(probes->TellsInputDevices());

    // Idle time grows without input and drops at a key pressed through the remote
    // desktop session (which mutter handles a moment after the call returns).
    qint64 before = 0;
    ASSERT_TRUE(WaitUntil([&] { return (before = probes->IdleForMilliseconds()) >= 1500; }, 30000));
    ASSERT_TRUE(shell.PressKey());
    qint64 after = 0;
    EXPECT_TRUE(WaitUntil([&] { return (after = probes->IdleForMilliseconds()) < before; }, 30000))
        << "idle " << before << " ms before the key, " << after << " ms after";

    // Disabled: nothing seen, the line says so, and enabling it brings the focus back.
    ASSERT_TRUE(shell.DisableExtension());
    ASSERT_TRUE(WaitUntil([&] { return !probes->CanSee() && probes->State().CanEnable(); }, 30000))
        << probes->Blindness().toStdString();
    EXPECT_TRUE(probes->Blindness().contains("disabled")) << probes->Blindness().toStdString();
    EXPECT_EQ(probes->FrontProcess(), 0u);
    probes->EnableExtension();
    ASSERT_TRUE(WaitUntil([&] { return probes->CanSee(); }, 30000)) << probes->Blindness().toStdString();
    frontIs(second, "hw.second");
}

TEST_F(GnomeEndToEnd, RecordsBothTerminalsAndNothingOnceTheExtensionIsDisabled)
{
    ASSERT_TRUE(shell.Focus(first));
    QTemporaryDir config;
    QStringList env = shell.AppEnvironment();
    env << QStringLiteral("QT_LOGGING_RULES=hourwright*.debug=true");
    ProcessRunner app(HW_BINARY, config.path(), env);
    ASSERT_TRUE(app.Start());
    const auto heartbeats = [&] { return int(app.Output().count("hourwright.heartbeat:")); };
    // Time passes by heartbeats, however slowly a loaded machine delivers them.
    const auto beats = [&](int n, const std::function<void()>& act = {}) {
        const int target = heartbeats() + n;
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
    ASSERT_TRUE(beats(1)) << app.Output().toStdString();
    ASSERT_TRUE(app.Output().contains("GNOME Wayland session")) << app.Output().toStdString();
    ASSERT_TRUE(beats(4, [&] { shell.PressKey(); })) << app.Output().toStdString();
    ASSERT_TRUE(shell.Focus(second));
    ASSERT_TRUE(beats(3));

    ASSERT_TRUE(shell.DisableExtension());
    const int atDisable = heartbeats();
    ASSERT_TRUE(WaitUntil([&] { return app.Output().contains("Not recording: Hourwright's GNOME Shell extension is "
                                                             "disabled: enable it with"); },
                          60000))
        << app.Output().toStdString();
    ASSERT_TRUE(beats(3));

    ASSERT_TRUE(app.Signal(SIGTERM, 30000));
    EXPECT_EQ(app.ExitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.ExitCode(), 0);
    const QString output = app.Output();

    StoreReader db(QDir(config.path()).filePath("Hourwright Data"));
    const std::string rows = db.Column("SELECT app || ' ' || secsActive || ' user ' || secsUser || ' keys ' || "
                                       "secsKeyb || ' mouse ' || secsMous || ' other ' || secsOthr || ' cpu ' || "
                                       "averageCPU FROM processes")
                                 .join(", ")
                                 .toStdString();
    EXPECT_EQ(db.Column("SELECT app FROM processes GROUP BY app ORDER BY app"),
              (QStringList{"Hourwright Test First", "hw.second"}))
        << rows << output.toStdString();
    EXPECT_GE(db.Count("SELECT SUM(secsActive) FROM processes WHERE app = 'Hourwright Test First'"), 4) << rows;
    EXPECT_GE(db.Count("SELECT SUM(secsActive) FROM processes WHERE app = 'hw.second'"), 2) << rows;
    // Keys came within the last minute throughout: every second is the user's; and
    // GNOME tells no device.
    EXPECT_EQ(db.Count("SELECT SUM(secsUser) FROM processes"), db.Count("SELECT SUM(secsActive) FROM processes"))
        << rows;
    EXPECT_EQ(db.Count("SELECT COALESCE(SUM(secsKeyb + secsMous + secsOthr), 0) FROM processes"), 0) << rows;
    // The PIDs the extension told: the busy terminal's processor share is measured.
    EXPECT_TRUE(output.contains(QStringLiteral("pid %1").arg(first))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("pid %1").arg(second))) << output.toStdString();
    EXPECT_GT(db.Count("SELECT COUNT(*) FROM processes WHERE app = 'Hourwright Test First' AND averageCPU > 0"), 0)
        << rows;
    // Nothing recorded once the extension was disabled: the second under way then may
    // still count, no later one.
    const qint64 recorded = db.Count("SELECT SUM(secsActive) FROM processes");
    EXPECT_LE(recorded, atDisable + 1) << rows << output.toStdString();
    EXPECT_GE(heartbeats(), atDisable + 3);
}

// A GNOME session whose bus has no shell on it: the program says so in its own words,
// not as a desktop it can never record on, and records nothing.
TEST(GnomeWithoutShell, SaysWhyAndRecordsNothing)
{
    QTemporaryDir dir;
    const QString socket = dir.filePath("bus");
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--address=unix:path=") + socket, QStringLiteral("--nofork")});
    if (!bus.waitForStarted(10000))
        GTEST_SKIP() << "dbus-daemon cannot be started here";
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(socket); }, 20000));
    QTemporaryDir config;
    ProcessRunner app(HW_BINARY, config.path(),
                      {QStringLiteral("XDG_SESSION_TYPE=wayland"), QStringLiteral("XDG_CURRENT_DESKTOP=GNOME"),
                       QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=") + socket, QStringLiteral("DISPLAY="),
                       QStringLiteral("QT_LOGGING_RULES=hourwright*.debug=true")});
    ASSERT_TRUE(app.Start());
    const auto heartbeats = [&] { return int(app.Output().count("hourwright.heartbeat:")); };
    ASSERT_TRUE(WaitUntil([&] { return heartbeats() >= 3; }, 60000)) << app.Output().toStdString();
    ASSERT_TRUE(app.Signal(SIGTERM, 30000));
    EXPECT_EQ(app.ExitCode(), 0);
    hw::test::StopProcess(&bus);
    const QString output = app.Output();
    EXPECT_TRUE(output.contains("Not recording: GNOME Shell does not answer on the session bus")) << output.toStdString();
    EXPECT_FALSE(output.contains("It works in an X11 desktop session")) << output.toStdString();
    StoreReader db(QDir(config.path()).filePath("Hourwright Data"));
    EXPECT_EQ(db.Count("SELECT COUNT(*) FROM processes"), 0);
}

} // namespace
