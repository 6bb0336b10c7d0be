#pragma once
// A fresh store, report and preference file in a temporary folder, a fake clock on a
// Wednesday afternoon, and monitor windows opened on them.

#include "monitor/MonitorWnd.h"
#include "prefs/BPrefs.h"
#include "reports/HourwiseReports.h"
#include "sampling/HourwiseMgr.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace hw::test {

class MonitorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        HourwiseEnv env;
        env.dataFolder = dir.path();
        env.clock = &clock;
        mgr = std::make_unique<HourwiseMgr>(env);
        mgr->Init();
        ASSERT_TRUE(mgr->IsStoreOpen());
        reports = std::make_unique<HourwiseReports>(*mgr, clock);
        NewPrefs();
    }
    void TearDown() override
    {
        window.reset();
        mgr->CleanUp();
    }

    // A preference store read from the file, as at the next start.
    void NewPrefs()
    {
        PrefsEnv pe;
        pe.folder = dir.path();
        prefs = std::make_unique<BPrefs>(pe);
    }

    MonitorEnv Env() { return {mgr.get(), reports.get(), prefs.get(), &clock}; }

    MonitorWnd* Open()
    {
        window = std::make_unique<MonitorWnd>(Env());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window.get();
    }
    // Closes as the user does, then saves the preference file as the quit does.
    void CloseAndSave()
    {
        window->close();
        window.reset();
        ASSERT_TRUE(prefs->Save());
    }

    void Insert(const QString& app, const QString& stamp, qint64 active, qint64 user, qint64 mouse, qint64 keys,
                qint64 other, double cpu)
    {
        mgr->DbWriteMutex(QStringLiteral("INSERT INTO apptypes (app) SELECT ? WHERE NOT EXISTS "
                                         "(SELECT 1 FROM apptypes WHERE app = ?)"),
                          {app, app});
        mgr->DbWriteMutex(QStringLiteral("INSERT INTO processes (app, app_id, stamp, secsActive, secsUser, secsMous, "
                                         "secsKeyb, secsOthr, averageCPU) VALUES (?, (SELECT app_id FROM apptypes "
                                         "WHERE app = ?), ?, ?, ?, ?, ?, ?, ?)"),
                          {app, app, stamp, active, user, mouse, keys, other, cpu});
    }

    QTemporaryDir dir;
    FakeClock clock{QDateTime(QDate(2008, 3, 12), QTime(14, 2, 30))};
    std::unique_ptr<HourwiseMgr> mgr;
    std::unique_ptr<HourwiseReports> reports;
    std::unique_ptr<BPrefs> prefs;
    std::unique_ptr<MonitorWnd> window;
};

} // namespace hw::test
