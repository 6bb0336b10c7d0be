#include "platform/Clock.h"
#include "platform/FileLock.h"
#include "sampling/HourwiseMgr.h"
#include "support/StoreReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using hw::test::StoreReader;

namespace {

class ActivityStoreTest : public ::testing::Test {
protected:
    std::unique_ptr<hw::HourwiseMgr> MakeMgr()
    {
        hw::HourwiseEnv env;
        env.dataFolder = dir.path();
        env.versionText = QStringLiteral("1.2.3b4");
        env.clock = &clock;
        env.critical = [this](const QString& m) { criticals << m; };
        return std::make_unique<hw::HourwiseMgr>(std::move(env));
    }
    QString DataPath() const { return QDir(dir.path()).filePath(QStringLiteral("Hourwright Data")); }

    QTemporaryDir dir;
    hw::FakeClock clock;
    QStringList criticals;
};

TEST_F(ActivityStoreTest, FirstLaunchCreatesAPrivateStoreWithFourTables)
{
    auto mgr = MakeMgr();
    mgr->Init();
    ASSERT_TRUE(criticals.isEmpty()) << criticals.join('\n').toStdString();

    struct stat st {};
    ASSERT_EQ(::stat(DataPath().toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    StoreReader db(DataPath());
    QStringList tables = db.Tables();
    tables.sort();
    EXPECT_EQ(tables, (QStringList{"apptypes", "launchStats", "processes", "versInfo"}));
    EXPECT_EQ(db.Column("SELECT appVers FROM versInfo"), QStringList{"1.2.3b4"});
    EXPECT_EQ(db.Column("SELECT action FROM launchStats"), QStringList{"0"});
    // The segment is aligned to the five-minute mark at or before the clock.
    EXPECT_EQ(mgr->TimeSegment, QDateTime(QDate(2008, 3, 12), QTime(14, 0, 0)));

    mgr->CleanUp();
    EXPECT_EQ(db.Column("SELECT action FROM launchStats ORDER BY rowid"), (QStringList{"0", "1"}));
}

TEST_F(ActivityStoreTest, ColumnsKeepTheirDefaults)
{
    auto mgr = MakeMgr();
    mgr->Init();
    ASSERT_FALSE(mgr->DbWriteMutex("INSERT INTO apptypes (app) VALUES (?)", {QStringLiteral("O'Brien")}));
    ASSERT_FALSE(mgr->DbWriteMutex("INSERT INTO processes (app, stamp) VALUES ('x', '2008-03-12 14:05:00')"));
    StoreReader db(DataPath());
    EXPECT_EQ(db.Column("SELECT type || ',' || group_id || ',' || app FROM apptypes"), QStringList{"6,0,O'Brien"});
    EXPECT_EQ(db.Column("SELECT app_id||seg_of_day||seg_of_week||hour_of_month||day_of_week||day_of_year||user_id"
                        "||secsActive||secsKeyb||secsMous||secsOthr||secsUser||averageCPU FROM processes"),
              QStringList{"0011111000000.0"});
}

TEST_F(ActivityStoreTest, SecondLaunchAddsOnlyALaunchRow)
{
    MakeMgr()->Init();
    auto second = MakeMgr();
    second->Init();
    ASSERT_TRUE(criticals.isEmpty());
    StoreReader db(DataPath());
    EXPECT_EQ(db.Count("SELECT COUNT(*) FROM versInfo"), 1);
    EXPECT_EQ(db.Column("SELECT action FROM launchStats"), (QStringList{"0", "0"}));
}

TEST_F(ActivityStoreTest, AnOlderFileWithThreeTablesGainsVersInfo)
{
    {
        hw::sql::Database db;
        ASSERT_FALSE(db.Open(DataPath(), true));
        ASSERT_FALSE(db.Exec(hw::schema::CreateProcesses()));
        ASSERT_FALSE(db.Exec(hw::schema::CreateAppTypes()));
        ASSERT_FALSE(db.Exec(hw::schema::CreateLaunchStats()));
    }
    auto mgr = MakeMgr();
    mgr->Init();
    StoreReader db(DataPath());
    EXPECT_EQ(db.Column("SELECT appVers FROM versInfo"), QStringList{"1.2.3b4"});
}

TEST_F(ActivityStoreTest, AnEmptyFileLeftByAnInterruptedFirstLaunchGetsItsTables)
{
    {
        QFile f(DataPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    auto mgr = MakeMgr();
    mgr->Init();
    ASSERT_TRUE(criticals.isEmpty());
    StoreReader db(DataPath());
    QStringList tables = db.Tables();
    tables.sort();
    EXPECT_EQ(tables, (QStringList{"apptypes", "launchStats", "processes", "versInfo"}));
    EXPECT_EQ(db.Column("SELECT action FROM launchStats"), QStringList{"0"});
}

TEST_F(ActivityStoreTest, AFileThatIsNotADatabaseIsReportedAndLeftUntouched)
{
    const QByteArray junk = QByteArray("this is somebody's notes, not a database\n").repeated(200);
    {
        QFile f(DataPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(junk);
    }
    auto mgr = MakeMgr();
    mgr->Init();
    ASSERT_EQ(criticals.size(), 1);
    EXPECT_TRUE(criticals[0].contains(DataPath())) << criticals[0].toStdString();
    EXPECT_FALSE(mgr->IsStoreOpen());
    mgr->CleanUp(); // the quit sequence still runs; it must not write either

    QFile f(DataPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), junk);
    EXPECT_FALSE(QFileInfo::exists(DataPath() + "-journal"));
}

TEST_F(ActivityStoreTest, AnUnwritableFolderIsCritical)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root ignores folder permissions";
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    auto mgr = MakeMgr();
    mgr->Init();
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_EQ(criticals.size(), 1);
    EXPECT_TRUE(criticals[0].startsWith("Unable to create the 'Hourwright Data' file"));
}

TEST_F(ActivityStoreTest, AnotherHolderOfTheWriteLockMakesEveryWriteADrop)
{
    MakeMgr()->Init();
    auto mgr = MakeMgr();
    hw::FileLock other(mgr->LockFilePath());
    ASSERT_TRUE(other.TryLock());
    mgr->Init();
    EXPECT_FALSE(mgr->DbWriteMutex("INSERT INTO apptypes (app) VALUES ('dropped')"));
    mgr->CleanUp();
    EXPECT_TRUE(criticals.isEmpty());

    StoreReader db(DataPath());
    EXPECT_EQ(db.Column("SELECT action FROM launchStats"), QStringList{"0"});
    EXPECT_EQ(db.Count("SELECT COUNT(*) FROM apptypes"), 0);
}

TEST_F(ActivityStoreTest, WriteLockIsNamedAfterTheMd5OfItsText)
{
    EXPECT_EQ(hw::WriteLockName().size(), 32);
    EXPECT_EQ(hw::WriteLockName(), hw::WriteLockName().toLower());
    EXPECT_TRUE(MakeMgr()->LockFilePath().endsWith(hw::WriteLockName() + ".lock"));
}

TEST_F(ActivityStoreTest, ARejectedWriteDoesNotStopTheStore)
{
    auto mgr = MakeMgr();
    mgr->Init();
    const hw::sql::Error e = mgr->DbWriteMutex("INSERT INTO nosuchtable VALUES (1)");
    EXPECT_TRUE(e);
    EXPECT_FALSE(mgr->DbWriteMutex("INSERT INTO apptypes (app) VALUES ('after')"));
}

TEST(TimeBuckets, AreComputedFromTheSegmentStart)
{
    struct Case {
        QDateTime at;
        int segOfDay, segOfWeek, hourOfMonth, dayOfWeek, dayOfYear;
    };
    const Case cases[] = {
        {QDateTime(QDate(2008, 3, 16), QTime(0, 0)), 0, 0, 360, 1, 75},        // Sunday
        {QDateTime(QDate(2008, 3, 15), QTime(23, 59)), 287, 2015, 359, 7, 74}, // Saturday 23:55
        {QDateTime(QDate(2008, 1, 1), QTime(0, 3)), 0, 2 * 288, 0, 3, 0},      // Tuesday 1 January
        {QDateTime(QDate(2008, 3, 31), QTime(23, 0)), 276, 1 * 288 + 276, 743, 2, 90},
        {QDateTime(QDate(2008, 12, 31), QTime(10, 2, 30)), 120, 3 * 288 + 120, 730, 4, 365}, // leap year
    };
    for (const auto& c : cases) {
        hw::FakeClock clock(c.at);
        hw::HourwiseEnv env;
        env.clock = &clock;
        hw::HourwiseMgr mgr(env);
        EXPECT_EQ(mgr.SegmentNumber(), 0);
        mgr.SetTimeSegment();
        EXPECT_EQ(mgr.TimeSegment.time().second(), 0);
        EXPECT_EQ(mgr.TimeSegment.time().minute() % 5, 0);
        EXPECT_EQ(mgr.SegmentNumber(), c.segOfDay) << c.at.toString().toStdString();
        EXPECT_EQ(mgr.SegmentOfWeek(), c.segOfWeek) << c.at.toString().toStdString();
        EXPECT_EQ(mgr.HourOfMonth(), c.hourOfMonth) << c.at.toString().toStdString();
        EXPECT_EQ(mgr.DayOfWeek(), c.dayOfWeek) << c.at.toString().toStdString();
        EXPECT_EQ(mgr.DayOfYear(), c.dayOfYear) << c.at.toString().toStdString();
    }
}

} // namespace
