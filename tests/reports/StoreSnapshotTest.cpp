// The snapshot of a live store: a consistent, private, whole copy that replaces the
// previous one in one step, made while the store keeps being written.

#include "platform/StoreSnapshot.h"
#include "reports/ReadOnlyStore.h"
#include "support/DamagedStore.h"

#include "MachineStores.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace hw::test {
namespace {

qint64 Scalar(sql::Database& db, const QString& query)
{
    sql::Statement st = db.Prepare(query);
    EXPECT_TRUE(st.Next()) << query.toStdString() << st.LastError().Text().toStdString();
    return st.Int(0);
}

struct stat StatOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

class StoreSnapshotTest : public ::testing::Test {
protected:
    StoreSnapshotTest()
    {
        source = MakeMachineStore(dir.path() + QStringLiteral("/machine"), MachineRows(1));
        shared = dir.path() + QStringLiteral("/Shared");
        QDir().mkpath(shared);
        target = shared + QStringLiteral("/laptop-0000000b.hourwright");
    }
    QStringList SharedFiles() const
    {
        return QDir(shared).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir;
    QString source, shared, target;
    FakeClock clock{kNow};
};

TEST_F(StoreSnapshotTest, PrivateWholeCopyReplacesTheOldInOneStep)
{
    const mode_t oldMask = ::umask(022);
    SnapshotResult r = WriteStoreSnapshot(source, target);
    ::umask(oldMask);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(StatOf(target).st_mode & 0777, 0600u);
    EXPECT_EQ(r.bytes, QFileInfo(target).size());
    EXPECT_EQ(SharedFiles(), QStringList{"laptop-0000000b.hourwright"}); // no temporary file, no journal

    // The copy carries the summary tables: reading it is as fast as reading the store.
    QString error;
    auto copy = ReadOnlyStore::Open(target, clock, &error);
    ASSERT_TRUE(copy) << error.toStdString();
    EXPECT_TRUE(copy->UsesSummaryTables());
    EXPECT_EQ(Scalar(copy->Db(), QStringLiteral("SELECT COUNT(*) FROM processes")), 4);
    EXPECT_EQ(Scalar(copy->Db(), QStringLiteral("PRAGMA journal_mode")) , 0); // text "delete" reads as 0

    // A newer copy takes the old one's place (a new file, renamed over it); a reader
    // that had the old one open keeps reading the old one whole.
    const ino_t firstInode = StatOf(target).st_ino;
    {
        sql::Database db;
        ASSERT_FALSE(db.Open(source, false));
        InsertRows(db, {{QStringLiteral("Later"), kNow.addSecs(-300), 10, 10, 0, 0, 0, 0.1}});
    }
    r = WriteStoreSnapshot(source, target);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_NE(StatOf(target).st_ino, firstInode);
    EXPECT_EQ(Scalar(copy->Db(), QStringLiteral("SELECT COUNT(*) FROM processes")), 4);
    auto second = ReadOnlyStore::Open(target, clock, &error);
    ASSERT_TRUE(second) << error.toStdString();
    EXPECT_EQ(Scalar(second->Db(), QStringLiteral("SELECT COUNT(*) FROM processes")), 5);

    // A copy that cannot be made leaves the last one as it was, and nothing else.
    const QByteArray before = [&] {
        QFile f(target);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    r = WriteStoreSnapshot(dir.path() + QStringLiteral("/no such store"), target);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    r = WriteStoreSnapshot(dir.path() + QStringLiteral("/machine/nothing here"), target);
    EXPECT_FALSE(r.ok);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(SharedFiles(), QStringList{"laptop-0000000b.hourwright"});

    // A shared folder that is gone is said so; nothing is created in its place.
    r = WriteStoreSnapshot(source, dir.path() + QStringLiteral("/gone/x-0000000b.hourwright"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QLatin1String("does not exist"))) << r.error.toStdString();
    EXPECT_FALSE(QDir(dir.path() + QStringLiteral("/gone")).exists());
}

TEST_F(StoreSnapshotTest, ConsistentWhileTheStoreIsWritten)
{
    // Enough rows for a copy of many small steps, each a chance for a write between.
    {
        sql::Database db;
        ASSERT_FALSE(db.Open(source, false));
        FillProcesses(db, 20000, QStringLiteral("2008-03-11 20:00:00"));
    }
    sql::Database writer;
    ASSERT_FALSE(writer.Open(source, false));
    ASSERT_FALSE(writer.Exec(QStringLiteral("PRAGMA busy_timeout = 10000")));

    SnapshotWriter snapshots;
    QSignalSpy finished(&snapshots, &SnapshotWriter::Finished);
    SnapshotOptions options;
    options.pagesPerStep = 4;
    ASSERT_TRUE(snapshots.Start(source, target, options));
    EXPECT_FALSE(snapshots.Start(source, target, options)); // one copy at a time
    int segments = 0;
    QDateTime stamp = kNow.addDays(-1);
    QElapsedTimer deadline;
    deadline.start();
    // Segments are written as the sampling loop writes them (one transaction each)
    // for as long as the copy runs.
    do {
        sql::Transaction t(writer);
        InsertRows(writer, {{QStringLiteral("Writer"), stamp, 300, 200, 100, 50, 0, 0.5},
                            {QStringLiteral("Editor"), stamp, 20, 10, 5, 5, 0, 0.2}});
        ASSERT_FALSE(t.Commit());
        stamp = stamp.addSecs(300);
        ++segments;
        QCoreApplication::processEvents();
    } while (finished.isEmpty() && deadline.elapsed() < 120000);
    ASSERT_EQ(finished.size(), 1) << "the copy did not finish in two minutes";
    const SnapshotResult r = finished.first().first().value<SnapshotResult>();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_GT(segments, 0);

    EXPECT_EQ(IntegrityCheck(target), QStringLiteral("ok"));
    sql::Database copy;
    ASSERT_FALSE(copy.OpenReadOnly(target));
    // Whole segments only, and the summaries agree with the rows they sum.
    const qint64 rows = Scalar(copy, QStringLiteral("SELECT COUNT(*) FROM processes WHERE app IN ('Writer', 'Editor')"));
    EXPECT_EQ(rows % 2, 0);
    EXPECT_LE(rows, 2 * segments);
    for (const char* summary : {"hw_app_day", "hw_app_hour", "hw_week_seg"})
        EXPECT_EQ(Scalar(copy, QStringLiteral("SELECT SUM(secsActive) FROM %1").arg(QLatin1String(summary))),
                  Scalar(copy, QStringLiteral("SELECT SUM(secsActive) FROM processes")))
            << summary;
    EXPECT_EQ(SharedFiles(), QStringList{"laptop-0000000b.hourwright"});
}

} // namespace
} // namespace hw::test
