// The sampling loop on the probes that listen for changes and on those that ask every
// second, side by side on one scripted X session: both must record the same seconds.
// The session changes the front window, types, holds a key, works the pointer, brings
// a window to the front that then changes its class, and leaves the machine idle for
// over a minute. Each heartbeat runs both loops one after the other, after a round
// trip on each probe's connection, so that both have heard everything done before it.

#include "XSession.h"

#include "platform/Clock.h"
#include "platform/x11/X11Probes.h"
#include "sampling/HourwiseMgr.h"
#include "support/ProcessRunner.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>

namespace {

using hw::test::WaitUntil;
using hw::test::XSession;

struct Loop {
    Loop(hw::X11Probes* p, const hw::FakeClock* clock) : probes(p)
    {
        hw::HourwiseEnv env;
        env.dataFolder = dir.path();
        env.clock = clock;
        env.processProbe = p;
        env.inputProbe = p;
        env.critical = [](const QString& m) { ADD_FAILURE() << m.toStdString(); };
        mgr = std::make_unique<hw::HourwiseMgr>(env);
        mgr->Init();
        mgr->Heartbeat->stop(); // the test beats
    }
    // name -> seconds in front, mouse, keyboard, other, idle
    std::map<QString, std::tuple<int, int, int, int, int>> Seconds() const
    {
        std::map<QString, std::tuple<int, int, int, int, int>> m;
        for (const auto& s : mgr->Mgr)
            m[s->Name] = {s->ActiveSeconds(), s->ActiveMouse(), s->ActiveKeyboard(), s->ActiveOther(), s->IdleSeconds};
        return m;
    }
    hw::X11Probes* probes;
    QTemporaryDir dir;
    std::unique_ptr<hw::HourwiseMgr> mgr;
};

// A window of the test's own whose class it can change.
class ClassWindow {
public:
    explicit ClassWindow(const QString& display) : c(xcb_connect(display.toLocal8Bit().constData(), nullptr)) {}
    ~ClassWindow() { xcb_disconnect(c); }
    quint32 Open(const QByteArray& wmClass)
    {
        if (xcb_connection_has_error(c))
            return 0;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 200, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
        SetClass(wmClass);
        xcb_map_window(c, w);
        Sync();
        return w;
    }
    void SetClass(const QByteArray& wmClass)
    {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, quint32(wmClass.size()),
                            wmClass.constData());
        Sync();
    }

private:
    void Sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
    xcb_connection_t* c;
    xcb_window_t w = 0;
};

class ListeningSamplingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.Start()) << "Xvfb did not start";
        ASSERT_TRUE(x.StartWindowManager());
        QString why;
        listening = hw::X11Probes::Open(x.Display().toLocal8Bit(), &why, QStringLiteral("/proc"),
                                        hw::X11Probes::Mode::Listen);
        polling = hw::X11Probes::Open(x.Display().toLocal8Bit(), &why, QStringLiteral("/proc"), hw::X11Probes::Mode::Poll);
        ASSERT_TRUE(listening && polling) << why.toStdString();
        ASSERT_TRUE(listening->Listens());
        ASSERT_FALSE(polling->Listens());
        // The segment starts on the hour: the session ends long before its 300 s.
        clock.Set(QDateTime(QDate(2026, 3, 12), QTime(14, 0, 0)));
        l = std::make_unique<Loop>(listening.get(), &clock);
        p = std::make_unique<Loop>(polling.get(), &clock);
    }
    void Beat()
    {
        listening->BareRoundTrip();
        polling->BareRoundTrip();
        clock.Advance(1);
        l->mgr->NextProcessFrame();
        p->mgr->NextProcessFrame();
    }
    bool Front(quint32 w)
    {
        if (!x.Activate(w))
            return false;
        return WaitUntil(
            [&] {
                return x.Tool("xprop", {"-root", "_NET_ACTIVE_WINDOW"}).contains(QStringLiteral("0x%1").arg(w, 0, 16));
            },
            20000);
    }
    bool Do(const QStringList& args) { return !x.Xdotool(args).isNull(); }

    XSession x;
    hw::FakeClock clock;
    std::unique_ptr<hw::X11Probes> listening, polling;
    std::unique_ptr<Loop> l, p;
};

TEST_F(ListeningSamplingTest, BothWaysRecordTheSameSeconds)
{
    const quint32 a = x.StartApp("xterm", {}, "XTerm");
    const quint32 b = x.StartApp("uxterm", {}, "UXTerm");
    ClassWindow own(x.Display());
    const quint32 c = own.Open(QByteArray("before\0Before\0", 14));
    ASSERT_TRUE(a && b && c);

    ASSERT_TRUE(Front(a));
    for (int i = 0; i < 3; ++i)
        Beat();
    ASSERT_TRUE(Do({"type", "--delay", "20", "hello"}));
    Beat();
    ASSERT_TRUE(Do({"keydown", "shift"}));
    Beat();
    Beat();
    ASSERT_TRUE(Do({"keyup", "shift"}));
    Beat();
    ASSERT_TRUE(Do({"mousemove_relative", "40", "10"}));
    Beat();
    ASSERT_TRUE(Do({"mousedown", "1"}));
    Beat();
    ASSERT_TRUE(Do({"mouseup", "1"}));
    Beat();

    ASSERT_TRUE(Front(b));
    Beat();
    ASSERT_TRUE(Do({"key", "a"}));
    Beat();
    ASSERT_TRUE(Front(a));
    Beat();

    ASSERT_TRUE(Front(c));
    Beat();
    own.SetClass(QByteArray("after\0After\0", 12));
    Beat();
    EXPECT_EQ(listening->ProcessName(listening->FrontProcess()), "After");
    EXPECT_EQ(polling->ProcessName(polling->FrontProcess()), "After");

    // Over a minute without input, in front of the xterm. The seconds near the minute
    // itself are left out: the two loops look a few milliseconds apart.
    ASSERT_TRUE(Front(a));
    ASSERT_TRUE(Do({"mousemove_relative", "--", "-5", "0"}));
    QElapsedTimer quiet;
    quiet.start();
    Beat();
    int listeningTrips = 0;
    while (quiet.elapsed() < 66000) {
        QThread::msleep(1000);
        if (quiet.elapsed() > 58500 && quiet.elapsed() < 61500)
            continue;
        const int before = listening->RoundTrips();
        Beat();
        listeningTrips += listening->RoundTrips() - before; // the test's own round trip is not counted
    }
    // One question in all: whether the screen saver agrees that a minute has passed.
    EXPECT_LE(listeningTrips, 1) << "a quiet second while listening asks the server nothing";

    const auto seconds = l->Seconds();
    EXPECT_EQ(seconds, p->Seconds());
    // The session did what it was meant to: keys, pointer, idle, three windows.
    ASSERT_TRUE(seconds.count("XTerm") && seconds.count("UXTerm") && seconds.count("Before"));
    const auto [front, mouse, keyboard, other, idle] = seconds.at("XTerm");
    EXPECT_GE(keyboard, 3);
    EXPECT_GE(mouse, 3);
    EXPECT_GE(idle, 3);
    EXPECT_GE(std::get<2>(seconds.at("UXTerm")), 1);
    for (const auto& [name, s] : seconds)
        std::printf("%s: %d s, mouse %d, keyboard %d, other %d, idle %d\n", qPrintable(name), std::get<0>(s),
                    std::get<1>(s), std::get<2>(s), std::get<3>(s), std::get<4>(s));
}

} // namespace
