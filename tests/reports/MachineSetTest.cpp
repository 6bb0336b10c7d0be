// Reports over several machines: every snapshot in the shared folder added to this
// machine's store and live samples, each refused file named, categories per machine.

#include "platform/PrivateFile.h"
#include "platform/StoreSnapshot.h"
#include "reports/DerivedTables.h"
#include "reports/MachineSet.h"
#include "reports/ReadOnlyStore.h"
#include "reports/ReportExport.h"
#include "support/DamagedStore.h"

#include <QFileInfo>

#include "MachineStores.h"
#include "ReportFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace hw::test {
namespace {

class MachineSetTest : public ReportFixture {
protected:
    MachineSetTest() : ReportFixture(kNow), set(clock)
    {
        InsertRows(mgr->Db, MachineRows(0));
        AddSample(QStringLiteral("Editor"), 40, 30, 10, 20, 0, 0.5);
        AddSample(QStringLiteral("Live Only"), 7, 7, 7, 0, 0, 0.1);
        shared = dir.path() + QStringLiteral("/Shared");
        QDir().mkpath(shared);
        set.SetFolder(shared, QStringLiteral("0000000a"), QStringLiteral("desk"));
        reports->SetMachines(&set);
    }

    // Another machine's snapshot in the shared folder; returns its store, opened read-only.
    std::unique_ptr<ReadOnlyStore> AddMachine(const QString& host, const QString& id, const QList<StoredRow>& rows,
                                              bool summaries = true, int type = 6)
    {
        const QString folder = dir.path() + QStringLiteral("/m-") + id;
        QDir().mkpath(folder);
        const QString store = MakeMachineStore(folder, rows, summaries, type);
        const SnapshotResult r = WriteStoreSnapshot(store, shared + QLatin1Char('/') + SnapshotFileName(host, id));
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        QString error;
        auto reader = ReadOnlyStore::Open(store, clock, &error);
        EXPECT_TRUE(reader) << error.toStdString();
        return reader;
    }

    // The report of this machine alone, as it is without any sharing.
    QMap<QString, AppStats> LocalLines(int range)
    {
        reports->SetMachines(nullptr);
        auto lines = reports->ApplicationLines(range, QString());
        reports->SetMachines(&set);
        return lines;
    }

    QMap<QString, AppStats> Lines(const MachineChoice& choice, int range)
    {
        set.SetChoice(choice);
        return reports->ApplicationLines(range, QString());
    }

    static void ExpectSameLines(const QMap<QString, AppStats>& got, const QMap<QString, AppStats>& want)
    {
        EXPECT_EQ(got.keys(), want.keys());
        for (const AppStats& w : want) {
            const AppStats g = got.value(w.Name);
            EXPECT_EQ(g.ActiveSeconds, w.ActiveSeconds) << w.Name.toStdString();
            EXPECT_EQ(g.ActiveUser, w.ActiveUser) << w.Name.toStdString();
            EXPECT_EQ(g.ActiveMouse, w.ActiveMouse) << w.Name.toStdString();
            EXPECT_EQ(g.ActiveKeyboard, w.ActiveKeyboard) << w.Name.toStdString();
            EXPECT_EQ(g.ActiveOther, w.ActiveOther) << w.Name.toStdString();
            EXPECT_NEAR(g.ActiveCPU, w.ActiveCPU, 1e-9) << w.Name.toStdString();
        }
    }

    QString shared;
    MachineSet set;
};

const int kRanges[] = {kToday, kThisWeek, kThisMonth, kThisYear, kWednesdays, kWeekdays};

TEST_F(MachineSetTest, AllMachinesAddsEverySnapshotToThisMachineOnce)
{
    std::vector<std::unique_ptr<ReadOnlyStore>> others;
    others.push_back(AddMachine(QStringLiteral("laptop"), QStringLiteral("0000000b"), MachineRows(1)));
    // Two machines with one host name, one of them without summary tables (a store
    // of an older version): both count, under labels that tell them apart.
    others.push_back(AddMachine(QStringLiteral("office"), QStringLiteral("0000000c"), MachineRows(2)));
    others.push_back(AddMachine(QStringLiteral("office"), QStringLiteral("0000000d"), MachineRows(3), false));
    // This machine's own snapshot, as the last run left it: never counted twice.
    AddMachine(QStringLiteral("desk"), QStringLiteral("0000000a"), MachineRows(9));
    set.Scan();

    ASSERT_EQ(set.Machines().size(), 3u);
    EXPECT_TRUE(set.Skipped().isEmpty()) << set.Skipped().value(0).reason.toStdString();
    QStringList labels;
    for (const auto& m : set.Machines())
        labels << m->label;
    EXPECT_EQ(labels, (QStringList{"laptop", "office (0000000c)", "office (0000000d)"}));
    EXPECT_FALSE(others[2]->UsesSummaryTables());

    for (int range : kRanges) {
        SCOPED_TRACE(range);
        QMap<QString, AppStats> want = LocalLines(range); // with the live samples
        for (auto& o : others)
            AddLines(want, o->Reports().ApplicationLines(range, QString()));
        ExpectSameLines(Lines({MachineChoice::All, {}}, range), want);

        // One machine alone: its stored rows, none of this machine's live samples.
        ExpectSameLines(Lines({MachineChoice::One, QStringLiteral("laptop-0000000b")}, range),
                        others[0]->Reports().ApplicationLines(range, QString()));
        ExpectSameLines(Lines({MachineChoice::This, {}}, range), LocalLines(range));
    }
    set.SetChoice({MachineChoice::All, {}});
    const auto today = reports->ApplicationLines(kToday, QString());
    EXPECT_EQ(today.value(QStringLiteral("Live Only")).ActiveSeconds, 7); // live samples once
}

TEST_F(MachineSetTest, TimelineOfAllMachinesMergesTheBucketsOfEach)
{
    std::vector<std::unique_ptr<ReadOnlyStore>> others;
    others.push_back(AddMachine(QStringLiteral("laptop"), QStringLiteral("0000000b"), MachineRows(1)));
    others.push_back(AddMachine(QStringLiteral("office"), QStringLiteral("0000000c"), MachineRows(2), false));
    set.Scan();
    for (int range : kRanges) {
        SCOPED_TRACE(range);
        std::vector<std::vector<TimelineRow>> parts{*reports->TimelineRows(range, QString())};
        for (auto& o : others)
            parts.push_back(*o->Reports().TimelineRows(range, QString()));
        reports->SetMachines(nullptr);
        reports->TimelineObj.SetRecords(MergeTimelineRows(parts));
        const Timeline want = reports->TimelineObj;
        reports->SetMachines(&set);
        set.SetChoice({MachineChoice::All, {}});
        reports->LoadDataTimeline(range, QString());
        ASSERT_FALSE(reports->LastReadError());
        const Timeline& got = reports->TimelineObj;
        for (auto [g, w] : {std::pair{&got.x0, &want.x0}, {&got.x3, &want.x3}, {&got.x4, &want.x4}, {&got.x7, &want.x7}})
            EXPECT_EQ(*g, *w);
        EXPECT_TRUE(got.HasRows());
    }

    // Buckets in common: seconds add up, the processor mean weighs each row once.
    const auto merged = MergeTimelineRows({{{5, 100, 50, 10, 20, 0.5, 2}}, {{5, 300, 150, 30, 60, 0.1, 6}, {9, 1, 1, 0, 0, 1.0, 1}}});
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].active, 400);
    EXPECT_EQ(merged[0].user, 200);
    EXPECT_EQ(merged[0].count, 8);
    EXPECT_NEAR(merged[0].cpu, (0.5 * 2 + 0.1 * 6) / 8, 1e-12);
    EXPECT_EQ(merged[1].bucket, 9);
}

TEST_F(MachineSetTest, RefusedFilesAreNamedAndTheRestStillCounts)
{
    auto good = AddMachine(QStringLiteral("laptop"), QStringLiteral("0000000b"), MachineRows(1));

    // A damaged snapshot (pages overwritten in transit).
    const QString damagedFolder = dir.path() + QStringLiteral("/damaged");
    QDir().mkpath(damagedFolder);
    MakeDamagedStore(damagedFolder, QStringLiteral("2008-03-12 13:55:00"));
    ASSERT_TRUE(QFile::copy(damagedFolder + QLatin1Char('/') + QLatin1String(kDataFileName),
                            shared + QStringLiteral("/broken-0000000e.hourwright")));
    // The sync tool's conflict copy and its file being received: both hold a whole
    // store of the laptop, which would count the laptop twice.
    const QString laptop = shared + QStringLiteral("/laptop-0000000b.hourwright");
    const QString conflict = QStringLiteral("laptop-0000000b.sync-conflict-20080312-140000-ABCDEFG.hourwright");
    ASSERT_TRUE(QFile::copy(laptop, shared + QLatin1Char('/') + conflict));
    ASSERT_TRUE(QFile::copy(laptop, shared + QStringLiteral("/.syncthing.laptop-0000000b.hourwright.tmp")));
    // A store from a version whose processes had no column for other devices.
    {
        sql::Database db;
        ASSERT_FALSE(db.Open(shared + QStringLiteral("/old-0000000f.hourwright"), true));
        ASSERT_FALSE(db.Exec(QStringLiteral("CREATE TABLE processes (app VARCHAR, app_id INTEGER, stamp TIMESTAMP, "
                                            "secsActive INTEGER, secsUser INTEGER, averageCPU DOUBLE); "
                                            "CREATE TABLE apptypes (app_id INTEGER PRIMARY KEY, app VARCHAR, type INTEGER)")));
    }
    // Not a database at all, and a name without an id.
    ASSERT_TRUE(WriteFileAtomically(shared + QStringLiteral("/junk-00000010.hourwright"), QByteArray(8192, 'x')));
    ASSERT_TRUE(WriteFileAtomically(shared + QStringLiteral("/noid.hourwright"), QByteArray()));
    // Files of the user's own are none of ours.
    ASSERT_TRUE(WriteFileAtomically(shared + QStringLiteral("/notes.txt"), "hello"));

    set.Scan();
    ASSERT_EQ(set.Machines().size(), 1u);
    QMap<QString, QString> skipped;
    for (const SkippedFile& s : set.Skipped())
        skipped.insert(s.fileName, s.reason);
    EXPECT_EQ(skipped.keys(),
              (QStringList{".syncthing.laptop-0000000b.hourwright.tmp", "broken-0000000e.hourwright",
                           "junk-00000010.hourwright", conflict, "noid.hourwright", "old-0000000f.hourwright"}));
    EXPECT_TRUE(skipped.value(QStringLiteral("broken-0000000e.hourwright")).contains(QLatin1String("damaged")));
    EXPECT_TRUE(skipped.value(QStringLiteral("old-0000000f.hourwright")).contains(QLatin1String("processes.")));
    EXPECT_TRUE(skipped.value(conflict).contains(QLatin1String("conflict")));

    set.SetChoice({MachineChoice::All, {}});
    QMap<QString, AppStats> want = LocalLines(kThisYear);
    AddLines(want, good->Reports().ApplicationLines(kThisYear, QString()));
    ExpectSameLines(reports->ApplicationLines(kThisYear, QString()), want);
    EXPECT_FALSE(reports->LastReadError());

    // A refused file is refused again at the next scan, until it changes.
    set.Scan();
    EXPECT_EQ(set.Skipped().size(), 6);
    ASSERT_TRUE(QFile::remove(shared + QStringLiteral("/broken-0000000e.hourwright")));
    AddMachine(QStringLiteral("broken"), QStringLiteral("0000000e"), MachineRows(4));
    set.Scan();
    EXPECT_EQ(set.Machines().size(), 2u);
}

TEST_F(MachineSetTest, BackgroundChecksCountASnapshotOnceItPassed)
{
    set.SetBackgroundChecks(true);
    AddMachine(QStringLiteral("laptop"), QStringLiteral("0000000b"), MachineRows(1));
    const QString damagedFolder = dir.path() + QStringLiteral("/damaged");
    QDir().mkpath(damagedFolder);
    MakeDamagedStore(damagedFolder, QStringLiteral("2008-03-12 13:55:00"));
    ASSERT_TRUE(QFile::copy(damagedFolder + QLatin1Char('/') + QLatin1String(kDataFileName),
                            shared + QStringLiteral("/broken-0000000e.hourwright")));
    const auto settle = [&] {
        QElapsedTimer t;
        t.start();
        do
            set.Scan();
        while (set.Checking() > 0 && t.elapsed() < 60000);
        return set.Checking() == 0;
    };
    set.Scan();
    EXPECT_TRUE(set.Machines().empty()); // nothing counts before its check
    ASSERT_TRUE(settle());
    ASSERT_EQ(set.Machines().size(), 1u);
    ASSERT_EQ(set.Skipped().size(), 1);
    EXPECT_EQ(set.Skipped()[0].fileName, QStringLiteral("broken-0000000e.hourwright"));
    set.SetChoice({MachineChoice::All, {}});
    const qint64 before = reports->ApplicationLines(kThisYear, QString()).value(QStringLiteral("Editor")).ActiveSeconds;

    // A newer snapshot of the laptop: the older one counts until the newer passed.
    const QString folder = dir.path() + QStringLiteral("/m-0000000b");
    {
        sql::Database db;
        ASSERT_FALSE(db.Open(folder + QLatin1Char('/') + QLatin1String(kDataFileName), false));
        InsertRows(db, {{QStringLiteral("Editor"), QDateTime(QDate(2008, 3, 11), QTime(9, 0)), 1000, 900, 0, 0, 0, 0.1}});
    }
    ASSERT_TRUE(WriteStoreSnapshot(folder + QLatin1Char('/') + QLatin1String(kDataFileName),
                                   shared + QStringLiteral("/laptop-0000000b.hourwright")).ok);
    set.Scan();
    EXPECT_EQ(set.Machines().size(), 1u);
    ASSERT_TRUE(settle());
    EXPECT_EQ(reports->ApplicationLines(kThisYear, QString()).value(QStringLiteral("Editor")).ActiveSeconds, before + 1000);
}

// The command line starts afresh at every run: a snapshot that passed its check and
// is still the same file (inode, size, time of change) is not read whole again.
TEST_F(MachineSetTest, ACheckedSnapshotIsNotCheckedAgainUntilItChanges)
{
    const QString record = dir.path() + QStringLiteral("/checked");
    const QString laptop = shared + QStringLiteral("/laptop-0000000b.hourwright");
    AddMachine(QStringLiteral("laptop"), QStringLiteral("0000000b"), MachineRows(1));
    const auto scan = [&](bool background = false) {
        auto s = std::make_unique<MachineSet>(clock);
        s->SetFolder(shared, QStringLiteral("0000000a"), QStringLiteral("desk"));
        s->SetCheckRecord(record);
        s->SetBackgroundChecks(background);
        QElapsedTimer t;
        t.start();
        do
            s->Scan();
        while (s->Checking() > 0 && t.elapsed() < 60000);
        return s;
    };
    {
        const auto first = scan();
        EXPECT_EQ(first->Machines().size(), 1u);
        EXPECT_EQ(first->ChecksStarted(), 1);
    }
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\tlaptop-0000000b.hourwright\n"));
    file.close();
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(record) & others, QFile::Permissions());

    // The same file: no check, neither for the command line nor for the window, and
    // it counts at once.
    for (bool background : {false, true}) {
        const auto again = scan(background);
        EXPECT_EQ(again->Machines().size(), 1u) << background;
        EXPECT_EQ(again->ChecksStarted(), 0) << background;
    }

    // Damaged and so changed: checked again, refused, and gone from the record.
    {
        QFile f(laptop);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(4096));
        ASSERT_EQ(f.write(QByteArray(2 * 4096, 'x')), 2 * 4096);
        f.close();
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QFileInfo(laptop).lastModified().addSecs(10), QFileDevice::FileModificationTime));
    }
    const auto damaged = scan();
    EXPECT_TRUE(damaged->Machines().empty());
    ASSERT_EQ(damaged->Skipped().size(), 1);
    EXPECT_TRUE(damaged->Skipped()[0].reason.contains(QLatin1String("damaged")))
        << damaged->Skipped()[0].reason.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("laptop-0000000b.hourwright"));
}

// The window reads every range of a snapshot ahead, on the thread that checked it:
// the first look at "All Machines" is then as quick as a refresh, and the same.
TEST_F(MachineSetTest, ASnapshotIsReadAheadForEveryRange)
{
    auto laptop = AddMachine(QStringLiteral("laptop"), QStringLiteral("0000000b"), MachineRows(1));
    set.SetBackgroundChecks(true);
    QElapsedTimer t;
    t.start();
    do
        set.Scan();
    while ((set.Machines().empty() || set.Machines().front()->readAhead != kNow.date()) && t.elapsed() < 60000);
    ASSERT_EQ(set.Machines().size(), 1u);
    EXPECT_EQ(set.ReadingAhead(), 0);
    const SnapshotMachine& m = *set.Machines().front();
    for (int range = kSundays; range <= kWeekends; ++range) {
        const QString key = SnapshotMachine::ReadKey(range, kNow.date(), QString());
        ASSERT_TRUE(m.lines.contains(key)) << range;
        ASSERT_TRUE(m.rows.contains(key)) << range;
        ExpectSameLines(m.lines.value(key), laptop->Reports().ApplicationLines(range, QString()));
        const auto rows = laptop->Reports().TimelineRows(range, QString());
        ASSERT_TRUE(rows);
        EXPECT_EQ(m.rows.value(key).size(), rows->size()) << range;
    }
    // And the merged report takes them as they are.
    set.SetChoice({MachineChoice::All, {}});
    QMap<QString, AppStats> want = LocalLines(kThisYear);
    AddLines(want, laptop->Reports().ApplicationLines(kThisYear, QString()));
    ExpectSameLines(reports->ApplicationLines(kThisYear, QString()), want);

    // A new day: read ahead again, and the day before's answers make way.
    const QDate next = kNow.date().addDays(1);
    clock.Set(QDateTime(next, QTime(0, 1)));
    t.restart();
    do
        set.Scan();
    while (set.Machines().front()->readAhead != next && t.elapsed() < 60000);
    const SnapshotMachine& after = *set.Machines().front();
    ASSERT_EQ(after.readAhead, next);
    EXPECT_EQ(after.lines.size(), kWeekends - kSundays + 1);
    EXPECT_TRUE(after.lines.contains(SnapshotMachine::ReadKey(kToday, next, QString())));
    EXPECT_FALSE(after.lines.contains(SnapshotMachine::ReadKey(kToday, kNow.date(), QString())));
}

TEST_F(MachineSetTest, MissingFolderLeavesThisMachine)
{
    set.SetFolder(dir.path() + QStringLiteral("/gone"), QStringLiteral("0000000a"), QStringLiteral("desk"));
    set.Scan();
    EXPECT_TRUE(set.FolderError().contains(QLatin1String("does not exist")));
    EXPECT_TRUE(set.Machines().empty());
    ExpectSameLines(Lines({MachineChoice::All, {}}, kThisYear), LocalLines(kThisYear));
    EXPECT_FALSE(reports->LastReadError());

    // Sharing off: every choice is this machine.
    set.SetFolder(QString(), QString(), QStringLiteral("desk"));
    ExpectSameLines(Lines({MachineChoice::One, QStringLiteral("laptop-0000000b")}, kToday), LocalLines(kToday));
}

TEST_F(MachineSetTest, TwentyMachinesAddUp)
{
    std::vector<std::unique_ptr<ReadOnlyStore>> others;
    for (int n = 1; n <= 20; ++n)
        others.push_back(AddMachine(QStringLiteral("host%1").arg(n % 4), QStringLiteral("%1").arg(0x100 + n, 8, 16, QLatin1Char('0')),
                                    MachineRows(n), n % 3 != 0));
    set.Scan();
    ASSERT_EQ(set.Machines().size(), 20u);
    for (int range : {kToday, kThisYear}) {
        QMap<QString, AppStats> want = LocalLines(range);
        for (auto& o : others)
            AddLines(want, o->Reports().ApplicationLines(range, QString()));
        ExpectSameLines(Lines({MachineChoice::All, {}}, range), want);
    }
    // Editor, Tool 0 to Tool 20 and the live sample of this machine.
    EXPECT_EQ(reports->ApplicationLines(kThisYear, QString()).size(), 23);
}

TEST_F(MachineSetTest, CategoriesStayPerMachineAndThisMachineWins)
{
    // Here "Editor" is Office; the laptop calls everything Games.
    ASSERT_FALSE(mgr->Db.Exec(QStringLiteral("UPDATE apptypes SET type = 1 WHERE app = 'Editor'")));
    AddMachine(QStringLiteral("laptop"), QStringLiteral("0000000b"), MachineRows(1), true, 7);
    set.Scan();
    set.SetChoice({MachineChoice::All, {}});
    reports->GetAppType(QString(), true);
    EXPECT_EQ(reports->GetAppType(QStringLiteral("Editor"), false), 1);
    EXPECT_EQ(reports->GetAppType(QStringLiteral("Tool 1"), false), 7); // known on the laptop only
    EXPECT_EQ(reports->GetAppType(QStringLiteral("Tool 0"), false), 6);
    EXPECT_EQ(set.RemoteTypesOf(QStringLiteral("Editor")), (QMap<QString, int>{{"laptop", 7}}));

    // The Games filter takes the laptop's own application, not the disputed one.
    const ReportRun games = RunReport(*reports, kThisYear, 7, QString());
    ASSERT_EQ(games.lines.size(), 1);
    EXPECT_EQ(games.lines[0].Name, QStringLiteral("Tool 1"));

    // This machine alone: its own categories, as without sharing.
    set.SetChoice({});
    EXPECT_EQ(reports->GetAppType(QStringLiteral("Tool 1"), false), 6);
}

TEST_F(MachineSetTest, MachinesAreChosenByNameOrKey)
{
    AddMachine(QStringLiteral("laptop"), QStringLiteral("0000000b"), MachineRows(1));
    AddMachine(QStringLiteral("office"), QStringLiteral("0000000c"), MachineRows(2));
    AddMachine(QStringLiteral("office"), QStringLiteral("0000000d"), MachineRows(3));
    AddMachine(QStringLiteral("desk"), QStringLiteral("0000000e"), MachineRows(4)); // another "desk"
    set.Scan();
    const struct {
        const char* name;
        std::optional<MachineChoice> want;
    } cases[] = {
        {"all", MachineChoice{MachineChoice::All, {}}},
        {"this", MachineChoice{}},
        {"desk-0000000a", MachineChoice{}},
        {"desk (0000000a)", MachineChoice{}},
        {"laptop", MachineChoice{MachineChoice::One, "laptop-0000000b"}},
        {"office-0000000d", MachineChoice{MachineChoice::One, "office-0000000d"}},
        {"office (0000000c)", MachineChoice{MachineChoice::One, "office-0000000c"}},
        {"desk-0000000e", MachineChoice{MachineChoice::One, "desk-0000000e"}},
        {"office", std::nullopt}, // two machines: the error names both
        {"desk", std::nullopt},
        {"nowhere", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const auto got = set.Resolve(QString::fromUtf8(c.name), &error);
        EXPECT_EQ(got, c.want);
        if (!c.want)
            EXPECT_FALSE(error.isEmpty());
    }
    QString error;
    set.Resolve(QStringLiteral("office"), &error);
    EXPECT_TRUE(error.contains(QLatin1String("office-0000000c")) && error.contains(QLatin1String("office-0000000d")))
        << error.toStdString();
}

TEST(SnapshotNames, ParseWhatIsWrittenAndNothingElse)
{
    EXPECT_EQ(SnapshotFileName(QStringLiteral("my laptop/1"), QStringLiteral("0123abcd")),
              QStringLiteral("my_laptop_1-0123abcd.hourwright"));
    EXPECT_EQ(SnapshotFileName(QStringLiteral(".."), QStringLiteral("0123abcd")), QStringLiteral("machine-0123abcd.hourwright"));
    const auto n = ParseSnapshotName(QStringLiteral("build-box-2-0123abcd.hourwright"));
    ASSERT_TRUE(n);
    EXPECT_EQ(n->machine, QStringLiteral("build-box-2"));
    EXPECT_EQ(n->id, QStringLiteral("0123abcd"));
    for (const char* bad : {"box-0123ABCD.hourwright", "box-0123abc.hourwright", "-0123abcd.hourwright",
                            ".box-0123abcd.hourwright", "box-0123abcd.hourwright.tmp"})
        EXPECT_FALSE(ParseSnapshotName(QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(IsMachineId(NewMachineId()));
    EXPECT_NE(NewMachineId(), NewMachineId());
}

} // namespace
} // namespace hw::test
