// The Wayland probes against a headless sway: the front window's application id and
// name, its PID where exactly one client fits the id, and the seat's idle time.

#include "KWinSession.h"
#include "WaylandSession.h"

#include "platform/wayland/WaylandProbes.h"
#include "support/ProcessRunner.h"

#include <QFile>
#include <QDir>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>
#include <gtest/gtest.h>

namespace {

using hw::test::WaitUntil;
using hw::test::WaylandSession;

TEST(WaylandProbesOnSway, FrontWindowNamePidAndIdleTime)
{
    WaylandSession sway;
    if (!sway.Start())
        GTEST_SKIP() << "no headless sway here: " << sway.Problem().toStdString();
    // A terminal with a process name of its own, whose id fits it; and one of two
    // plain foot processes, which no id can tell apart.
    const QString copy = sway.TerminalCopy("hwterm");
    ASSERT_FALSE(copy.isEmpty());
    qint64 ownPid = 0;
    ASSERT_TRUE(sway.StartTerminal("hwterm", &ownPid, copy));
    ASSERT_TRUE(sway.StartTerminal("foot"));
    ASSERT_TRUE(sway.StartTerminal("foot.second"));

    QString why;
    auto probes = hw::WaylandProbes::Open(QFile::encodeName(sway.Socket()), &why);
    ASSERT_TRUE(probes) << why.toStdString();
    EXPECT_EQ(probes->WindowSource(), "zwlr_foreign_toplevel_manager_v1");
    EXPECT_EQ(probes->IdleSource(), "org_kde_kwin_idle"); // sway 1.7 has no ext_idle_notifier_v1
    EXPECT_FALSE(probes->TellsInputDevices());

    const auto frontBecomes = [&](const QString& appId, quint64* id, QString name = {}) {
        if (name.isEmpty())
            name = appId;
        if (!sway.Focus(appId))
            return false;
        return WaitUntil(
            [&] {
                *id = probes->FrontProcess();
                return *id && probes->ProcessName(*id) == name;
            },
            10000);
    };
    quint64 own = 0;
    ASSERT_TRUE(frontBecomes("hwterm", &own));
    EXPECT_EQ(probes->ProcessPID(own), quint32(ownPid)) << "the one client named like the id";
    EXPECT_TRUE(probes->CanSee());

    // The desktop entry of foot names it; the second id has no entry and is its own name.
    quint64 plain = 0;
    ASSERT_TRUE(frontBecomes("foot", &plain, "Foot"));
    EXPECT_EQ(probes->ProcessPID(plain), 0u) << "two foot processes fit: no guess";
    quint64 second = 0;
    ASSERT_TRUE(frontBecomes("foot.second", &second));
    EXPECT_EQ(probes->ProcessPID(second), 0u);
    EXPECT_NE(second, plain) << "a stand-in per application id";
    quint64 again = 0;
    ASSERT_TRUE(frontBecomes("foot", &again, "Foot"));
    EXPECT_EQ(again, plain) << "stand-ins stay for the run";

    // Input through the virtual keyboard resets the seat's idle time; without it the
    // idle time grows from the notification's timeout on.
    ASSERT_TRUE(WaitUntil([&] { return probes->IdleForMilliseconds() >= 400; }, 10000));
    ASSERT_TRUE(sway.Type("x"));
    EXPECT_TRUE(WaitUntil([&] { return probes->IdleForMilliseconds() < 200; }, 5000));

    // A background window renaming itself as fast as it can: read once a second, the
    // probes keep up, stay connected and keep the front window.
    ASSERT_TRUE(sway.StartTerminal("hw.flood", nullptr, "foot",
                                   {"sh", "-c", "i=0; while :; do printf '\\033]2;%d\\007' $i; i=$((i+1)); done"}));
    ASSERT_TRUE(frontBecomes("foot", &again, "Foot"));
    for (int i = 0; i < 5; ++i) {
        QThread::msleep(1000);
        EXPECT_TRUE(probes->CanSee());
        EXPECT_EQ(probes->FrontProcess(), plain);
    }

    sway.KillCompositor();
    EXPECT_TRUE(WaitUntil([&] { return !probes->CanSee(); }, 5000));
    EXPECT_EQ(probes->FrontProcess(), 0u);
}

} // namespace

namespace {

using hw::test::KWinSession;

TEST(WaylandProbesOnKWin, FrontWindowWithThePidKWinTells)
{
    KWinSession kwin;
    QString problem;
    if (!kwin.Start({QFile::symLinkTarget("/proc/self/exe")}, &problem))
        GTEST_SKIP() << "no KWin here: " << problem.toStdString();
    QString why;
    auto probes = hw::WaylandProbes::Open(QFile::encodeName(kwin.Socket()), &why);
    if (!probes && why.contains("desktop entry"))
        GTEST_SKIP() << "KWin keeps its window list from this test: " << why.toStdString();
    ASSERT_TRUE(probes) << why.toStdString();
    EXPECT_EQ(probes->WindowSource(), "org_kde_plasma_window_management");
    EXPECT_EQ(probes->IdleSource(), "ext_idle_notifier_v1");

    const auto frontIs = [&](const char* appId, quint64* id) {
        return WaitUntil(
            [&] {
                *id = probes->FrontProcess();
                return *id && probes->ProcessName(*id).compare(appId, Qt::CaseInsensitive) == 0;
            },
            30000);
    };
    quint64 id = 0;
    // A window that maps is activated: the first terminal, then the second.
    ASSERT_TRUE(frontIs("HwFirst", &id)) << "front: " << (id ? probes->ProcessName(id).toStdString() : "none");
    ASSERT_TRUE(kwin.StartSecondTerminal());
    ASSERT_TRUE(frontIs("HwSecond", &id)) << "front: " << (id ? probes->ProcessName(id).toStdString() : "none");
    const quint32 second = kwin.TerminalPid("HwSecond");
    ASSERT_NE(second, 0u);
    EXPECT_EQ(probes->ProcessPID(id), second) << "KWin tells the PID";

    // When it closes, KWin activates the other one.
    ::kill(pid_t(second), SIGTERM);
    ASSERT_TRUE(frontIs("HwFirst", &id)) << "front: " << (id ? probes->ProcessName(id).toStdString() : "none");
    EXPECT_EQ(probes->ProcessPID(id), kwin.TerminalPid("HwFirst"));
}

} // namespace
