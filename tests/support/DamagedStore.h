#pragma once
// A real activity store with thousands of rows whose middle pages are overwritten,
// as a failing disk or a careless copy leaves it; and SQLite's own verdict on it.

#include "platform/Sqlite.h"
#include "sampling/ActivityStore.h"
#include "sampling/HourwiseMgr.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace hw::test {

// "ok" for a whole store, else SQLite's first complaint.
inline QString IntegrityCheck(const QString& path)
{
    sql::Database db;
    if (sql::Error e = db.OpenReadOnly(path))
        return e.message;
    sql::Error e;
    sql::Statement st = db.Prepare(QStringLiteral("PRAGMA integrity_check"), &e);
    if (e)
        return e.message;
    if (!st.Next())
        return st.LastError() ? st.LastError().message : QStringLiteral("no answer");
    return st.Text(0);
}

// Rows in processes ending at the given stamp, one per five minutes backwards,
// written in one transaction.
inline void FillProcesses(sql::Database& db, int rows, const QString& lastStamp)
{
    sql::Statement st = db.Prepare(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "INSERT INTO processes (app, app_id, stamp, seg_of_day, seg_of_week, hour_of_month, day_of_week, "
        "day_of_year, secsActive, secsKeyb, secsMous, secsOthr, secsUser, averageCPU) "
        "SELECT 'Application number ' || (i % 23), 0, datetime(?, '-' || (i * 5) || ' minutes'), "
        "i % 288, i % 2016, i % 744, 1 + i % 7, i % 366, 300, 40, 60, 0, 200, 0.25 FROM n"));
    st.Bind(1, rows - 1).Bind(2, lastStamp);
    EXPECT_FALSE(st.Run()) << st.LastError().Text().toStdString();
}

// Overwrites count pages in the middle of the file with 0xA5.
inline bool DamageMiddlePages(const QString& path, int count = 3)
{
    constexpr qint64 kPage = 4096;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const qint64 pages = f.size() / kPage;
    if (pages < count + 4)
        return false;
    return f.seek((pages / 2 - count / 2) * kPage) && f.write(QByteArray(count * kPage, char(0xA5))) == count * kPage;
}

// Makes a store in folder as the program does, with rows up to lastStamp, and
// damages it. The test fails unless SQLite itself finds the damage.
inline void MakeDamagedStore(const QString& folder, const QString& lastStamp, int rows = 5000)
{
    {
        HourwiseEnv env;
        env.dataFolder = folder;
        env.versionText = QStringLiteral("test");
        HourwiseMgr mgr(env);
        mgr.Init();
        ASSERT_TRUE(mgr.IsStoreOpen());
        FillProcesses(mgr.Db, rows, lastStamp);
        mgr.CleanUp();
    }
    const QString path = QDir(folder).filePath(QLatin1String(kDataFileName));
    ASSERT_EQ(IntegrityCheck(path), QStringLiteral("ok"));
    ASSERT_TRUE(DamageMiddlePages(path));
    ASSERT_NE(IntegrityCheck(path), QStringLiteral("ok"));
}

} // namespace hw::test
