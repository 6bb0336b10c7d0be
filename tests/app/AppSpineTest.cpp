// The spine with real processes: launch and quit rows, the quit signals, and a
// second running copy that must write nothing.

#include "app/App.h"
#include "support/ProcessRunner.h"
#include "support/StoreReader.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

using hw::test::ProcessRunner;
using hw::test::StoreReader;
using hw::test::WaitUntil;

namespace {

class AppSpineTest : public ::testing::Test {
protected:
    QString DataPath() const { return QDir(dir.path()).filePath(QStringLiteral("Hourwright Data")); }
    qint64 Launches()
    {
        if (!QFileInfo::exists(DataPath()))
            return 0;
        StoreReader db(DataPath(), /*quiet=*/true);
        return db.Count("SELECT COUNT(*) FROM launchStats WHERE action = 0");
    }
    // The running copy keeps its lock on the file it opened; the next launch makes
    // and takes a new one.
    void MoveInstanceLockAside()
    {
        const QString lock = QDir(dir.path()).filePath(".hourwright-instance.lock");
        ASSERT_TRUE(QFile::exists(lock));
        ASSERT_TRUE(QFile::rename(lock, lock + ".aside"));
    }
    QStringList Actions()
    {
        StoreReader db(DataPath());
        return db.Column("SELECT action FROM launchStats ORDER BY rowid");
    }

    QTemporaryDir dir;
};

class QuitBySignal : public AppSpineTest, public ::testing::WithParamInterface<int> {};

TEST_P(QuitBySignal, RunsTheQuitSequence)
{
    ProcessRunner app(HW_BINARY, dir.path());
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(WaitUntil([&] { return Launches() == 1; }, 20000)) << app.Output().toStdString();
    ASSERT_TRUE(app.Signal(GetParam()));
    EXPECT_EQ(app.ExitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.ExitCode(), 0);
    EXPECT_EQ(Actions(), (QStringList{"0", "1"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitBySignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

TEST_F(AppSpineTest, ASecondCopyWritesNothingAndShowsNothing)
{
    ProcessRunner first(HW_BINARY, dir.path());
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(WaitUntil([&] { return Launches() == 1; }, 20000)) << first.Output().toStdString();

    // A later launch only hands over to the running copy; a copy that does not meet
    // it there (its instance lock file replaced, as a copy of another version would
    // have its own) meets the store's lock.
    MoveInstanceLockAside();
    ProcessRunner second(HW_BINARY, dir.path(), {"QT_LOGGING_RULES=hourwright.debug=true"});
    ASSERT_TRUE(second.Start());
    ASSERT_TRUE(WaitUntil([&] { return second.Output().contains("this copy writes nothing"); }, 20000))
        << second.Output().toStdString();
    ASSERT_TRUE(second.Signal(SIGTERM));
    EXPECT_EQ(second.ExitCode(), 0);
    EXPECT_FALSE(second.Output().contains("must now quit")) << second.Output().toStdString();
    EXPECT_EQ(Actions(), QStringList{"0"});

    ASSERT_TRUE(first.Signal(SIGTERM));
    EXPECT_EQ(Actions(), (QStringList{"0", "1"}));
}

TEST_F(AppSpineTest, ASecondCopyStillWritesNothingOnceTheFirstHasQuit)
{
    ProcessRunner first(HW_BINARY, dir.path());
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(WaitUntil([&] { return Launches() == 1; }, 20000)) << first.Output().toStdString();
    // Past the instance lock: a launch that meets it would only hand over.
    MoveInstanceLockAside();
    ProcessRunner second(HW_BINARY, dir.path(), {"QT_LOGGING_RULES=hourwright.debug=true"});
    ASSERT_TRUE(second.Start());
    ASSERT_TRUE(WaitUntil([&] { return second.Output().contains("this copy writes nothing"); }, 20000))
        << second.Output().toStdString();

    // The lock is free from here on, but what the second copy sampled overlaps what
    // the first stored, and its launch was never recorded.
    ASSERT_TRUE(first.Signal(SIGTERM));
    EXPECT_EQ(Actions(), (QStringList{"0", "1"}));
    ASSERT_TRUE(second.Signal(SIGTERM));
    EXPECT_EQ(second.ExitCode(), 0);
    EXPECT_EQ(Actions(), (QStringList{"0", "1"}));
}

TEST_F(AppSpineTest, RestartAfterACrashTakesTheLockAgain)
{
    {
        ProcessRunner crashed(HW_BINARY, dir.path());
        ASSERT_TRUE(crashed.Start());
        ASSERT_TRUE(WaitUntil([&] { return Launches() == 1; }, 20000));
        ASSERT_TRUE(crashed.Signal(SIGKILL));
    }
    ProcessRunner next(HW_BINARY, dir.path());
    ASSERT_TRUE(next.Start());
    ASSERT_TRUE(WaitUntil([&] { return Launches() == 2; }, 20000)) << next.Output().toStdString();
    ASSERT_TRUE(next.Signal(SIGTERM));
    EXPECT_EQ(Actions(), (QStringList{"0", "0", "1"}));
}

TEST_F(AppSpineTest, AQuitThatComesBeforeTheStartLeavesNothingHalfDone)
{
    // A signal can be read by the event loop before the queued start-up runs.
    hw::AppEnv env;
    env.dataFolder = dir.path();
    env.showWindows = false;
    env.interactiveAlerts = false;
    hw::App app(env);
    app.Quit();
    app.Open();
    EXPECT_FALSE(app.Mgr().IsStoreOpen());
    EXPECT_FALSE(app.Mgr().Heartbeat && app.Mgr().Heartbeat->isActive());
    EXPECT_FALSE(QFileInfo::exists(DataPath())) << "a launch row would have no quit row";
}

} // namespace
