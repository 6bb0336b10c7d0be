#include "platform/Clock.h"
#include "platform/FileLock.h"
#include "sampling/HourwiseMgr.h"
#include "support/FakeDesktop.h"
#include "support/StoreReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>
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
    // md5("HourwrightKoMutex"), as `printf HourwrightKoMutex | md5sum` gives it.
    EXPECT_EQ(hw::WriteLockName(), QStringLiteral("8ba4cde8a3810084c7f98fd4151b6903"));
    EXPECT_TRUE(MakeMgr()->LockFilePath().endsWith("/.8ba4cde8a3810084c7f98fd4151b6903.lock"));
}

TEST_F(ActivityStoreTest, ARejectedWriteDoesNotStopTheStore)
{
    auto mgr = MakeMgr();
    mgr->Init();
    const hw::sql::Error e = mgr->DbWriteMutex("INSERT INTO nosuchtable VALUES (1)");
    EXPECT_TRUE(e);
    EXPECT_FALSE(mgr->DbWriteMutex("INSERT INTO apptypes (app) VALUES ('after')"));
}

// Builds a store file from statements, on its own connection.
void MakeStore(const QString& path, const QStringList& statements)
{
    hw::sql::Database db;
    ASSERT_FALSE(db.Open(path, true));
    for (const QString& s : statements)
        ASSERT_FALSE(db.Exec(s)) << s.toStdString();
}

QStringList SortedTables(const QString& path)
{
    StoreReader db(path);
    QStringList t = db.Tables();
    t.sort(Qt::CaseInsensitive);
    return t;
}

TEST_F(ActivityStoreTest, AStoreLeftHalfMadeGetsTheTablesItLacksAndKeepsItsRows)
{
    // What a first launch killed between its statements, or between the table of
    // versions and its row, leaves behind.
    struct Case {
        const char* name;
        QStringList statements;
        QStringList versions; // versInfo afterwards
    };
    const Case cases[] = {
        {"processes and apptypes only",
         {hw::schema::CreateProcesses(), hw::schema::CreateAppTypes(),
          "INSERT INTO apptypes (app) VALUES ('Editor')",
          "INSERT INTO processes (app, app_id, stamp, secsActive) VALUES ('Editor', 1, '2008-03-12 13:55:00', 12)"},
         {"1.2.3b4"}},
        {"launchStats only", {hw::schema::CreateLaunchStats(), "INSERT INTO launchStats (stamp, action) VALUES (1, 0)"},
         {"1.2.3b4"}},
        {"all four, versInfo empty",
         {hw::schema::CreateProcesses(), hw::schema::CreateAppTypes(), hw::schema::CreateLaunchStats(),
          hw::schema::CreateVersInfo()},
         {"1.2.3b4"}},
        {"all four, versInfo written by an older version",
         {hw::schema::CreateProcesses(), hw::schema::CreateAppTypes(), hw::schema::CreateLaunchStats(),
          hw::schema::CreateVersInfo(), "INSERT INTO versInfo VALUES ('0.9')"},
         {"0.9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(DataPath());
        criticals.clear();
        MakeStore(DataPath(), c.statements);
        StoreReader before(DataPath());
        const QStringList apps =
            before.Tables().contains("apptypes") ? before.Column("SELECT app FROM apptypes") : QStringList();
        const qint64 launches = before.Tables().contains("launchStats") ? before.Count("SELECT COUNT(*) FROM launchStats") : 0;
        const QStringList rows = before.Tables().contains("processes")
            ? before.Column("SELECT app || secsActive FROM processes") : QStringList();

        auto mgr = MakeMgr();
        mgr->Init();
        mgr->CleanUp();
        EXPECT_TRUE(criticals.isEmpty()) << criticals.join('\n').toStdString();

        EXPECT_EQ(SortedTables(DataPath()), (QStringList{"apptypes", "launchStats", "processes", "versInfo"}));
        StoreReader db(DataPath());
        EXPECT_EQ(db.Column("SELECT appVers FROM versInfo"), c.versions);
        EXPECT_EQ(db.Column("SELECT app FROM apptypes"), apps);
        EXPECT_EQ(db.Column("SELECT app || secsActive FROM processes"), rows);
        // This launch and its quit were recorded after whatever was there.
        EXPECT_EQ(db.Count("SELECT COUNT(*) FROM launchStats"), launches + 2);
    }
}

TEST_F(ActivityStoreTest, TheTablesOfANewStoreAreMadeInOneTransaction)
{
    // The last of the four cannot be made (its name is taken by a view): none of the
    // others may stay behind, and the user is told the store cannot be written.
    MakeStore(DataPath(), {"CREATE VIEW versInfo AS SELECT 'x' AS appVers"});
    auto mgr = MakeMgr();
    mgr->Init();
    ASSERT_EQ(criticals.size(), 1);
    EXPECT_TRUE(criticals[0].startsWith("Unable to write to the 'Hourwright Data' file")) << criticals[0].toStdString();
    mgr->CleanUp();
    EXPECT_TRUE(SortedTables(DataPath()).isEmpty());
}

TEST_F(ActivityStoreTest, AStoreWithTablesOfAnotherShapeIsNotMended)
{
    const QStringList cases[] = {
        {"CREATE TABLE processes (x INTEGER)", hw::schema::CreateAppTypes()},
        {"CREATE TABLE notes (body TEXT)", "INSERT INTO notes VALUES ('keep me')"},
    };
    for (const QStringList& statements : cases) {
        SCOPED_TRACE(statements.join("; ").toStdString());
        QFile::remove(DataPath());
        criticals.clear();
        MakeStore(DataPath(), statements);
        const QStringList before = SortedTables(DataPath());
        auto mgr = MakeMgr();
        mgr->Init();
        mgr->CleanUp();
        ASSERT_EQ(criticals.size(), 1);
        EXPECT_TRUE(criticals[0].contains("is not a Hourwright activity database")) << criticals[0].toStdString();
        EXPECT_EQ(SortedTables(DataPath()), before);
    }
}

TEST_F(ActivityStoreTest, AStoreThatCannotBeCreatedOpenedOrWrittenIsCriticalAlsoForRoot)
{
    struct Case {
        const char* name;
        std::function<QString()> makeFolder; // the data folder to use
        const char* message;
    };
    const Case cases[] = {
        {"data folder below a regular file",
         [this] {
             QFile f(dir.filePath("plain"));
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             return dir.filePath("plain/sub");
         },
         "Unable to create the 'Hourwright Data' file"},
        {"store path is a folder",
         [this] {
             QDir(dir.path()).mkpath("b/Hourwright Data");
             return dir.filePath("b");
         },
         "Unable to open the 'Hourwright Data' file"},
        {"processes is a view",
         [this] {
             QDir(dir.path()).mkpath("c");
             MakeStore(dir.filePath("c/Hourwright Data"), {"CREATE VIEW processes AS SELECT 1 AS app"});
             return dir.filePath("c");
         },
         "Unable to write to the 'Hourwright Data' file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hw::HourwiseEnv env;
        env.dataFolder = c.makeFolder();
        env.clock = &clock;
        QStringList seen;
        env.critical = [&seen](const QString& m) { seen << m; };
        hw::HourwiseMgr mgr(std::move(env));
        mgr.Init();
        ASSERT_EQ(seen.size(), 1) << seen.join('\n').toStdString();
        EXPECT_TRUE(seen[0].startsWith(c.message)) << seen[0].toStdString();
        EXPECT_FALSE(mgr.Status().recording);
        mgr.CleanUp();
    }
}

// A copy with a fake desktop in front of it, its heartbeat driven by the test.
struct Copy {
    Copy(const QString& folder, hw::FakeClock& clock)
    {
        desk.processes.insert(1, {QStringLiteral("Editor"), 11});
        desk.front = 1;
        hw::HourwiseEnv env;
        env.dataFolder = folder;
        env.versionText = QStringLiteral("1.0");
        env.clock = &clock;
        env.processProbe = &desk;
        env.inputProbe = &desk;
        env.cpuProbe = &desk;
        mgr = std::make_unique<hw::HourwiseMgr>(std::move(env));
        mgr->Init();
        mgr->Heartbeat->stop();
    }
    hw::test::FakeDesktop desk;
    std::unique_ptr<hw::HourwiseMgr> mgr;
};

void Tick(hw::FakeClock& clock, std::initializer_list<Copy*> copies, int n)
{
    for (int i = 0; i < n; ++i) {
        clock.Advance(1);
        for (Copy* c : copies)
            c->mgr->NextProcessFrame();
    }
}

TEST_F(ActivityStoreTest, ASecondCopyNeverWritesNorClaimsToRecordEvenAfterTheFirstQuits)
{
    auto first = std::make_unique<Copy>(dir.path(), clock);
    Copy second(dir.path(), clock);
    EXPECT_TRUE(first->mgr->Status().recording);
    EXPECT_FALSE(second.mgr->Status().recording);
    EXPECT_TRUE(second.mgr->Status().reason.contains("another running copy"))
        << second.mgr->Status().reason.toStdString();

    Tick(clock, {first.get(), &second}, 120); // both sample the same seconds
    first->mgr->CleanUp();
    first.reset(); // the owner quits: the lock is free again
    Tick(clock, {&second}, 300); // a segment end in the second copy
    EXPECT_FALSE(second.mgr->Status().recording);
    second.mgr->CleanUp();

    StoreReader db(DataPath());
    EXPECT_EQ(db.Column("SELECT action FROM launchStats ORDER BY rowid"), (QStringList{"0", "1"}));
    EXPECT_EQ(db.Column("SELECT app || '|' || secsActive FROM processes"), QStringList{"Editor|120"});
}

TEST_F(ActivityStoreTest, ASegmentIsStoredWholeOrNotAtAllAndAFailureShowsInTheStatus)
{
    clock.Set(QDateTime(QDate(2008, 3, 12), QTime(14, 0, 0)));
    Copy copy(dir.path(), clock);
    copy.desk.processes.insert(2, {QStringLiteral("Browser"), 22});
    {
        StoreReader db(DataPath());
        ASSERT_FALSE(db.Db().Exec("CREATE TRIGGER no_browser BEFORE INSERT ON processes WHEN NEW.app = 'Browser' "
                                  "BEGIN SELECT RAISE(ABORT, 'no room for Browser'); END"));
    }
    Tick(clock, {&copy}, 100);
    copy.desk.front = 2;
    Tick(clock, {&copy}, 200); // 14:05:00 ends the segment: Editor would go in, Browser cannot
    StoreReader db(DataPath());
    EXPECT_EQ(db.Count("SELECT COUNT(*) FROM processes"), 0);
    EXPECT_EQ(db.Count("SELECT COUNT(*) FROM apptypes"), 0);
    const auto status = copy.mgr->Status();
    EXPECT_FALSE(status.recording);
    EXPECT_TRUE(status.reason.contains("no room for Browser")) << status.reason.toStdString();

    // The failed segment was kept and goes in, whole, with the next one.
    ASSERT_FALSE(db.Db().Exec("DROP TRIGGER no_browser"));
    Tick(clock, {&copy}, 300);
    EXPECT_TRUE(copy.mgr->Status().recording) << copy.mgr->Status().reason.toStdString();
    EXPECT_EQ(db.Column("SELECT app || '|' || stamp || '|' || secsActive FROM processes ORDER BY rowid"),
              (QStringList{"Editor|2008-03-12 14:00:00|100", "Browser|2008-03-12 14:00:00|199",
                           "Browser|2008-03-12 14:05:00|300"}));
    EXPECT_EQ(copy.mgr->PendingRows(), 0);
}

TEST_F(ActivityStoreTest, AReadOnlyStoreIsNotRecording)
{
    MakeMgr()->Init();
    // Root writes through file modes; a file system mounted read-only stops it too.
    const QString folder = dir.filePath("ro");
    QDir(dir.path()).mkpath("ro");
    bool mounted = false;
    if (::geteuid() == 0) {
        mounted = ::mount("tmpfs", folder.toLocal8Bit().constData(), "tmpfs", 0, "size=1m") == 0;
        if (!mounted)
            GTEST_SKIP() << "cannot mount a file system here";
        QFile::copy(DataPath(), folder + "/Hourwright Data");
        ::mount(nullptr, folder.toLocal8Bit().constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
    } else {
        QFile::copy(DataPath(), folder + "/Hourwright Data");
        QFile::setPermissions(folder + "/Hourwright Data", QFileDevice::ReadOwner);
    }
    {
        hw::HourwiseEnv env;
        env.dataFolder = folder;
        env.clock = &clock;
        hw::HourwiseMgr mgr(std::move(env));
        mgr.Init();
        const auto status = mgr.Status();
        EXPECT_FALSE(status.recording);
        EXPECT_FALSE(status.reason.isEmpty());
        mgr.CleanUp();
    }
    if (mounted)
        EXPECT_EQ(::umount2(folder.toLocal8Bit().constData(), MNT_DETACH), 0);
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
