// The real program's menu shortcuts in a real X server: Ctrl+2 shows the timeline,
// F1 opens the help file built beside the program through the desktop's opener (a
// recorder named xdg-open, first on PATH, so no viewer ever starts), Ctrl+W closes
// the window while sampling goes on.

#include "XSession.h"

#include "support/ProcessRunner.h"

#include "prefs/BPrefs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

#include <csignal>

namespace {

using hw::test::ProcessRunner;
using hw::test::WaitUntil;
using hw::test::XSession;

TEST(MenuEndToEnd, ShortcutsSwitchTheViewOpenTheHelpAndCloseTheWindow)
{
    QTemporaryDir config;
    QTemporaryDir bin;
    const QString record = QDir(bin.path()).filePath("opened.txt");
    {
        QFile opener(QDir(bin.path()).filePath("xdg-open"));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        // Written aside and renamed: the test reads the record as soon as it exists,
        // which on a loaded machine came between the shell's creating it and writing.
        opener.write(
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.part' && mv '%1.part' '%1'\n").arg(record).toUtf8());
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    XSession x;
    ASSERT_TRUE(x.Start());
    ASSERT_TRUE(x.StartWindowManager());
    QStringList env = x.Environment();
    env << "QT_QPA_PLATFORM=xcb" << QStringLiteral("PATH=%1:%2").arg(bin.path(), qEnvironmentVariable("PATH"));
    ProcessRunner app(HW_BINARY, config.path(), env);
    ASSERT_TRUE(app.Start());
    const QString found = x.Tool("xdotool", {"search", "--sync", "--onlyvisible", "--name", "Hourwright Monitor"}, 60000);
    ASSERT_FALSE(found.trimmed().isEmpty()) << app.Output().toStdString();
    const QString window = found.split('\n').first().trimmed();
    ASSERT_TRUE(x.Activate(window.toUInt()));
    QThread::msleep(800);

    x.Xdotool({"key", "--window", window, "ctrl+2"});
    QThread::msleep(500);
    x.Xdotool({"key", "--window", window, "F1"});
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(record); }, 20000)) << app.Output().toStdString();
    QFile opened(record);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    const QString arg = QString::fromUtf8(opened.readAll()).trimmed();
    EXPECT_TRUE(arg.endsWith(QLatin1String("/hourwright.pdf"))) << arg.toStdString();
    EXPECT_TRUE(QFileInfo(QUrl(arg).isLocalFile() ? QUrl(arg).toLocalFile() : arg).isFile()) << arg.toStdString();

    x.Xdotool({"key", "--window", window, "ctrl+w"});
    ASSERT_TRUE(WaitUntil([&] {
        return x.Tool("xdotool", {"search", "--onlyvisible", "--name", "Hourwright Monitor"}).trimmed().isEmpty();
    }, 20000));
    ASSERT_TRUE(app.IsRunning()) << "closing the window does not quit";
    ASSERT_TRUE(app.Signal(SIGTERM, 30000));
    EXPECT_EQ(app.ExitCode(), 0) << app.Output().toStdString();

    hw::PrefsEnv pe;
    pe.folder = config.path();
    hw::BPrefs prefs(pe);
    EXPECT_EQ(prefs.Lookup("monitorPanel", -1).ToInt(-1), 1);
}

} // namespace
