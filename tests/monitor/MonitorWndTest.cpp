#include "monitor/MonitorWnd.h"
#include "reports/HourwiseReports.h"
#include "sampling/HourwiseMgr.h"

#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

TEST(MonitorWndDisplay, TurnsSortKeysIntoReadableTexts)
{
    EXPECT_EQ(hw::DisplaySeconds("0000003725"), QStringLiteral("1:02:05"));
    EXPECT_EQ(hw::DisplaySeconds("0000360000"), QStringLiteral("100:00:00"));
    EXPECT_EQ(hw::DisplaySeconds("0"), QStringLiteral("0:00:00"));
    EXPECT_EQ(hw::DisplayShare("0.250000"), QStringLiteral("25.0 %"));
    EXPECT_EQ(hw::DisplayShare("1.5"), QStringLiteral("150.0 %"));
    EXPECT_EQ(hw::DisplayShare("n/a"), QStringLiteral("n/a"));
}

TEST(MonitorWndList, ShowsTodaysApplicationsLongestFirst)
{
    QTemporaryDir dir;
    hw::FakeClock clock(QDateTime(QDate(2008, 3, 12), QTime(14, 2, 30)));
    hw::HourwiseEnv env;
    env.dataFolder = dir.path();
    env.clock = &clock;
    hw::HourwiseMgr mgr(env);
    mgr.Init();
    ASSERT_TRUE(mgr.IsStoreOpen());
    const char* insert = "INSERT INTO processes (app, stamp, secsActive, secsUser, secsMous, averageCPU) "
                         "VALUES (?, ?, ?, ?, ?, 0.1)";
    ASSERT_FALSE(mgr.DbWriteMutex(insert, {QStringLiteral("Editor"), QStringLiteral("2008-03-12 09:00:00"), 300, 300, 150}));
    ASSERT_FALSE(mgr.DbWriteMutex(insert, {QStringLiteral("Editor"), QStringLiteral("2008-03-12 09:05:00"), 300, 300, 150}));
    ASSERT_FALSE(mgr.DbWriteMutex(insert, {QStringLiteral("Browser"), QStringLiteral("2008-03-12 10:00:00"), 95, 95, 95}));
    ASSERT_FALSE(mgr.DbWriteMutex(insert, {QStringLiteral("Yesterday"), QStringLiteral("2008-03-11 10:00:00"), 95, 95, 0}));

    hw::HourwiseReports reports(mgr, clock);
    hw::MonitorWnd wnd(mgr, &reports);
    QTreeWidget* list = wnd.AppList();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("Editor"));
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("0:10:00"));
    EXPECT_EQ(list->topLevelItem(0)->text(3), QStringLiteral("50.0 %"));
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("Browser"));
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("0:01:35"));
    mgr.CleanUp();
}

} // namespace
