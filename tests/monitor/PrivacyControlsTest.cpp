// The privacy settings across a restart, Keep History on the event loop, and the
// Forget dialog, on a fresh store, preference file and fake clock.

#include "monitor/AppTypeLB.h"
#include "monitor/ForgetDialog.h"
#include "monitor/PrivacyControls.h"
#include "monitor/PrivacyPanel.h"
#include "prefs/BPrefs.h"
#include "reports/DerivedTables.h"
#include "reports/HourwiseReports.h"
#include "sampling/HourwiseMgr.h"
#include "support/ProcessRunner.h"
#include "support/StoreReader.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace hw::test {
namespace {

class Privacy : public ::testing::Test {
protected:
    // Wednesday 12 March 2008, 14:02:30.
    Privacy() : clock(QDateTime(QDate(2008, 3, 12), QTime(14, 2, 30))) { Restart(); }
    ~Privacy() override
    {
        privacy.reset();
        if (mgr)
            mgr->CleanUp();
    }
    // As a new start of the program: the store and the settings read afresh.
    void Restart()
    {
        privacy.reset();
        reports.reset();
        tables.reset();
        if (mgr)
            mgr->CleanUp();
        HourwiseEnv env;
        env.dataFolder = dir.path();
        env.clock = &clock;
        mgr = std::make_unique<HourwiseMgr>(env);
        mgr->Init();
        mgr->Heartbeat->stop();
        PrefsEnv pe;
        pe.folder = dir.path();
        prefs = std::make_unique<BPrefs>(pe);
        tables = std::make_unique<DerivedTables>(
            mgr->Db, [this](const QString& s, const QVariantList& v) { return mgr->DbWriteMutex(s, v); });
        tables->Prepare();
        tables->CreateStampIndex(); // as the reports' preparation makes it
        reports = std::make_unique<HourwiseReports>(*mgr, clock);
        reports->SetDerivedTables(tables.get());
        privacy = std::make_unique<PrivacyControls>(*mgr, *prefs, clock);
        privacy->SetReports(reports.get(), tables.get());
        privacy->Restore();
    }
    void AddRows(const QString& app, const QDate& first, int days, int perDay)
    {
        mgr->DbWriteMutex(QStringLiteral("BEGIN"));
        mgr->DbWriteMutex(QStringLiteral("INSERT INTO apptypes (app) SELECT ?1 WHERE NOT EXISTS "
                                         "( SELECT 1 FROM apptypes WHERE app = ?1 )"),
                          {app});
        for (int d = 0; d < days; ++d)
            for (int i = 0; i < perDay; ++i) {
                const QDateTime t = QDateTime(first.addDays(d), QTime(9, 0)).addSecs(300 * i);
                mgr->DbWriteMutex(QStringLiteral("INSERT INTO processes ( app, stamp, day_of_week, secsActive, "
                                                 "secsUser ) VALUES ( ?, ?, ?, 200, 100 )"),
                                  {app, t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), t.date().dayOfWeek() % 7 + 1});
            }
        mgr->DbWriteMutex(QStringLiteral("COMMIT"));
    }
    qint64 Count(const QString& sqlText)
    {
        StoreReader db(QDir(dir.path()).filePath(QStringLiteral("Hourwright Data")));
        return db.Count(sqlText);
    }

    QTemporaryDir dir;
    FakeClock clock;
    std::unique_ptr<HourwiseMgr> mgr;
    std::unique_ptr<BPrefs> prefs;
    std::unique_ptr<DerivedTables> tables;
    std::unique_ptr<HourwiseReports> reports;
    std::unique_ptr<PrivacyControls> privacy;
};

TEST_F(Privacy, APauseOutlivesARestartAndATimedOneStillEndsOnTime)
{
    struct Case {
        const char* what;
        PauseLength length;
        int offForSeconds;
        bool pausedAfter;
        const char* text;
    };
    const Case cases[] = {
        {"until resumed, a day later", PauseLength::UntilResumed, 86400, true, "Paused"},
        {"an hour, back after 20 minutes", PauseLength::Hour1, 1200, true, nullptr},
        {"an hour, back after two", PauseLength::Hour1, 7200, false, ""},
        // Begun on Thursday at 16:22:30, back at 23:00.
        {"until tomorrow, back at 23:00", PauseLength::UntilTomorrow, 6 * 3600 + 37 * 60 + 30, true,
         "Paused until tomorrow 00:00"},
    };
    for (const Case& c : cases) {
        privacy->Pause(c.length);
        const qint64 end = mgr->PausedUntilMs();
        // No quit: the settings were written when the pause began.
        clock.Advance(c.offForSeconds);
        Restart();
        EXPECT_EQ(mgr->IsPaused(), c.pausedAfter) << c.what;
        if (c.pausedAfter)
            EXPECT_EQ(mgr->PausedUntilMs(), end) << c.what;
        if (c.text)
            EXPECT_EQ(mgr->PauseText(), c.text) << c.what;
        privacy->Resume();
        Restart();
        EXPECT_FALSE(mgr->IsPaused()) << c.what;
    }
}

TEST_F(Privacy, NeverRecordNamesKeepEveryCharacterAcrossARestart)
{
    const QStringList odd = {QStringLiteral("Bank 'O\"Neil'"), QStringLiteral("line\nbreak % _ \u00e9\u4e2d"),
                             QStringLiteral("  spaces  ")};
    QSignalSpy changed(privacy.get(), &PrivacyControls::NeverRecordChanged);
    for (const QString& name : odd)
        privacy->AddNeverRecord(name);
    privacy->AddNeverRecord(odd[0]); // once only
    EXPECT_EQ(changed.count(), 4);
    Restart();
    EXPECT_EQ(privacy->NeverRecordList(), odd);
    EXPECT_EQ(mgr->NeverRecord(), odd);
    privacy->RemoveNeverRecord(odd[1]);
    Restart();
    EXPECT_EQ(mgr->NeverRecord(), (QStringList{odd[0], odd[2]}));

    // The panel lists them and takes one off.
    PrivacyPanel panel(privacy.get());
    ASSERT_EQ(panel.NeverRecordLB()->count(), 2);
    EXPECT_FALSE(panel.RecordAgainPB()->isEnabled());
    panel.NeverRecordLB()->setCurrentRow(0);
    panel.RecordAgainPB()->click();
    EXPECT_EQ(mgr->NeverRecord(), QStringList{odd[2]});
    EXPECT_EQ(panel.NeverRecordLB()->count(), 1);
}

TEST_F(Privacy, KeepHistoryForgetsTheOlderRowsOnTheEventLoopAndKeepsTheSummariesValid)
{
    AddRows(QStringLiteral("Old Only"), QDate(2006, 1, 1), 200, 20); // all before the cutoff
    AddRows(QStringLiteral("Editor"), QDate(2006, 11, 1), 300, 10);   // both sides of it
    ASSERT_TRUE(tables->Ready());
    const QString cutoff = QStringLiteral("'2007-03-12 00:00:00'");
    const qint64 kept = Count(QStringLiteral("SELECT COUNT(*) FROM processes WHERE stamp >= ") + cutoff);
    ASSERT_GT(kept, 0);

    QSignalSpy finished(privacy.get(), &PrivacyControls::PruneFinished);
    privacy->SetKeepHistoryMonths(12);
    EXPECT_TRUE(privacy->IsPruning());
    ASSERT_TRUE(WaitUntil([&] { return finished.count() > 0; }, 60000));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM processes WHERE stamp < ") + cutoff), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM processes")), kept);
    EXPECT_EQ(finished.first().first().toLongLong(), 200 * 20 + 300 * 10 - kept);
    // The name with no row left is gone; the one with rows stays.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM apptypes WHERE app = 'Old Only'")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM apptypes WHERE app = 'Editor'")), 1);
    EXPECT_TRUE(tables->Ready());
    EXPECT_EQ(Count(QStringLiteral("SELECT SUM(rowCount) FROM hw_app_dow")), kept);

    // The setting holds at the next start, which finds nothing more to forget.
    Restart();
    EXPECT_EQ(privacy->KeepHistoryMonths(), 12);
    QSignalSpy again(privacy.get(), &PrivacyControls::PruneFinished);
    ASSERT_TRUE(WaitUntil([&] { return again.count() > 0; }, 60000));
    EXPECT_EQ(again.first().first().toLongLong(), 0);
}

TEST_F(Privacy, TheForgetDialogCountsConfirmsAndForgetsWhatItShows)
{
    AddRows(QStringLiteral("Editor"), QDate(2008, 3, 10), 3, 12);
    AddRows(QStringLiteral("Mail"), QDate(2008, 3, 10), 3, 12);
    const QStringList apps = {QStringLiteral("Editor"), QStringLiteral("Mail")};
    // The window shows "This Week": Sunday 9 to Saturday 15 March.
    const auto week = ForgetRequest::Days(QString(), QDate(2008, 3, 9), QDate(2008, 3, 15));
    QStringList asked;
    bool answer = false;
    ForgetDialog::Confirm() = [&](QWidget*, const QString& text) {
        asked << text;
        return answer;
    };

    ForgetDialog dialog(*privacy, clock, apps, QStringLiteral("Mail"), week, QStringLiteral("This Week"));
    EXPECT_TRUE(dialog.AppChoice()->isChecked());
    EXPECT_EQ(dialog.CountText(), "2:00:00 of activity in 36 rows will be forgotten.");
    dialog.AppScopePM()->setCurrentIndex(1);
    EXPECT_EQ(dialog.CountText(), "2:00:00 of activity in 36 rows will be forgotten.");

    // Days whose first is after the last cannot be forgotten.
    dialog.PeriodChoice()->setChecked(true);
    dialog.PeriodPM()->setCurrentIndex(2);
    dialog.FromEF()->setDate(QDate(2008, 3, 11));
    dialog.ToEF()->setDate(QDate(2008, 3, 10));
    EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("ForgetPB"))->isEnabled());
    dialog.ToEF()->setDate(QDate(2008, 3, 11));
    EXPECT_EQ(dialog.CountText(), "1:20:00 of activity in 24 rows will be forgotten.");

    // Cancelled at the last question: nothing goes.
    EXPECT_FALSE(dialog.ForgetNow());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QLatin1String("all applications (24 rows)"))) << asked[0].toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM processes")), 72);

    answer = true;
    EXPECT_TRUE(dialog.ForgetNow());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM processes WHERE stamp LIKE '2008-03-11%'")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM processes")), 48);
    ForgetDialog::Confirm() = nullptr;
}

TEST_F(Privacy, ForgettingTheLastHourTakesTheUnwrittenSecondsToo)
{
    AddRows(QStringLiteral("Editor"), QDate(2008, 3, 12), 1, 60); // 09:00 to 13:55
    auto live = std::make_shared<AppSample>(quint64(1) << 32, mgr.get());
    live->Name = QStringLiteral("Editor");
    mgr->Mgr << live;
    const ForgetResult r = privacy->Forget(ForgetRequest::Of(QString(), clock.Now().addSecs(-3600), std::nullopt));
    ASSERT_FALSE(r.error);
    // 13:02:30 reaches into the segment of 13:00: 13:00 to 13:55 go.
    EXPECT_EQ(r.rows, 12);
    EXPECT_TRUE(mgr->Mgr.isEmpty());
}

} // namespace
} // namespace hw::test
