// The GNOME probes' state, fed what the session bus brings without a shell: the
// extension's focus signals and answers, its name vanishing, each state GNOME Shell
// gives the extension with the line the user reads, and a locked screen.

#include "platform/gnome/GnomeProbes.h"
#include "platform/gnome/GnomeState.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using hw::GnomeState;

QVariantMap Info(double state, const char* error = nullptr)
{
    QVariantMap m{{QStringLiteral("state"), state}, {QStringLiteral("uuid"), QString::fromLatin1(hw::gnome::kExtensionUuid)}};
    if (error)
        m.insert(QStringLiteral("error"), QString::fromUtf8(error));
    return m;
}

TEST(GnomeState, FollowsTheFocusAndKeepsNoMadeUpApplicationId)
{
    GnomeState s;
    s.NameAppeared();
    EXPECT_FALSE(s.Sees()) << "nothing told yet: nothing known";
    EXPECT_FALSE(s.Problem().isEmpty());

    s.SetFocus(QStringLiteral("org.example.Editor.desktop"), QStringLiteral("editor"), 4242);
    ASSERT_TRUE(s.Front());
    EXPECT_EQ(s.Front()->appId, "org.example.Editor");
    EXPECT_EQ(s.Front()->wmClass, "editor");
    EXPECT_EQ(s.Front()->pid, 4242u);
    EXPECT_TRUE(s.Problem().isEmpty());

    // A window the shell matched to no application: its "window:N" id is no name.
    s.SetFocus(QStringLiteral("window:17"), QStringLiteral("hw.first"), 77);
    ASSERT_TRUE(s.Front());
    EXPECT_EQ(s.Front()->appId, "");
    EXPECT_EQ(s.Front()->wmClass, "hw.first");

    // No focused window at all (the desktop): known, and empty.
    s.SetFocus({}, {}, 0);
    ASSERT_TRUE(s.Front());
    EXPECT_EQ(*s.Front(), GnomeState::Focus{});
}

TEST(GnomeState, AVanishedNameForgetsTheFocusAndIgnoresLateAnswers)
{
    GnomeState s;
    s.NameAppeared();
    s.SetFocus(QStringLiteral("org.example.Editor.desktop"), QStringLiteral("editor"), 4242);
    s.NameVanished();
    EXPECT_FALSE(s.Sees());
    EXPECT_EQ(s.ExtensionState(), GnomeState::Extension::Unasked) << "the shell is asked again why";
    // An answer to a call made before the name went away says nothing about now.
    s.SetFocus(QStringLiteral("org.example.Editor.desktop"), QStringLiteral("editor"), 4242);
    EXPECT_FALSE(s.Sees());

    // It comes back: the focus must be told anew before anything is recorded.
    s.NameAppeared();
    EXPECT_FALSE(s.Sees());
    s.SetFocus(QStringLiteral("org.example.Terminal.desktop"), QStringLiteral("term"), 99);
    EXPECT_EQ(s.Front()->appId, "org.example.Terminal");
}

TEST(GnomeState, EachExtensionStateHasItsOwnLineAndOnlyADisabledOneCanBeEnabled)
{
    struct Case {
        const char* what;
        std::function<void(GnomeState&)> set;
        const char* says;
        bool canEnable;
    };
    const std::vector<Case> cases = {
        {"enabled but silent", [](GnomeState& s) { s.SetExtensionInfo(Info(1)); }, "enabled but does not answer", false},
        {"disabled", [](GnomeState& s) { s.SetExtensionInfo(Info(2)); }, "gnome-extensions enable hourwright-focus@", true},
        {"all user extensions off",
         [](GnomeState& s) {
             s.SetUserExtensionsEnabled(false);
             s.SetExtensionInfo(Info(2));
         },
         "disable-user-extensions false", true},
        {"error", [](GnomeState& s) { s.SetExtensionInfo(Info(3, "TypeError: x is\nundefined")); },
         "failed: TypeError: x is undefined; reinstall", false},
        {"error without text", [](GnomeState& s) { s.SetExtensionInfo(Info(3)); }, "gives no reason", false},
        {"out of date", [](GnomeState& s) { s.SetExtensionInfo(Info(4)); }, "not made for this version", false},
        {"unknown to the shell, installed", [](GnomeState& s) { s.SetExtensionInfo({}); }, "log out and in once", false},
        {"unknown to the shell, not installed",
         [](GnomeState& s) {
             s.SetInstalled(false);
             s.SetExtensionInfo({});
         },
         "is not installed: reinstall", false},
        {"no shell", [](GnomeState& s) { s.SetNoShell(); }, "GNOME Shell does not answer", false},
        {"state GNOME may add later", [](GnomeState& s) { s.SetExtensionInfo(Info(6)); }, "is not running", false},
        {"locked while disabled",
         [](GnomeState& s) {
             s.SetExtensionInfo(Info(2));
             s.SetLocked(true);
         },
         "the screen is locked", false},
    };
    for (const Case& c : cases) {
        GnomeState s;
        c.set(s);
        const QString line = s.Problem();
        EXPECT_FALSE(s.Sees()) << c.what;
        EXPECT_TRUE(line.contains(QLatin1String(c.says))) << c.what << ": " << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1Char('\n'))) << c.what << ": one line";
        EXPECT_EQ(s.CanEnable(), c.canEnable) << c.what;
    }
}

TEST(GnomeState, ALockedScreenIsTimeAwayEvenWhileTheExtensionAnswers)
{
    GnomeState s;
    s.NameAppeared();
    s.SetFocus(QStringLiteral("org.example.Editor.desktop"), {}, 1);
    s.SetLocked(true);
    EXPECT_FALSE(s.Sees());
    EXPECT_EQ(s.Problem(), "the screen is locked");
    s.SetLocked(false);
    EXPECT_TRUE(s.Sees());
}

TEST(GnomeDesktop, IsToldByTheCurrentDesktopsNames)
{
    EXPECT_TRUE(hw::IsGnomeDesktop("GNOME"));
    EXPECT_TRUE(hw::IsGnomeDesktop("ubuntu:GNOME"));
    EXPECT_TRUE(hw::IsGnomeDesktop("GNOME-Classic:GNOME"));
    EXPECT_FALSE(hw::IsGnomeDesktop("GNOME-Flashback"));
    EXPECT_FALSE(hw::IsGnomeDesktop("KDE"));
    EXPECT_FALSE(hw::IsGnomeDesktop(""));
}

} // namespace
