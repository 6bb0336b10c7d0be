// "Share with My Other Machines" in the application: off by default and then
// invisible to the reports; turned on, it keeps this machine's id across runs and
// writes snapshots on demand, at most hourly while rows were recorded, and at quit.

#include "app/MachineSharing.h"
#include "prefs/BPrefs.h"
#include "reports/HourwiseReports.h"
#include "sampling/HourwiseMgr.h"
#include "support/DamagedStore.h"

#include <QDir>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace hw::test {
namespace {

quint64 InodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

class MachineSharingTest : public ::testing::Test {
protected:
    MachineSharingTest()
    {
        shared = dir.path() + QStringLiteral("/Shared");
        QDir().mkpath(shared);
        HourwiseEnv env;
        env.dataFolder = dir.path();
        env.clock = &clock;
        mgr = std::make_unique<HourwiseMgr>(env);
        mgr->Init();
        mgr->Heartbeat->stop();
        reports = std::make_unique<HourwiseReports>(*mgr, clock);
        prefs = std::make_unique<BPrefs>(PrefsEnv{dir.path(), {}, {}});
        sharing = std::make_unique<MachineSharing>(*prefs, *mgr, *reports, clock);
    }
    ~MachineSharingTest() override
    {
        sharing.reset();
        reports.reset();
        mgr->CleanUp();
    }

    void AddRow()
    {
        mgr->DbWriteMutex(QStringLiteral("INSERT INTO processes (app, stamp, secsActive) VALUES ('Editor', ?, 60)"),
                          {clock.Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:00"))});
    }
    // Waits for the snapshot that is running, and tells whether it succeeded.
    bool Finish()
    {
        if (!sharing->Writer().Running())
            return false;
        sharing->Writer().Wait();
        return sharing->LastResult().ok;
    }

    QTemporaryDir dir;
    QString shared;
    FakeClock clock{QDateTime(QDate(2008, 3, 12), QTime(14, 2, 30))};
    std::unique_ptr<HourwiseMgr> mgr;
    std::unique_ptr<HourwiseReports> reports;
    std::unique_ptr<BPrefs> prefs;
    std::unique_ptr<MachineSharing> sharing;
};

TEST_F(MachineSharingTest, OffByDefaultAndThenNothingHappens)
{
    EXPECT_FALSE(sharing->Enabled());
    EXPECT_EQ(reports->Machines(), nullptr);
    EXPECT_FALSE(sharing->SnapshotNow());
    AddRow();
    clock.Advance(2 * 3600);
    sharing->CheckHourly();
    sharing->SnapshotAtQuit();
    EXPECT_FALSE(sharing->Writer().Running());
    EXPECT_TRUE(QDir(shared).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(sharing->StatusText().isEmpty());
    EXPECT_FALSE(prefs->HasKey(sharingkeys::kMachineId)); // nothing identifies the machine
}

TEST_F(MachineSharingTest, SnapshotsOnDemandHourlyWhileRecordingAndAtQuit)
{
    AddRow();
    sharing->Configure(true, shared);
    ASSERT_TRUE(sharing->Enabled());
    EXPECT_EQ(reports->Machines(), &sharing->Machines());
    const QString id = sharing->Settings().id;
    ASSERT_TRUE(IsMachineId(id));
    // The id is on disk at once, not only after a clean quit.
    {
        BPrefs reread(PrefsEnv{dir.path(), {}, {}});
        EXPECT_EQ(ReadSharingSettings(reread).id, id);
        EXPECT_TRUE(ReadSharingSettings(reread).enabled);
    }
    const QString file = shared + QLatin1Char('/') + SnapshotFileName(QSysInfo::machineHostName(), id);
    EXPECT_EQ(sharing->SnapshotPath(), file);
    ASSERT_TRUE(Finish()) << sharing->LastResult().error.toStdString(); // turning it on shares at once
    quint64 inode = InodeOf(file);
    ASSERT_NE(inode, 0u);

    // Within the hour, or with nothing recorded since: no new snapshot.
    AddRow();
    clock.Advance(59 * 60);
    sharing->CheckHourly();
    EXPECT_FALSE(sharing->Writer().Running());
    clock.Advance(60);
    sharing->CheckHourly();
    ASSERT_TRUE(Finish());
    EXPECT_NE(InodeOf(file), inode);
    inode = InodeOf(file);
    clock.Advance(2 * 3600);
    sharing->CheckHourly();
    EXPECT_FALSE(sharing->Writer().Running());

    // On demand, any time.
    ASSERT_TRUE(sharing->SnapshotNow());
    ASSERT_TRUE(Finish());
    EXPECT_NE(InodeOf(file), inode);

    // At quit, after the last rows and the quit row are stored.
    AddRow();
    mgr->CleanUp();
    sharing->SnapshotAtQuit();
    EXPECT_TRUE(sharing->LastResult().ok) << sharing->LastResult().error.toStdString();
    sql::Database copy;
    ASSERT_FALSE(copy.OpenReadOnly(file));
    sql::Statement st = copy.Prepare(QStringLiteral("SELECT COUNT(*), (SELECT MAX(action) FROM launchStats) FROM processes"));
    ASSERT_TRUE(st.Next());
    EXPECT_EQ(st.Int(0), 3);
    EXPECT_EQ(st.Int(1), 1);
    EXPECT_EQ(IntegrityCheck(file), QStringLiteral("ok"));

    // Off again: the reports are this machine's alone, the id stays for next time.
    sharing->Configure(false, shared);
    EXPECT_EQ(reports->Machines(), nullptr);
    EXPECT_EQ(sharing->Settings().id, id);
}

TEST_F(MachineSharingTest, AFailedSnapshotIsTold)
{
    sharing->Configure(true, dir.path() + QStringLiteral("/not there"));
    ASSERT_FALSE(Finish());
    EXPECT_TRUE(sharing->StatusText().contains(QLatin1String("does not exist"))) << sharing->StatusText().toStdString();
}

// Forgotten rows must leave the shared copy too: a forget starts a snapshot, and one
// that comes while a snapshot runs (which may have read the rows) gets one more.
TEST_F(MachineSharingTest, AForgetIsFollowedByAFreshSnapshot)
{
    sharing->RefreshAfterForget();
    EXPECT_FALSE(sharing->Writer().Running()) << "sharing is off";

    sharing->Configure(true, shared);
    Finish();
    AddRow();
    ASSERT_TRUE(sharing->SnapshotNow());
    mgr->DbWriteMutex(QStringLiteral("DELETE FROM processes WHERE app = 'Editor'"), {});
    sharing->RefreshAfterForget();
    sharing->Writer().Wait();
    ASSERT_TRUE(sharing->Writer().Running()) << "no snapshot followed the forget";
    ASSERT_TRUE(Finish());
    EXPECT_FALSE(sharing->Writer().Running()) << "one forget, one more snapshot";

    sql::Database copy;
    ASSERT_FALSE(copy.OpenReadOnly(sharing->SnapshotPath()));
    sql::Statement st = copy.Prepare(QStringLiteral("SELECT COUNT(*) FROM processes WHERE app = 'Editor'"));
    ASSERT_TRUE(st.Next());
    EXPECT_EQ(st.Int(0), 0);

    // With no snapshot running, the forget starts one at once.
    sharing->RefreshAfterForget();
    EXPECT_TRUE(sharing->Writer().Running());
    EXPECT_TRUE(Finish());
}

} // namespace
} // namespace hw::test
