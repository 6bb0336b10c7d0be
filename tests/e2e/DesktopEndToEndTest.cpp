// Hourwright as a desktop user meets it, on a real X server: a later launch brings
// the running copy's window back and ends at once, a copy killed with SIGKILL leaves
// nothing that blocks the next one, two stores run side by side, and the tray icon
// sits in a real tray and quits the program from its menu.

#include "XSession.h"

#include "support/ProcessRunner.h"
#include "support/StoreReader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using hw::test::ProcessRunner;
using hw::test::StoreReader;
using hw::test::WaitUntil;
using hw::test::XSession;

class DesktopEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.Start());
        ASSERT_TRUE(x.StartWindowManager());
    }

    std::unique_ptr<ProcessRunner> Launch(const QString& config, const QStringList& extra = {})
    {
        QStringList env = x.Environment();
        env << "QT_QPA_PLATFORM=xcb" << extra;
        auto p = std::make_unique<ProcessRunner>(HW_BINARY, config, env);
        EXPECT_TRUE(p->Start());
        return p;
    }

    // The visible monitor window of that process; 0 when there is none.
    quint32 MonitorWindow(const ProcessRunner& p)
    {
        // --all: xdotool's conditions are otherwise joined by "or".
        const QString out = x.Xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(p.Pid()), "--name",
                                       "^Hourwright Monitor$"});
        return out.split('\n', Qt::SkipEmptyParts).value(0).toUInt();
    }
    quint32 WaitForMonitor(const ProcessRunner& p, int timeoutMs = 30000)
    {
        quint32 w = 0;
        WaitUntil([&] { return (w = MonitorWindow(p)) != 0; }, timeoutMs);
        return w;
    }

    XSession x;
};

QString LauncherKey(const QString& key)
{
    QFile f(HW_SOURCE_DIR "/resources/linux/hourwright.desktop");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n'))
        if (line.startsWith(key + "="))
            return line.mid(key.size() + 1);
    return {};
}

TEST_F(DesktopEndToEnd, LaterLaunchBringsTheRunningCopyForwardAndEnds)
{
    QTemporaryDir config;
    auto first = Launch(config.path());
    quint32 window = WaitForMonitor(*first);
    ASSERT_NE(window, 0u) << first->Output().toStdString();

    // The launcher's StartupWMClass is the class the toolkit gives the window, and
    // the window carries the icon.
    const QString wmClass = x.Tool("xprop", {"-id", QString::number(window), "WM_CLASS"});
    EXPECT_TRUE(wmClass.contains(QStringLiteral(", \"%1\"").arg(LauncherKey("StartupWMClass")))) << wmClass.toStdString();
    EXPECT_TRUE(x.Tool("xprop", {"-id", QString::number(window), "_NET_WM_ICON"}).contains("_NET_WM_ICON(CARDINAL) = "));

    // Closed by the user through the window manager: the program keeps running.
    ASSERT_TRUE(x.Activate(window));
    x.Xdotool({"key", "alt+F4"});
    ASSERT_TRUE(WaitUntil([&] { return MonitorWindow(*first) == 0; }, 10000));
    EXPECT_TRUE(first->IsRunning());

    auto second = Launch(config.path());
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(WaitUntil([&] { return !second->IsRunning(); }, 10000));
    EXPECT_LT(t.elapsed(), 1000);
    std::printf("a later launch ended after %lld ms\n", t.elapsed());
    EXPECT_EQ(second->ExitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->ExitCode(), 0) << second->Output().toStdString();
    EXPECT_EQ(WaitForMonitor(*first, 10000) != 0, true) << first->Output().toStdString();

    // No tray in this session, and no complaint about it either.
    EXPECT_FALSE(first->Output().contains("QSystemTrayIcon")) << first->Output().toStdString();
    EXPECT_FALSE(first->Output().contains("tray", Qt::CaseInsensitive)) << first->Output().toStdString();

    // The later launch never opened the store: one launch is recorded.
    ASSERT_TRUE(first->Signal(SIGTERM, 30000));
    EXPECT_EQ(first->ExitCode(), 0);
    StoreReader db(QDir(config.path()).filePath("Hourwright Data"));
    EXPECT_EQ(db.Count("SELECT COUNT(*) FROM launchStats WHERE action = 0"), 1);
}

// Whether a later launch has sent its request and waits for the answer: the one
// thing it waits for in poll() before it would open a display.
bool WaitsForTheAnswer(qint64 pid)
{
    QFile wchan(QStringLiteral("/proc/%1/wchan").arg(pid));
    return wchan.open(QIODevice::ReadOnly) && wchan.readAll().contains("poll");
}

// Closed with the menu's shortcut and brought back by a later launch, several times
// in a row: the window that comes back must stay, not flash and vanish. In every
// other round the program is busy when the user acts (stopped, as a loaded machine
// may leave it for a while): the Ctrl+W and the launch's request then wait side by
// side, and the request may be read first; the Ctrl+W was given first all the same.
TEST_F(DesktopEndToEnd, WindowBroughtBackByALaterLaunchStays)
{
    QTemporaryDir config;
    auto first = Launch(config.path());
    quint32 window = WaitForMonitor(*first);
    ASSERT_NE(window, 0u) << first->Output().toStdString();
    const pid_t pid = pid_t(first->Pid());
    ASSERT_GT(pid, 0); // signals to 0 would reach the test's whole process group

    for (int round = 1; round <= 8; ++round) {
        const bool busy = round % 2 == 0;
        SCOPED_TRACE(busy ? "busy program, round " + std::to_string(round) : "round " + std::to_string(round));
        ASSERT_TRUE(x.Activate(window));
        std::unique_ptr<ProcessRunner> later;
        if (busy) {
            ::kill(pid, SIGSTOP);
            // The key goes to the focused window through the server, as a user's would.
            x.Xdotool({"key", "ctrl+w"});
            later = Launch(config.path());
            const bool waits = WaitUntil([&] { return WaitsForTheAnswer(later->Pid()); }, 20000);
            ::kill(pid, SIGCONT);
            ASSERT_TRUE(waits) << later->Output().toStdString();
        } else {
            x.Xdotool({"key", "ctrl+w"});
            ASSERT_TRUE(WaitUntil([&] { return MonitorWindow(*first) == 0; }, 20000)) << "Ctrl+W did not close it";
            later = Launch(config.path());
        }
        ASSERT_TRUE(WaitUntil([&] { return !later->IsRunning(); }, 20000));
        EXPECT_EQ(later->ExitCode(), 0) << later->Output().toStdString();
        ASSERT_TRUE(first->IsRunning());
        window = WaitForMonitor(*first, 20000);
        ASSERT_NE(window, 0u) << first->Output().toStdString();

        // Looked at throughout the five seconds after the hand-over: the same window,
        // shown all the time.
        QElapsedTimer watch;
        watch.start();
        QString info;
        while (watch.elapsed() < 5000) {
            info = x.Tool("xwininfo", {"-id", QString::number(window)});
            if (!info.contains("IsViewable"))
                break;
            QThread::msleep(200);
        }
        ASSERT_TRUE(info.contains("IsViewable"))
            << "the window went away after " << watch.elapsed() << " ms: " << info.toStdString()
            << first->Output().toStdString();
        EXPECT_EQ(MonitorWindow(*first), window);
    }
    ASSERT_TRUE(first->Signal(SIGTERM, 30000));
    EXPECT_EQ(first->ExitCode(), 0);
}

TEST_F(DesktopEndToEnd, CopyKilledWithSigkillLeavesNoObstacle)
{
    QTemporaryDir config;
    auto killed = Launch(config.path());
    ASSERT_NE(WaitForMonitor(*killed), 0u) << killed->Output().toStdString();
    ASSERT_TRUE(killed->Signal(SIGKILL));

    auto next = Launch(config.path());
    const quint32 window = WaitForMonitor(*next);
    ASSERT_NE(window, 0u) << next->Output().toStdString();
    EXPECT_TRUE(next->IsRunning());

    // And it is the copy that later launches reach.
    x.Xdotool({"windowminimize", QString::number(window)});
    ASSERT_TRUE(WaitUntil([&] { return MonitorWindow(*next) == 0; }, 10000));
    auto later = Launch(config.path());
    ASSERT_TRUE(WaitUntil([&] { return !later->IsRunning(); }, 10000));
    EXPECT_EQ(later->ExitCode(), 0) << later->Output().toStdString();
    EXPECT_NE(WaitForMonitor(*next, 10000), 0u);
    ASSERT_TRUE(next->Signal(SIGTERM, 30000));
    EXPECT_EQ(next->ExitCode(), 0);
}

TEST_F(DesktopEndToEnd, TwoStoresRunSideBySideAndBothRecord)
{
    ASSERT_NE(x.StartApp("xterm", {}, "XTerm"), 0u);
    QTemporaryDir configA, configB;
    const QStringList beats = {"QT_LOGGING_RULES=hourwright.heartbeat.debug=true"};
    auto a = Launch(configA.path(), beats);
    auto b = Launch(configB.path(), beats);
    const auto heartbeats = [](ProcessRunner& p) { return int(p.Output().count("hourwright.heartbeat:")); };
    ASSERT_TRUE(WaitUntil([&] { return heartbeats(*a) >= 3 && heartbeats(*b) >= 3; }, 60000))
        << a->Output().toStdString() << b->Output().toStdString();
    ASSERT_TRUE(a->IsRunning() && b->IsRunning());

    ASSERT_TRUE(a->Signal(SIGTERM, 30000));
    ASSERT_TRUE(b->Signal(SIGTERM, 30000));
    EXPECT_EQ(a->ExitCode(), 0);
    EXPECT_EQ(b->ExitCode(), 0);
    // The quit closes the current segment, so each store holds what its copy saw.
    for (const QString& dir : {configA.path(), configB.path()}) {
        StoreReader db(QDir(dir).filePath("Hourwright Data"));
        EXPECT_GE(db.Count("SELECT COUNT(*) FROM processes"), 1) << dir.toStdString();
        EXPECT_EQ(db.Count("SELECT COUNT(*) FROM launchStats WHERE action = 1"), 1) << dir.toStdString();
    }
}

// The windows of the given program's processes, id and WM_CLASS, from the tree below
// a window.
QStringList TreeBelow(XSession& x, quint32 window)
{
    return x.Tool("xwininfo", {"-tree", "-id", QString::number(window)}).split('\n');
}

TEST_F(DesktopEndToEnd, TrayIconSitsInTheTrayAndItsQuitEndsTheProgram)
{
    qint64 trayPid = 0;
    quint32 tray = 0;
    // Now and then, on a loaded machine, trayer lives but never maps its panel (its
    // windows made, the panel 1x32 and unmapped half a minute later): a second
    // trayer is started in its place, as a user would.
    for (int attempt = 0; attempt < 2 && tray == 0; ++attempt) {
        if (trayPid > 0) {
            ::kill(pid_t(trayPid), SIGKILL);
            WaitUntil([&] { return ::kill(pid_t(trayPid), 0) != 0; }, 5000);
        }
        tray = x.StartApp("trayer", {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "32",
                                     "--SetDockType", "true", "--transparent", "false"},
                          "trayer", &trayPid);
    }
    // What the display held when even the second did not come up tells why next time.
    ASSERT_NE(tray, 0u) << "trayer did not come up; it is "
                        << (trayPid > 0 && ::kill(pid_t(trayPid), 0) == 0 ? "running" : "gone") << "; its windows: "
                        << x.Xdotool({"search", "--pid", QString::number(trayPid)}).toStdString() << "; the tree: "
                        << x.Tool("xwininfo", {"-root", "-tree"}).left(4000).toStdString();

    QTemporaryDir config;
    auto app = Launch(config.path());
    ASSERT_NE(WaitForMonitor(*app), 0u) << app->Output().toStdString();

    // The icon is a window of ours embedded in the tray's window.
    quint32 icon = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const QString& line : TreeBelow(x, tray)) {
                if (!line.contains("(\"hourwright\" \"Hourwright\")"))
                    continue;
                const QRegularExpressionMatch m = QRegularExpression("(0x[0-9a-f]+)").match(line);
                icon = m.captured(1).toUInt(nullptr, 16);
                return icon != 0;
            }
            return false;
        },
        20000))
        << TreeBelow(x, tray).join('\n').toStdString();

    // Its menu's Quit ends the program through the ordinary quit sequence.
    x.Xdotool({"mousemove", "--window", QString::number(icon), "4", "4"});
    x.Xdotool({"click", "3"});
    ASSERT_TRUE(WaitUntil(
        [&] {
            const QString menus = x.Xdotool({"search", "--onlyvisible", "--pid", QString::number(app->Pid())});
            return menus.split('\n', Qt::SkipEmptyParts).size() >= 3; // monitor window, icon, menu
        },
        10000));
    x.Xdotool({"key", "q"});
    ASSERT_TRUE(WaitUntil([&] { return !app->IsRunning(); }, 20000)) << app->Output().toStdString();
    EXPECT_EQ(app->ExitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app->ExitCode(), 0);
    StoreReader db(QDir(config.path()).filePath("Hourwright Data"));
    EXPECT_EQ(db.Count("SELECT COUNT(*) FROM launchStats WHERE action = 1"), 1);
}

} // namespace
