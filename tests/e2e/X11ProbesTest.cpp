// The X11 probes against a real X server: which window is in front with and without
// a window manager (and with a dead one's leftovers), whose process it is and what
// the desktop calls it, keys held versus locks switched on, pointer, idle time, pen.

#include "XSession.h"

#include "platform/ProcFs.h"
#include "platform/x11/X11Probes.h"
#include "support/ProcessRunner.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <unistd.h>

namespace {

using hw::test::WaitUntil;
using hw::test::XSession;

// Every case runs twice: with the probes that listen for changes, and with those that
// ask every second. Both must give the same answers.
std::string ModeName(const ::testing::TestParamInfo<hw::X11Probes::Mode>& info)
{
    return info.param == hw::X11Probes::Mode::Listen ? "Listening" : "Polling";
}

class X11ProbesTest : public ::testing::TestWithParam<hw::X11Probes::Mode> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.Start()) << "Xvfb did not start";
        QString why;
        probes = hw::X11Probes::Open(x.Display().toLocal8Bit(), &why, QStringLiteral("/proc"), GetParam());
        ASSERT_TRUE(probes) << why.toStdString();
        ASSERT_EQ(probes->Listens(), GetParam() == hw::X11Probes::Mode::Listen);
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

TEST_P(X11ProbesTest, TheWindowManagersActiveWindowNamesTheProcessAndItsDesktopName)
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

TEST_P(X11ProbesTest, LeftoversOfAWindowManagerThatExitedAreIgnored)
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

TEST_P(X11ProbesTest, AWindowManagerSeenAliveAndThenGoneIsNoLongerBelieved)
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

TEST_P(X11ProbesTest, WithoutAWindowManagerTheFocusDecidesAndPointerRootIsNobody)
{
    EXPECT_EQ(probes->FrontProcess(), 0u) << "a fresh server's focus is PointerRoot";
    qint64 pid = 0;
    const quint32 w = x.StartApp("xterm", {}, "XTerm", &pid);
    ASSERT_TRUE(w);
    ASSERT_TRUE(x.Activate(w));
    EXPECT_TRUE(FrontBecomes(IdOf(pid)));
    EXPECT_EQ(probes->ProcessName(IdOf(pid)), "XTerm");
}

TEST_P(X11ProbesTest, AKeyCountsWhileHeldButALockSwitchedOnDoesNot)
{
    EXPECT_FALSE(probes->KeysDown().any());
    ASSERT_FALSE(x.Xdotool({"keydown", "shift"}).isNull());
    EXPECT_TRUE(WaitUntil([&] { return probes->KeysDown().any(); }, 10000));
    ASSERT_FALSE(x.Xdotool({"keyup", "shift"}).isNull());
    EXPECT_TRUE(WaitUntil([&] { return probes->KeysDown().none(); }, 10000));

    ASSERT_FALSE(x.Xdotool({"key", "Caps_Lock"}).isNull()); // pressed and released: the lock is on
    probes->BareRoundTrip(); // the release has arrived
    EXPECT_TRUE(x.Tool("xset", {"q"}).contains(QRegularExpression("Caps Lock:\\s+on")));
    EXPECT_FALSE(probes->KeysDown().any());
}

TEST_P(X11ProbesTest, PointerButtonsAndIdleTime)
{
    // Moved as a device moves it: an absolute move of xdotool is a warp, which no
    // device did (and a listening probe does not hear).
    // A round trip on the probes' own connection after each tool: the tool's input was
    // handled before it, so its events have arrived (listening hears them, and a loaded
    // server may send them a moment after the tool has ended).
    ASSERT_FALSE(x.Xdotool({"mousemove", "122", "45", "mousemove_relative", "1", "0"}).isNull());
    probes->BareRoundTrip();
    const hw::PointerState p = probes->Pointer();
    EXPECT_EQ(p.x, 123);
    EXPECT_EQ(p.y, 45);
    EXPECT_FALSE(p.buttonDown);
    ASSERT_FALSE(x.Xdotool({"mousedown", "1"}).isNull());
    probes->BareRoundTrip();
    EXPECT_TRUE(probes->Pointer().buttonDown);
    ASSERT_FALSE(x.Xdotool({"mouseup", "1"}).isNull());
    probes->BareRoundTrip();
    EXPECT_FALSE(probes->Pointer().buttonDown);

    const qint64 justAfter = probes->IdleForMilliseconds();
    EXPECT_LT(justAfter, 10000);
    QThread::msleep(600);
    EXPECT_GE(probes->IdleForMilliseconds(), justAfter + 500) << "idle time grows while nobody touches anything";
}

TEST_P(X11ProbesTest, WithoutATabletThereIsNoPen)
{
    EXPECT_EQ(probes->PenDeviceCount(), 0);
    const hw::PenState pen = probes->Pen();
    EXPECT_EQ(pen.pressure, 0.0);
    EXPECT_EQ(pen.buttons, 0);
}

TEST_P(X11ProbesTest, AServerThatGoesAwayIsNoticedAndAnswersNothing)
{
    ASSERT_FALSE(x.Xdotool({"mousemove", "200", "100"}).isNull());
    EXPECT_TRUE(probes->CanSee());
    x.StopServer();
    EXPECT_EQ(probes->FrontProcess(), 0u);
    EXPECT_FALSE(probes->CanSee());
    EXPECT_EQ(probes->Pointer().x, 0);
    EXPECT_FALSE(probes->KeysDown().any());
}

INSTANTIATE_TEST_SUITE_P(BothWays, X11ProbesTest,
                         ::testing::Values(hw::X11Probes::Mode::Listen, hw::X11Probes::Mode::Poll), ModeName);

TEST(X11ProbesOpen, ADisplayThatDoesNotExistGivesAReason)
{
    QString why;
    EXPECT_FALSE(hw::X11Probes::Open(":4999", &why));
    EXPECT_TRUE(why.contains(":4999")) << why.toStdString();
}

// A client of the test's own, making windows that say of themselves what a test
// wants: the owner they claim, the machine they claim to run on, their class.
class OwnClient {
public:
    explicit OwnClient(const QString& display) : c(xcb_connect(display.toLocal8Bit().constData(), nullptr))
    {
        if (!xcb_connection_has_error(c))
            screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    }
    ~OwnClient() { xcb_disconnect(c); }
    bool Ok() const { return screen != nullptr; }

    quint32 Window(const QByteArray& wmClass, std::optional<quint32> pid, const QByteArray& machine)
    {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
        if (!wmClass.isEmpty())
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                                quint32(wmClass.size()), wmClass.constData());
        if (pid)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &*pid);
        if (!machine.isEmpty())
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8,
                                quint32(machine.size()), machine.constData());
        xcb_map_window(c, w);
        Sync();
        return w;
    }
    // Without a window manager the keyboard focus names the front window.
    void Focus(quint32 w)
    {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
        Sync();
    }
    void SetClass(quint32 w, const QByteArray& wmClass)
    {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, quint32(wmClass.size()),
                            wmClass.constData());
        Sync();
    }
    void Destroy(quint32 w)
    {
        xcb_destroy_window(c, w);
        Sync();
    }

private:
    xcb_atom_t Atom(const char* name)
    {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
        std::free(r);
        return a;
    }
    void Sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

    xcb_connection_t* c;
    xcb_screen_t* screen = nullptr;
};

// A server without X-Resource cannot name a window's owner: what the window claims
// in _NET_WM_PID is all there is, believed only for a window of this machine.
class X11ClaimsTest : public ::testing::TestWithParam<hw::X11Probes::Mode> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.Start({"-extension", "X-Resource"})) << "Xvfb did not start";
        probes = hw::X11Probes::Open(x.Display().toLocal8Bit(), nullptr, QStringLiteral("/proc"), GetParam());
        ASSERT_TRUE(probes);
        client = std::make_unique<OwnClient>(x.Display());
        ASSERT_TRUE(client->Ok());
    }
    quint64 FrontAfterFocus(quint32 w)
    {
        client->Focus(w);
        quint64 id = 0;
        WaitUntil([&] { return (id = probes->FrontProcess()) != 0; }, 10000);
        return id;
    }

    XSession x;
    std::unique_ptr<hw::X11Probes> probes;
    std::unique_ptr<OwnClient> client;
};

TEST_P(X11ClaimsTest, AClaimedPidCountsOnlyForAWindowOfThisMachine)
{
    const quint32 self = quint32(::getpid()); // a process that surely runs here
    const QByteArray here = QSysInfo::machineHostName().toLocal8Bit();
    const struct {
        const char* what;
        QByteArray machine;
        bool believed;
    } cases[] = {
        {"this host", here, true},
        {"this host in capitals", here.toUpper(), true},
        {"localhost", "localhost", true},
        {"another host (ssh -X)", "elsewhere.example.org", false},
        {"no machine said", "", false},
    };
    for (const auto& c : cases) {
        const quint32 w = client->Window(QByteArray("claim\0Claim\0", 12), self, c.machine);
        const quint64 id = FrontAfterFocus(w);
        ASSERT_NE(id, 0u) << c.what;
        EXPECT_EQ(probes->ProcessPID(id), c.believed ? self : 0u) << c.what;
        EXPECT_EQ(probes->ProcessName(id), "Claim") << c.what;
        client->Destroy(w);
    }
}

TEST_P(X11ClaimsTest, AWindowGoneBeforeItsNameIsReadTakesItsProcesssNameOrDesktop)
{
    const quint32 self = quint32(::getpid());
    const quint32 local = client->Window(QByteArray("gone\0Gone\0", 10), self, "localhost");
    const quint64 localId = FrontAfterFocus(local);
    const quint32 remote = client->Window(QByteArray("far\0Far\0", 8), self, "elsewhere.example.org");
    const quint64 remoteId = FrontAfterFocus(remote);
    ASSERT_TRUE(localId && remoteId);
    client->Destroy(local);
    client->Destroy(remote);
    EXPECT_EQ(probes->ProcessName(localId), hw::ReadProcStat("/proc", self).comm);
    EXPECT_EQ(probes->ProcessName(remoteId), "Desktop") << "no window, no process: the fixed name";
}

TEST_P(X11ClaimsTest, AClassLongerThanAnyNameIsCutBetweenCharacters)
{
    // 5000 two-byte characters: more than the probe reads, so the reply ends inside
    // one of them; the name keeps 1024 whole ones.
    QByteArray cls = "inst";
    cls += '\0';
    for (int i = 0; i < 5000; ++i)
        cls += "\xc3\xa9"; // é
    cls += '\0';
    const quint64 id = FrontAfterFocus(client->Window(cls, quint32(::getpid()), "localhost"));
    ASSERT_NE(id, 0u);
    EXPECT_EQ(probes->ProcessName(id), QString(1024, QChar(0xe9)));
}

INSTANTIATE_TEST_SUITE_P(BothWays, X11ClaimsTest,
                         ::testing::Values(hw::X11Probes::Mode::Listen, hw::X11Probes::Mode::Poll), ModeName);

// Without MIT-SCREEN-SAVER the server cannot say how long nobody touched anything:
// the probes measure it from what they see, and say once that they do.
class X11ProbesWithoutScreenSaver : public ::testing::TestWithParam<hw::X11Probes::Mode> {};

TEST_P(X11ProbesWithoutScreenSaver, IdleTimeIsMeasuredFromTheInputSeen)
{
    XSession x;
    ASSERT_TRUE(x.Start({"-extension", "MIT-SCREEN-SAVER"}));
    static QStringList said;
    said.clear();
    QLoggingCategory::setFilterRules("hourwright.debug=true");
    const QtMessageHandler before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& ctx, const QString& m) {
        if (ctx.category && QByteArray(ctx.category) == "hourwright")
            said << m;
    });
    auto probes = hw::X11Probes::Open(x.Display().toLocal8Bit(), nullptr, QStringLiteral("/proc"), GetParam());
    qInstallMessageHandler(before);
    QLoggingCategory::setFilterRules({});
    ASSERT_TRUE(probes);
    EXPECT_FALSE(probes->ServerTellsIdleTime());
    EXPECT_EQ(said.filter("MIT-SCREEN-SAVER").size(), 1) << said.join('\n').toStdString();

    probes->IdleForMilliseconds(); // the first look
    QThread::msleep(1500);
    EXPECT_GE(probes->IdleForMilliseconds(), 1400) << "quiet seconds are idle seconds";
    ASSERT_FALSE(x.Xdotool({"mousemove_relative", "30", "30"}).isNull());
    EXPECT_TRUE(WaitUntil([&] { return probes->IdleForMilliseconds() < 1000; }, 5000)) << "a pointer move";
    QThread::msleep(1200);
    EXPECT_GE(probes->IdleForMilliseconds(), 1100);
    ASSERT_FALSE(x.Xdotool({"key", "a"}).isNull()); // down and up again before the next look
    EXPECT_TRUE(WaitUntil([&] { return probes->IdleForMilliseconds() < 1000; }, 5000)) << "a key tapped";
}

INSTANTIATE_TEST_SUITE_P(BothWays, X11ProbesWithoutScreenSaver,
                         ::testing::Values(hw::X11Probes::Mode::Listen, hw::X11Probes::Mode::Poll), ModeName);

TEST_P(X11ProbesTest, KeysTappedAndPointerWorkedBetweenTwoLooksAreHeardOnce)
{
    ASSERT_TRUE(probes->HearsInputBetweenLooks());
    probes->KeyPressedSinceLastAsk();
    probes->PointerActiveSinceLastAsk();
    // Moved as a device moves it (an absolute move of xdotool is a warp, no input).
    ASSERT_FALSE(x.Xdotool({"mousemove_relative", "30", "20"}).isNull());
    EXPECT_TRUE(WaitUntil([&] { return probes->PointerActiveSinceLastAsk(); }, 5000));
    EXPECT_FALSE(probes->PointerActiveSinceLastAsk()) << "heard once";

    ASSERT_FALSE(x.Xdotool({"key", "a"}).isNull());
    EXPECT_TRUE(WaitUntil([&] { return probes->KeyPressedSinceLastAsk(); }, 5000));
    probes->BareRoundTrip(); // the release has arrived
    EXPECT_FALSE(probes->KeysDown().any()) << "no longer down at the look";
    EXPECT_FALSE(probes->KeyPressedSinceLastAsk());
    EXPECT_FALSE(probes->PointerActiveSinceLastAsk()) << "a key is no pointer work";

    // Moved away and back: the positions at two looks are equal, the work was done.
    ASSERT_FALSE(x.Xdotool({"mousemove_relative", "5", "0", "mousemove_relative", "--", "-5", "0"}).isNull());
    EXPECT_TRUE(WaitUntil([&] { return probes->PointerActiveSinceLastAsk(); }, 5000));
    ASSERT_FALSE(x.Xdotool({"click", "1"}).isNull());
    EXPECT_TRUE(WaitUntil([&] { return probes->PointerActiveSinceLastAsk(); }, 5000)) << "a click";
}

// A key reaches the server from a device and, through it, from the master it
// feeds: read from both, every event would cost twice.
TEST_P(X11ProbesTest, EachRawEventIsReadOnce)
{
    ASSERT_TRUE(probes->HearsInputBetweenLooks());
    probes->BareRoundTrip();
    probes->KeyPressedSinceLastAsk();
    const int before = probes->RawEventsRead();
    ASSERT_FALSE(x.Xdotool({"key", "a", "b"}).isNull());
    EXPECT_TRUE(WaitUntil([&] { return probes->KeyPressedSinceLastAsk(); }, 5000));
    probes->BareRoundTrip(); // the releases have arrived
    probes->KeyPressedSinceLastAsk();
    // Two presses, and their releases where the probes listen for them.
    EXPECT_EQ(probes->RawEventsRead() - before, probes->Listens() ? 4 : 2);
}

} // namespace

namespace {

// What one heartbeat asks the probes, in the loop's order.
struct Look {
    quint64 front = 0;
    QString name;
};
Look Heartbeat(hw::X11Probes& p, bool name)
{
    Look l;
    l.front = p.FrontProcess();
    if (name)
        l.name = p.ProcessName(l.front);
    p.IdleForMilliseconds();
    p.KeyPressedSinceLastAsk();
    p.KeysDown();
    p.PointerActiveSinceLastAsk();
    p.Pointer();
    p.Pen();
    return l;
}

bool ActiveWindowIs(XSession& x, quint32 w)
{
    return WaitUntil(
        [&] {
            return x.Tool("xprop", {"-root", "_NET_ACTIVE_WINDOW"})
                .contains(QStringLiteral("0x%1").arg(w, 0, 16));
        },
        20000);
}

} // namespace

// Counted by the probes at every wait for an answer that had not arrived yet.
TEST_P(X11ProbesTest, AQuietSecondAsksNothingWhileListeningAndANewFrontWindowCostsTwoRoundTrips)
{
    ASSERT_TRUE(x.StartWindowManager());
    qint64 pid1 = 0, pid2 = 0;
    const quint32 w1 = x.StartApp("xterm", {}, "XTerm", &pid1);
    const quint32 w2 = x.StartApp("uxterm", {}, "UXTerm", &pid2);
    ASSERT_TRUE(w1 && w2);
    ASSERT_TRUE(x.Activate(w1));
    ASSERT_TRUE(FrontBecomes(IdOf(pid1)));
    Heartbeat(*probes, false);

    int before = probes->RoundTrips();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Heartbeat(*probes, false).front, IdOf(pid1));
    const int quiet = probes->RoundTrips() - before;
    if (probes->Listens())
        EXPECT_EQ(quiet, 0) << "nothing changed: nothing to ask";
    else
        EXPECT_EQ(quiet, 3) << "one batch a second";

    // A window never in front before: its owner and class are new.
    ASSERT_TRUE(x.Activate(w2));
    ASSERT_TRUE(ActiveWindowIs(x, w2));
    before = probes->RoundTrips();
    const Look l = Heartbeat(*probes, true);
    EXPECT_EQ(l.front, IdOf(pid2));
    EXPECT_EQ(l.name, "UXTerm");
    EXPECT_LE(probes->RoundTrips() - before, 2);
    EXPECT_GE(probes->RoundTrips() - before, 1);
}

// The front window changes its class while in front (a program that renames itself):
// its name is read afresh, not from what was asked when it came to the front.
TEST_P(X11ProbesTest, AFrontWindowThatChangesItsClassIsNamedByTheNewOne)
{
    ASSERT_TRUE(x.StartWindowManager());
    OwnClient client(x.Display());
    ASSERT_TRUE(client.Ok());
    const quint32 w = client.Window(QByteArray("one\0One\0", 8), std::nullopt, {});
    ASSERT_TRUE(x.Activate(w));
    ASSERT_TRUE(ActiveWindowIs(x, w));
    const Look first = Heartbeat(*probes, true);
    ASSERT_EQ(first.front, IdOf(::getpid())) << "the test's own client owns it";
    EXPECT_EQ(first.name, "One");

    client.SetClass(w, QByteArray("two\0Two\0", 8));
    const Look second = Heartbeat(*probes, true);
    EXPECT_EQ(second.front, first.front);
    EXPECT_EQ(second.name, "Two");
    EXPECT_EQ(probes->ProcessName(second.front), "Two");
}

// The session's own helper: a second application of the same class is found by its
// own window, not by the first one's (a search that takes either condition would).
TEST(XSessionStartApp, ASecondWindowOfTheSameClassIsTheNewProcesss)
{
    XSession x;
    ASSERT_TRUE(x.Start());
    qint64 pid1 = 0, pid2 = 0;
    const quint32 w1 = x.StartApp("xterm", {}, "XTerm", &pid1);
    const quint32 w2 = x.StartApp("xterm", {}, "XTerm", &pid2);
    ASSERT_TRUE(w1 && w2);
    EXPECT_NE(w1, w2);
    EXPECT_EQ(x.Xdotool({"getwindowpid", QString::number(w2)}).trimmed(), QString::number(pid2));
}
