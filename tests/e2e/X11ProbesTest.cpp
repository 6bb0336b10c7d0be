// The X11 probes against a real X server: which window is in front with and without
// a window manager (and with a dead one's leftovers), whose process it is and what
// the desktop calls it, keys held versus locks switched on, pointer, idle time, pen.

#include "XSession.h"

#include "platform/ProcFs.h"
#include "platform/x11/X11Probes.h"
#include "support/ProcessRunner.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

namespace {

using hw::test::WaitUntil;
using hw::test::XSession;

class X11ProbesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.Start()) << "Xvfb did not start";
        QString why;
        probes = hw::X11Probes::Open(x.Display().toLocal8Bit(), &why);
        ASSERT_TRUE(probes) << why.toStdString();
    }
    // The id the probes should give a process: its PID and its start time.
    static quint64 IdOf(qint64 pid)
    {
        const hw::ProcStat st = hw::ReadProcStat(QStringLiteral("/proc"), quint32(pid));
        return (quint64(pid) << 32) | quint32(st.startTicks);
    }
    bool FrontBecomes(quint64 id)
    {
        return WaitUntil([&] { return probes->FrontProcess() == id; }, 20000);
    }

    XSession x;
    std::unique_ptr<hw::X11Probes> probes;
};

TEST_F(X11ProbesTest, TheWindowManagersActiveWindowNamesTheProcessAndItsDesktopName)
{
    ASSERT_TRUE(x.StartWindowManager());
    qint64 pid1 = 0, pid2 = 0;
    const quint32 w1 = x.StartApp("xterm", {}, "XTerm", &pid1);
    const quint32 w2 = x.StartApp("uxterm", {}, "UXTerm", &pid2);
    ASSERT_TRUE(w1 && w2);

    ASSERT_TRUE(x.Activate(w1));
    ASSERT_TRUE(FrontBecomes(IdOf(pid1)));
    EXPECT_EQ(probes->ProcessPID(IdOf(pid1)), quint32(pid1));
    EXPECT_EQ(probes->ProcessName(IdOf(pid1)), "XTerm");

    ASSERT_TRUE(x.Activate(w2));
    ASSERT_TRUE(FrontBecomes(IdOf(pid2)));
    EXPECT_EQ(probes->ProcessName(IdOf(pid2)), "UXTerm");
    EXPECT_NE(IdOf(pid1), IdOf(pid2));
}

TEST_F(X11ProbesTest, LeftoversOfAWindowManagerThatExitedAreIgnored)
{
    qint64 pid1 = 0, pid2 = 0;
    const quint32 w1 = x.StartApp("xterm", {}, "XTerm", &pid1);
    const quint32 w2 = x.StartApp("uxterm", {}, "UXTerm", &pid2);
    ASSERT_TRUE(w1 && w2);
    // What a window manager that died leaves behind: an active window, and a check
    // window that no longer exists.
    ASSERT_FALSE(x.Tool("xprop", {"-root", "-f", "_NET_ACTIVE_WINDOW", "32x", "-set", "_NET_ACTIVE_WINDOW",
                                  QString::number(w1)})
                     .isNull());
    ASSERT_FALSE(x.Tool("xprop", {"-root", "-f", "_NET_SUPPORTING_WM_CHECK", "32x", "-set",
                                  "_NET_SUPPORTING_WM_CHECK", "0x7fff00"})
                     .isNull());
    ASSERT_TRUE(x.Activate(w2));
    EXPECT_TRUE(FrontBecomes(IdOf(pid2)));
}

TEST_F(X11ProbesTest, AWindowManagerSeenAliveAndThenGoneIsNoLongerBelieved)
{
    ASSERT_TRUE(x.StartWindowManager());
    qint64 pid1 = 0, pid2 = 0;
    const quint32 w1 = x.StartApp("xterm", {}, "XTerm", &pid1);
    const quint32 w2 = x.StartApp("uxterm", {}, "UXTerm", &pid2);
    ASSERT_TRUE(w1 && w2);
    ASSERT_TRUE(x.Activate(w1));
    ASSERT_TRUE(FrontBecomes(IdOf(pid1)));
    x.StopWindowManager();
    ASSERT_TRUE(x.Activate(w2)); // now by the focus alone
    EXPECT_TRUE(FrontBecomes(IdOf(pid2)));
}

TEST_F(X11ProbesTest, WithoutAWindowManagerTheFocusDecidesAndPointerRootIsNobody)
{
    EXPECT_EQ(probes->FrontProcess(), 0u) << "a fresh server's focus is PointerRoot";
    qint64 pid = 0;
    const quint32 w = x.StartApp("xterm", {}, "XTerm", &pid);
    ASSERT_TRUE(w);
    ASSERT_TRUE(x.Activate(w));
    EXPECT_TRUE(FrontBecomes(IdOf(pid)));
    EXPECT_EQ(probes->ProcessName(IdOf(pid)), "XTerm");
}

TEST_F(X11ProbesTest, AKeyCountsWhileHeldButALockSwitchedOnDoesNot)
{
    EXPECT_FALSE(probes->KeysDown().any());
    ASSERT_FALSE(x.Xdotool({"keydown", "shift"}).isNull());
    EXPECT_TRUE(WaitUntil([&] { return probes->KeysDown().any(); }, 10000));
    ASSERT_FALSE(x.Xdotool({"keyup", "shift"}).isNull());
    EXPECT_TRUE(WaitUntil([&] { return probes->KeysDown().none(); }, 10000));

    ASSERT_FALSE(x.Xdotool({"key", "Caps_Lock"}).isNull()); // pressed and released: the lock is on
    EXPECT_TRUE(x.Tool("xset", {"q"}).contains(QRegularExpression("Caps Lock:\\s+on")));
    EXPECT_FALSE(probes->KeysDown().any());
}

TEST_F(X11ProbesTest, PointerButtonsAndIdleTime)
{
    ASSERT_FALSE(x.Xdotool({"mousemove", "123", "45"}).isNull());
    const hw::PointerState p = probes->Pointer();
    EXPECT_EQ(p.x, 123);
    EXPECT_EQ(p.y, 45);
    EXPECT_FALSE(p.buttonDown);
    ASSERT_FALSE(x.Xdotool({"mousedown", "1"}).isNull());
    EXPECT_TRUE(probes->Pointer().buttonDown);
    ASSERT_FALSE(x.Xdotool({"mouseup", "1"}).isNull());
    EXPECT_FALSE(probes->Pointer().buttonDown);

    const qint64 justAfter = probes->IdleForMilliseconds();
    EXPECT_LT(justAfter, 10000);
    QThread::msleep(600);
    EXPECT_GE(probes->IdleForMilliseconds(), justAfter + 500) << "idle time grows while nobody touches anything";
}

TEST_F(X11ProbesTest, WithoutATabletThereIsNoPen)
{
    EXPECT_EQ(probes->PenDeviceCount(), 0);
    const hw::PenState pen = probes->Pen();
    EXPECT_EQ(pen.pressure, 0.0);
    EXPECT_EQ(pen.buttons, 0);
}

TEST_F(X11ProbesTest, AServerThatGoesAwayIsNoticedAndAnswersNothing)
{
    ASSERT_FALSE(x.Xdotool({"mousemove", "200", "100"}).isNull());
    EXPECT_TRUE(probes->CanSee());
    x.StopServer();
    EXPECT_EQ(probes->FrontProcess(), 0u);
    EXPECT_FALSE(probes->CanSee());
    EXPECT_EQ(probes->Pointer().x, 0);
    EXPECT_FALSE(probes->KeysDown().any());
}

TEST(X11ProbesOpen, ADisplayThatDoesNotExistGivesAReason)
{
    QString why;
    EXPECT_FALSE(hw::X11Probes::Open(":4999", &why));
    EXPECT_TRUE(why.contains(":4999")) << why.toStdString();
}

} // namespace
