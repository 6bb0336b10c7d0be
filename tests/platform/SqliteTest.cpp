// Prepared statements kept for reuse: a kept one answers for its new bindings like a
// fresh one, holds no lock once released, and nothing kept outlives a change of the
// schema that would make it name what is gone.

#include "platform/Sqlite.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

using hw::sql::Database;
using hw::sql::Statement;

class SqliteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = QDir(dir.path()).filePath(QStringLiteral("store"));
        ASSERT_FALSE(db.Open(path, true));
        ASSERT_FALSE(db.Exec(QStringLiteral("CREATE TABLE t ( k INTEGER, v TEXT )")));
    }
    void Insert(qint64 k, const QString& v)
    {
        Statement st = db.Prepare(QStringLiteral("INSERT INTO t ( k, v ) VALUES ( ?, ? )"));
        ASSERT_FALSE(st.Bind(1, k).Bind(2, v).Run());
    }
    QStringList Values(qint64 from)
    {
        QStringList out;
        Statement st = db.Prepare(QStringLiteral("SELECT v FROM t WHERE k >= ? ORDER BY k"));
        st.Bind(1, from);
        while (st.Next())
            out << st.Text(0);
        return out;
    }

    QTemporaryDir dir;
    QString path;
    Database db;
};

TEST_F(SqliteTest, AKeptStatementAnswersForItsNewBindingsAndHoldsNoLock)
{
    for (int k = 1; k <= 5; ++k)
        Insert(k, QStringLiteral("v%1").arg(k));
    EXPECT_EQ(Values(4), (QStringList{"v4", "v5"}));
    EXPECT_EQ(Values(2), (QStringList{"v2", "v3", "v4", "v5"}));
    EXPECT_EQ(db.KeptStatements(), 2); // one INSERT, one SELECT, however often run

    {
        // Left after its first row: handed back, it starts again from the first.
        Statement st = db.Prepare(QStringLiteral("SELECT v FROM t WHERE k >= ? ORDER BY k"));
        st.Bind(1, qint64(1));
        ASSERT_TRUE(st.Next());
    }
    // Released without being stepped to its end, it holds no read lock: another
    // connection can still write at once.
    Database other;
    ASSERT_FALSE(other.Open(path, false));
    ASSERT_FALSE(other.Exec(QStringLiteral("PRAGMA busy_timeout = 0")));
    EXPECT_FALSE(other.Exec(QStringLiteral("INSERT INTO t ( k, v ) VALUES ( 6, 'v6' )")));
    EXPECT_EQ(Values(1), (QStringList{"v1", "v2", "v3", "v4", "v5", "v6"}));

    // The same text twice at once: two statements, each walking its own rows.
    Statement outer = db.Prepare(QStringLiteral("SELECT v FROM t WHERE k >= ? ORDER BY k"));
    outer.Bind(1, qint64(5));
    QStringList pairs;
    while (outer.Next())
        pairs << outer.Text(0) + QLatin1Char('/') + Values(6).join(QLatin1Char(','));
    EXPECT_EQ(pairs, (QStringList{"v5/v6", "v6/v6"}));
}

TEST_F(SqliteTest, AChangeOfTheSchemaLeavesNothingKeptThatNamesWhatIsGone)
{
    const std::vector<std::pair<const char*, std::function<void(Database&)>>> drops = {
        {"run", [](Database& d) { EXPECT_FALSE(d.Exec(QStringLiteral("DROP TABLE t"))); }},
        {"prepared", [](Database& d) { EXPECT_FALSE(d.Prepare(QStringLiteral("DROP TABLE t")).Run()); }},
        {"in a script", [](Database& d) {
             EXPECT_FALSE(d.Exec(QStringLiteral("BEGIN; DROP TABLE t; COMMIT")));
         }},
    };
    for (const auto& [how, drop] : drops) {
        SCOPED_TRACE(how);
        ASSERT_FALSE(db.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS t ( k INTEGER, v TEXT )")));
        Insert(1, QStringLiteral("one"));
        EXPECT_EQ(Values(1), QStringList{"one"});
        EXPECT_GT(db.KeptStatements(), 0);
        drop(db);
        EXPECT_EQ(db.KeptStatements(), 0);
        // The error comes where it always came: from preparing.
        hw::sql::Error err;
        Statement st = db.Prepare(QStringLiteral("SELECT v FROM t WHERE k >= ? ORDER BY k"), &err);
        EXPECT_FALSE(st.IsValid());
        EXPECT_TRUE(err.message.contains(QStringLiteral("no such table"))) << err.Text().toStdString();
    }
    // Transactions and settings keep what is kept.
    ASSERT_FALSE(db.Exec(QStringLiteral("CREATE TABLE t ( k INTEGER, v TEXT )")));
    Insert(1, QStringLiteral("one"));
    const int kept = db.KeptStatements();
    ASSERT_FALSE(db.Exec(QStringLiteral("BEGIN IMMEDIATE")));
    ASSERT_FALSE(db.Exec(QStringLiteral("COMMIT")));
    ASSERT_FALSE(db.Exec(QStringLiteral("PRAGMA secure_delete = ON")));
    EXPECT_EQ(db.KeptStatements(), kept);
}

TEST_F(SqliteTest, AnotherConnectionsNewTableOfTheSameNameIsReadThroughAKeptStatement)
{
    Insert(1, QStringLiteral("old"));
    EXPECT_EQ(Values(1), QStringList{"old"});
    Database other;
    ASSERT_FALSE(other.Open(path, false));
    ASSERT_FALSE(other.Exec(QStringLiteral("BEGIN; DROP TABLE t; CREATE TABLE t ( v TEXT, k INTEGER ); "
                                           "INSERT INTO t ( v, k ) VALUES ( 'new', 1 ); COMMIT")));
    EXPECT_EQ(Values(1), QStringList{"new"});
}

TEST_F(SqliteTest, AStatementThatOutlivesItsConnectionIsFinalizedNotKept)
{
    Statement st = db.Prepare(QStringLiteral("SELECT v FROM t"));
    ASSERT_TRUE(st.IsValid());
    db.Close();
    EXPECT_EQ(db.KeptStatements(), 0);
    st = Statement(); // released after the close: finalized, the closed connection ends
    ASSERT_FALSE(db.Open(path, false));
    EXPECT_EQ(db.KeptStatements(), 0);
    EXPECT_TRUE(Values(1).isEmpty());
}

} // namespace
