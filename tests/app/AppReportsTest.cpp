// The application opens the reports on its store: an older store gets its summary
// tables built by a worker after start-up, and the reports then read them.

#include "app/App.h"
#include "reports/RangeCondition.h"
#include "support/StoreReader.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(AppReports, AnOlderStoreGetsItsSummaryTablesAfterStartUp)
{
    QTemporaryDir dir;
    hw::FakeClock clock(QDateTime(QDate(2008, 3, 12), QTime(14, 2, 30)));
    hw::AppEnv env;
    env.dataFolder = dir.path();
    env.clock = &clock;
    env.showWindows = false;
    env.interactiveAlerts = false;
    {
        // A store as an older version leaves it: rows, and no summary tables.
        hw::HourwiseEnv he;
        he.dataFolder = dir.path();
        he.clock = &clock;
        hw::HourwiseMgr old(he);
        old.Init();
        hw::sql::Transaction tx(old.Db);
        for (int i = 0; i < 3000; ++i)
            ASSERT_FALSE(old.Db.Exec(QStringLiteral("INSERT INTO processes (app, stamp, day_of_week, secsActive) "
                                                    "VALUES ('Mail', '2008-03-%1 10:00:00', 2, 10)")
                                         .arg(1 + i % 11, 2, 10, QLatin1Char('0'))));
        ASSERT_FALSE(tx.Commit());
        old.CleanUp();
    }

    hw::App app(env);
    app.Open();
    ASSERT_NE(app.Reports(), nullptr);
    // (Whether the worker has already finished these few rows when Open returns is
    // a matter of the machine's speed.)
    const QDeadlineTimer deadline(60000);
    while (!app.Summaries()->Ready() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(app.Reports()->UsesDerivedTables());
    const auto lines = app.Reports()->ApplicationLines(hw::kThisMonth, QString());
    ASSERT_TRUE(lines.contains("Mail"));
    EXPECT_EQ(lines["Mail"].ActiveSeconds, 30000);
    app.Close();

    hw::test::StoreReader db(QDir(dir.path()).filePath("Hourwright Data"));
    EXPECT_EQ(db.Count("SELECT SUM(rowCount) FROM hw_app_day"), 3000);
}

} // namespace
