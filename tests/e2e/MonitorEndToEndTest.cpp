// The real program's monitor window on a store with a week of use, in a real X server
// with a window manager: xdotool clicks the view buttons and picks a range from the
// range button's menu; after a quit by SIGTERM with the window open, the preference
// file holds the chosen view and range and the store is intact and closed.

#include "XSession.h"

#include "../../bench/reports/StoreGenerator.h"
#include "prefs/BPrefs.h"
#include "support/ProcessRunner.h"
#include "support/StoreReader.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

using hw::test::ProcessRunner;
using hw::test::StoreReader;
using hw::test::XSession;

// Toolbar places in window coordinates below the menu bar, style "Big Icons with
// Labels": the row is laid out from the left, so they do not depend on the width.
constexpr int kTimelineX = 117, kPrefsX = 187, kRangeX = 262, kApplicationsX = 46, kToolbarY = 28;

// Whether the range menu of that process is on the screen: a window the window
// manager leaves alone (override-redirect) and taller than a one-line tool tip, the
// other such window a hovered toolbar button may show.
bool MenuShown(XSession& x, qint64 pid)
{
    const QString windows = x.Xdotool({"search", "--onlyvisible", "--pid", QString::number(pid)});
    for (const QString& w : windows.split('\n', Qt::SkipEmptyParts)) {
        const QString info = x.Tool("xwininfo", {"-id", w});
        const QRegularExpressionMatch height = QRegularExpression("Height: (\\d+)").match(info);
        if (info.contains("Override Redirect State: yes") && height.captured(1).toInt() > 100)
            return true;
    }
    return false;
}

TEST(MonitorEndToEnd, ViewAndRangeChosenWithTheMouseAreRemembered)
{
    QTemporaryDir config;
    const QString store = QDir(config.path()).filePath("Hourwright Data");
    hw::bench::GeneratorOptions o;
    const QDateTime now = QDateTime::currentDateTime();
    o.lastDay = now.date();
    o.days = 7;
    o.endSegmentOfLastDay = (now.time().hour() * 60 + now.time().minute()) / 5;
    QString error;
    const qint64 seeded = hw::bench::GenerateStore(store, o, &error);
    ASSERT_GT(seeded, 0) << error.toStdString();

    XSession x;
    ASSERT_TRUE(x.Start());
    ASSERT_TRUE(x.StartWindowManager());
    QStringList env = x.Environment();
    env << "QT_QPA_PLATFORM=xcb";
    ProcessRunner app(HW_BINARY, config.path(), env);
    ASSERT_TRUE(app.Start());
    const QString found = x.Tool("xdotool", {"search", "--sync", "--onlyvisible", "--name", "Hourwright Monitor"}, 60000);
    ASSERT_FALSE(found.trimmed().isEmpty()) << app.Output().toStdString();
    const QString window = found.split('\n').first().trimmed();
    ASSERT_TRUE(x.Activate(window.toUInt()));
    QThread::msleep(800);

    // About the menu bar's height: the toolbar band starts below it and is 56 high.
    const int menuBar = 21;
    auto click = [&](int px, int py) {
        ASSERT_FALSE(x.Xdotool({"mousemove", "--window", window, QString::number(px), QString::number(py)}).isNull());
        ASSERT_FALSE(x.Xdotool({"click", "1"}).isNull());
        QThread::msleep(500);
    };
    click(kPrefsX, menuBar + kToolbarY);
    click(kApplicationsX, menuBar + kToolbarY);
    click(kTimelineX, menuBar + kToolbarY);
    // The range menu: it opens with no row active; three steps down is "This Week".
    // The keys go to the menu only once it is there, and the quit waits until it has
    // gone (the row is chosen as it closes): a loaded machine may take its time.
    click(kRangeX, menuBar + kToolbarY);
    ASSERT_TRUE(hw::test::WaitUntil([&] { return MenuShown(x, app.Pid()); }, 20000)) << "the range menu did not open";
    for (int i = 0; i < 3; ++i)
        x.Xdotool({"key", "Down"});
    x.Xdotool({"key", "Return"});
    ASSERT_TRUE(hw::test::WaitUntil([&] { return !MenuShown(x, app.Pid()); }, 20000)) << "the range menu stayed open";

    ASSERT_TRUE(app.IsRunning()) << app.Output().toStdString();
    ASSERT_TRUE(app.Signal(SIGTERM, 30000));
    EXPECT_EQ(app.ExitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.ExitCode(), 0) << app.Output().toStdString();

    hw::PrefsEnv pe;
    pe.folder = config.path();
    hw::BPrefs prefs(pe);
    EXPECT_EQ(prefs.Lookup("monitorPanel", -1).ToInt(-1), 1);
    EXPECT_EQ(prefs.Lookup("rangeXBar", -1).ToInt(-1), 2);
    EXPECT_EQ(prefs.Lookup("xbarStyle", -1).ToInt(-1), 0);
    EXPECT_TRUE(prefs.HasKey("monitorWidth"));

    StoreReader db(store);
    // The seeded week is all there, and the run was logged from launch to quit.
    EXPECT_GE(db.Count("SELECT COUNT(*) FROM processes"), seeded);
    EXPECT_EQ(db.Count("SELECT COUNT(*) FROM launchStats"), 2);
}

} // namespace
