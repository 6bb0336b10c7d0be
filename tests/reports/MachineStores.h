#pragma once
// Whole stores of other machines for the tests of snapshots and merged reports.

#include "reports/DerivedTables.h"
#include "sampling/ActivityStore.h"

#include "ReportFixture.h"

#include <QDir>

namespace hw::test {

inline const QDateTime kNow(QDate(2008, 3, 12), QTime(14, 2, 30));

// Writes rows into an open store as the sampling loop would (bucket columns from the stamp).
inline void InsertRows(sql::Database& db, const QList<StoredRow>& rows, int type = 6)
{
    for (const StoredRow& r : rows) {
        sql::Statement find = db.Prepare(QStringLiteral("SELECT app_id FROM apptypes WHERE app=?"));
        find.Bind(1, r.app);
        qint64 appId = 0;
        if (find.Next()) {
            appId = find.Int(0);
        } else {
            sql::Statement add = db.Prepare(QStringLiteral("INSERT INTO apptypes (app, type) VALUES (?, ?)"));
            add.Bind(1, r.app).Bind(2, type);
            ASSERT_FALSE(add.Run());
            appId = db.LastInsertRowId();
        }
        const QDate d = r.stamp.date();
        const QTime t = r.stamp.time();
        const int seg = (t.hour() * 60 + t.minute()) / 5;
        const int dow = d.dayOfWeek() % 7 + 1;
        sql::Statement st = db.Prepare(QStringLiteral(
            "INSERT INTO processes ( app, app_id, stamp, seg_of_day, seg_of_week, hour_of_month, day_of_week, "
            "day_of_year, secsActive, secsKeyb, secsMous, secsOthr, secsUser, averageCPU ) "
            "VALUES ( ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? )"));
        st.Bind(1, r.app).Bind(2, appId).Bind(3, r.stamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        st.Bind(4, seg).Bind(5, (dow - 1) * 288 + seg).Bind(6, d.day() * 24 + t.hour() - 24);
        st.Bind(7, dow).Bind(8, d.dayOfYear() - 1);
        st.Bind(9, r.active).Bind(10, r.keyboard).Bind(11, r.mouse).Bind(12, r.other).Bind(13, r.user);
        st.Bind(14, r.cpu);
        ASSERT_FALSE(st.Run()) << st.LastError().Text().toStdString();
    }
}

// Rows of one machine: an application of its own and one every machine uses, today,
// earlier this week and earlier this year.
inline QList<StoredRow> MachineRows(int n)
{
    const QString own = QStringLiteral("Tool %1").arg(n);
    return {{own, QDateTime(QDate(2008, 3, 12), QTime(9, 5)), 100 + n, 80 + n, 30, 20, 1, 0.25},
            {QStringLiteral("Editor"), QDateTime(QDate(2008, 3, 12), QTime(10, 0)), 200 + n, 150, 50, 90, 5, 0.5 + n / 100.0},
            {QStringLiteral("Editor"), QDateTime(QDate(2008, 3, 10), QTime(23, 55)), 60, 60 - n % 7, 10, 10, 0, 0.1},
            {own, QDateTime(QDate(2008, 1, 2), QTime(8, 0)), 300, 250, 100, 100, 50, 0.05 * (n % 5)}};
}

// A whole store of another machine in a folder of its own; with summaries, it
// has the summary tables complete, as a recording copy leaves them.
inline QString MakeMachineStore(const QString& folder, const QList<StoredRow>& rows, bool summaries = true, int type = 6)
{
    HourwiseEnv env;
    env.dataFolder = folder;
    env.versionText = QStringLiteral("test");
    FakeClock clock(kNow);
    env.clock = &clock;
    HourwiseMgr mgr(env);
    mgr.Init();
    mgr.Heartbeat->stop();
    if (summaries) {
        DerivedTables tables(mgr.Db, [&](const QString& s, const QVariantList& v) { return mgr.DbWriteMutex(s, v); });
        EXPECT_TRUE(tables.Prepare());
        while (tables.Step(1000)) {
        }
    }
    InsertRows(mgr.Db, rows, type);
    mgr.CleanUp();
    return QDir(folder).filePath(QLatin1String(kDataFileName));
}

} // namespace hw::test
