#pragma once
// A fresh store on a temporary folder with a fake clock, rows written straight
// into processes, live samples pushed into the sample list, and a list that
// records what the report put into it.

#include "platform/Clock.h"
#include "reports/AppStats.h"
#include "reports/HourwiseReports.h"
#include "sampling/HourwiseMgr.h"
#include "support/QtPrinters.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace hw::test {

struct StoredRow {
    QString app;
    QDateTime stamp;
    qint64 active = 0, user = 0, mouse = 0, keyboard = 0, other = 0;
    double cpu = 0.0;
};

class RecordingList : public AppListView {
public:
    void Hide() override { calls << "hide"; }
    void DeleteAllRows() override
    {
        calls << "delete";
        rows.clear();
    }
    void AddRow(const QStringList& cells) override
    {
        calls << "add";
        rows << cells;
    }
    void Show() override { calls << "show"; }
    QStringList calls;
    QList<QStringList> rows;
};

class ReportFixture : public ::testing::Test {
protected:
    // Wednesday 12 March 2008, 14:02:30: the current segment began at 14:00.
    explicit ReportFixture(QDateTime now = QDateTime(QDate(2008, 3, 12), QTime(14, 2, 30))) : clock(now)
    {
        HourwiseEnv env;
        env.dataFolder = dir.path();
        env.versionText = QStringLiteral("test");
        env.clock = &clock;
        env.critical = [](const QString& m) { ADD_FAILURE() << m.toStdString(); };
        mgr = std::make_unique<HourwiseMgr>(std::move(env));
        mgr->Init();
        mgr->Heartbeat->stop();
        reports = std::make_unique<HourwiseReports>(*mgr, clock);
    }

    // Writes one row as the sampling loop would, with every bucket column derived
    // from the stamp, and the application's apptypes row when it is new.
    void Insert(const StoredRow& r)
    {
        sql::Database& db = mgr->Db;
        sql::Statement find = db.Prepare(QStringLiteral("SELECT app_id FROM apptypes WHERE app=?"));
        find.Bind(1, r.app);
        qint64 appId = 0;
        if (find.Next()) {
            appId = find.Int(0);
        } else {
            sql::Statement add = db.Prepare(QStringLiteral("INSERT INTO apptypes (app) VALUES (?)"));
            add.Bind(1, r.app);
            EXPECT_FALSE(add.Run());
            appId = db.LastInsertRowId();
        }
        if (!mInsert.IsValid())
            mInsert = db.Prepare(QStringLiteral(
                "INSERT INTO processes ( app, app_id, stamp, seg_of_day, seg_of_week, hour_of_month, day_of_week, "
                "day_of_year, secsActive, secsKeyb, secsMous, secsOthr, secsUser, averageCPU ) "
                "VALUES ( ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? )"));
        const QDate d = r.stamp.date();
        const QTime t = r.stamp.time();
        const int segOfDay = (t.hour() * 60 + t.minute()) / 5;
        const int dow = d.dayOfWeek() % 7 + 1;
        mInsert.Reset();
        mInsert.Bind(1, r.app).Bind(2, appId).Bind(3, r.stamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        mInsert.Bind(4, segOfDay).Bind(5, (dow - 1) * 288 + segOfDay).Bind(6, d.day() * 24 + t.hour() - 24);
        mInsert.Bind(7, dow).Bind(8, d.dayOfYear() - 1);
        mInsert.Bind(9, r.active).Bind(10, r.keyboard).Bind(11, r.mouse).Bind(12, r.other).Bind(13, r.user);
        mInsert.Bind(14, r.cpu);
        sql::Error e = mInsert.Run();
        EXPECT_FALSE(e) << e.Text().toStdString();
    }

    // A live sample of the current segment.
    std::shared_ptr<AppSample> AddSample(const QString& name, int active, int user, int mouse, int keyboard,
                                         int other, double cpu)
    {
        auto s = std::make_shared<AppSample>(quint64(mgr->Mgr.size() + 1) << 32);
        s->Name = name;
        s->Input = {active, mouse, keyboard, other};
        s->IdleSeconds = active - user;
        for (int i = 0; i < active; ++i)
            s->InputCPU << cpu;
        mgr->Mgr << s;
        return s;
    }

    QTemporaryDir dir;
    FakeClock clock;
    std::unique_ptr<HourwiseMgr> mgr;
    std::unique_ptr<HourwiseReports> reports;
    sql::Statement mInsert;
};

} // namespace hw::test
