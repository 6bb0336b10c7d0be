// The privacy controls in the real program on a real X server: a pause from the menu
// and from the command line stores nothing of its seconds and ends on time; an
// application never recorded leaves no row and, once forgotten, no byte of its name;
// Keep History forgets a ten-year store's older rows at start without stalling the
// heartbeat.

#include "XSession.h"

#include "../../bench/reports/StoreGenerator.h"
#include "prefs/BPrefs.h"
#include "reports/DerivedTables.h"
#include "sampling/HourwiseMgr.h"
#include "support/FileBytes.h"
#include "support/ProcessRunner.h"
#include "support/StoreReader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

using hw::test::ProcessRunner;
using hw::test::StoreReader;
using hw::test::WaitUntil;
using hw::test::XSession;

const QString kLogging = QStringLiteral("QT_LOGGING_RULES=hourwright.debug=true;hourwright.heartbeat.debug=true");

// One command of the program beside the running copy, with its configuration.
int RunCommand(const QString& config, const QStringList& args, QString* out = nullptr)
{
    ProcessRunner p(HW_BINARY, config, {QStringLiteral("DISPLAY=")});
    if (!p.Start(args) || !p.WaitForFinished(60000))
        return -1;
    if (out)
        *out = p.Output();
    return p.ExitStatus() == QProcess::NormalExit ? p.ExitCode() : -1;
}

// The seconds the log says were recorded: every heartbeat outside a pause, and the
// one in which a pause ran out.
int RecordedBeats(const QString& log)
{
    int recorded = 0;
    bool paused = false;
    for (const QString& line : log.split('\n')) {
        if (line.contains(QLatin1String("Recording paused:")))
            paused = true;
        else if (line.contains(QLatin1String("The pause has ended")))
            ++recorded;
        else if (line.contains(QLatin1String("Recording resumed.")))
            paused = false;
        else if (line.contains(QLatin1String("hourwright.heartbeat:")) && !paused)
            ++recorded;
    }
    return recorded;
}

TEST(PrivacyEndToEnd, APauseFromTheMenuAndFromTheCommandLineRecordsNothingAndEndsOnTime)
{
    XSession x;
    ASSERT_TRUE(x.Start());
    ASSERT_TRUE(x.StartWindowManager());
    const quint32 term = x.StartApp("xterm", {}, "XTerm");
    ASSERT_TRUE(term);
    QTemporaryDir config;
    ProcessRunner app(HW_BINARY, config.path(), x.Environment() << "QT_QPA_PLATFORM=xcb" << kLogging);
    ASSERT_TRUE(app.Start());
    const QString found = x.Tool("xdotool", {"search", "--sync", "--onlyvisible", "--name", "Hourwright Monitor"}, 60000);
    ASSERT_FALSE(found.trimmed().isEmpty()) << app.Output().toStdString();
    const quint32 window = found.split('\n').first().trimmed().toUInt();
    const auto beats = [&] { return int(app.Output().count("hourwright.heartbeat:")); };
    const auto waitBeats = [&](int n) {
        const int target = beats() + n;
        return WaitUntil([&] { return beats() >= target; }, 60000);
    };
    const auto logged = [&](const char* text) { return int(app.Output().count(QLatin1String(text))); };

    // File > Pause Recording > for 15 Minutes, by the keyboard.
    ASSERT_TRUE(x.Activate(window));
    ASSERT_TRUE(waitBeats(2));
    for (const char* key : {"alt+f", "p", "Return"}) {
        x.Xdotool({"key", "--clearmodifiers", key});
        QThread::msleep(400);
    }
    ASSERT_TRUE(WaitUntil([&] { return logged("Recording paused: Paused until") == 1; }, 30000)) << app.Output().toStdString();
    ASSERT_TRUE(x.Activate(term));
    ASSERT_TRUE(waitBeats(5));
    EXPECT_EQ(RunCommand(config.path(), {"resume"}), 0);
    ASSERT_TRUE(WaitUntil([&] { return logged("Recording resumed.") == 1; }, 30000));
    ASSERT_TRUE(waitBeats(4));

    // From the command line, for a minute: it ends by itself, on time.
    QString said;
    ASSERT_EQ(RunCommand(config.path(), {"pause", "--for", "1"}, &said), 0) << said.toStdString();
    QElapsedTimer sincePause;
    sincePause.start();
    EXPECT_TRUE(said.startsWith("Paused until")) << said.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return logged("The pause has ended") == 1; }, 120000)) << app.Output().toStdString();
    const qint64 lasted = sincePause.elapsed();
    EXPECT_GE(lasted, 58000);
    EXPECT_LE(lasted, 75000);
    ASSERT_TRUE(waitBeats(3));

    ASSERT_TRUE(app.Signal(SIGTERM, 30000));
    EXPECT_EQ(app.ExitCode(), 0);
    const QString log = app.Output();
    StoreReader db(QDir(config.path()).filePath("Hourwright Data"));
    // Every second outside the pauses, and none within them.
    EXPECT_EQ(db.Count("SELECT SUM(secsActive) FROM processes"), RecordedBeats(log)) << log.toStdString();
    EXPECT_LT(RecordedBeats(log), beats() - 60);
}

TEST(PrivacyEndToEnd, ANeverRecordedApplicationLeavesNoRowAndForgottenNoByte)
{
    QTemporaryDir config;
    // A store that holds some of the terminal's history, and the setting.
    {
        hw::HourwiseEnv env;
        env.dataFolder = config.path();
        env.versionText = QStringLiteral("test");
        hw::HourwiseMgr mgr(env);
        mgr.Init();
        mgr.Heartbeat->stop();
        hw::DerivedTables tables(mgr.Db, [&mgr](const QString& s, const QVariantList& v) { return mgr.DbWriteMutex(s, v); });
        ASSERT_TRUE(tables.Prepare());
        for (const QString& app : {QStringLiteral("XTerm"), QStringLiteral("Spreadsheet")}) {
            mgr.DbWriteMutex(QStringLiteral("INSERT INTO apptypes (app) VALUES (?)"), {app});
            for (int seg = 0; seg < 100; ++seg)
                mgr.DbWriteMutex(QStringLiteral("INSERT INTO processes ( app, stamp, day_of_week, secsActive ) "
                                                "VALUES ( ?, ?, 2, 120 )"),
                                 {app, QDateTime(QDate(2025, 6, 2), QTime(8, 0)).addSecs(300 * seg).toString(
                                           QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
        }
        mgr.CleanUp();
        hw::PrefsEnv pe;
        pe.folder = config.path();
        hw::BPrefs prefs(pe);
        hw::Dictionary never;
        never.Insert(QStringLiteral("XTerm"), true);
        prefs.Value("neverRecord", never);
        ASSERT_TRUE(prefs.Save());
    }
    const QString store = QDir(config.path()).filePath("Hourwright Data");
    ASSERT_TRUE(hw::test::FileContains(store, "XTerm"));

    XSession x;
    ASSERT_TRUE(x.Start());
    ASSERT_TRUE(x.StartWindowManager());
    const quint32 term = x.StartApp("xterm", {}, "XTerm");
    ASSERT_TRUE(term);
    ProcessRunner app(HW_BINARY, config.path(), x.Environment() << "QT_QPA_PLATFORM=xcb" << kLogging);
    ASSERT_TRUE(app.Start());
    const auto beats = [&] { return int(app.Output().count("hourwright.heartbeat:")); };
    ASSERT_TRUE(WaitUntil([&] { return beats() >= 2; }, 60000)) << app.Output().toStdString();
    ASSERT_TRUE(x.Activate(term));
    // Ten seconds and more in front.
    const int from = beats();
    ASSERT_TRUE(WaitUntil([&] { return beats() >= from + 12; }, 60000));
    EXPECT_TRUE(x.Xdotool({"getactivewindow"}).trimmed() == QString::number(term));

    // Its history goes too, through the running copy.
    QString said;
    EXPECT_EQ(RunCommand(config.path(), {"forget", "--app", "XTerm"}, &said), 0) << said.toStdString();
    EXPECT_TRUE(said.contains("forgot 100 rows")) << said.toStdString();
    const int after = beats();
    ASSERT_TRUE(WaitUntil([&] { return beats() >= after + 3; }, 60000));
    ASSERT_TRUE(app.Signal(SIGTERM, 30000));
    EXPECT_EQ(app.ExitCode(), 0);

    StoreReader db(store);
    EXPECT_EQ(db.Count("SELECT COUNT(*) FROM processes WHERE app = 'XTerm'"), 0);
    EXPECT_EQ(db.Count("SELECT COUNT(*) FROM apptypes WHERE app = 'XTerm'"), 0);
    EXPECT_EQ(db.Count("SELECT COUNT(*) FROM processes WHERE app = 'Spreadsheet'"), 100);
    EXPECT_EQ(db.Count("SELECT valid FROM hw_report_state"), 1);
    EXPECT_EQ(db.Count("SELECT SUM(rowCount) FROM hw_app_dow"), db.Count("SELECT COUNT(*) FROM processes"));
    EXPECT_FALSE(hw::test::FileContains(store, "XTerm"));
    const QString journal = store + "-journal";
    EXPECT_TRUE(!QFileInfo::exists(journal) || !hw::test::FileContains(journal, "XTerm"));
}

TEST(PrivacyEndToEnd, KeepHistoryForgetsATenYearStoresOlderRowsWithoutStallingTheHeartbeat)
{
    QTemporaryDir config;
    const QString store = QDir(config.path()).filePath("Hourwright Data");
    hw::bench::GeneratorOptions o;
    const QDateTime now = QDateTime::currentDateTime();
    o.lastDay = now.date();
    o.days = 3650;
    o.hours = 8;
    o.appsPerSegment = 2;
    o.endSegmentOfLastDay = (now.time().hour() * 60 + now.time().minute()) / 5;
    QString error;
    const qint64 seeded = hw::bench::GenerateStore(store, o, &error);
    ASSERT_GT(seeded, 0) << error.toStdString();
    const QString cutoff = QDateTime(now.date().addMonths(-12), QTime(0, 0)).toString("yyyy-MM-dd HH:mm:ss");
    qint64 keep = 0;
    {
        StoreReader db(store);
        keep = db.Count("SELECT COUNT(*) FROM processes WHERE stamp >= '" + cutoff + "'");
    }
    ASSERT_GT(keep, 0);
    ASSERT_LT(keep, seeded / 5);
    {
        hw::PrefsEnv pe;
        pe.folder = config.path();
        hw::BPrefs prefs(pe);
        prefs.Value("keepHistoryMonths", 12);
        ASSERT_TRUE(prefs.Save());
    }

    XSession x;
    ASSERT_TRUE(x.Start());
    ASSERT_TRUE(x.StartWindowManager());
    ProcessRunner app(HW_BINARY, config.path(),
                      x.Environment() << "QT_QPA_PLATFORM=xcb" << kLogging
                                      << "QT_MESSAGE_PATTERN=%{time process} %{category}: %{message}");
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(WaitUntil([&] { return app.Output().contains("Keep History forgot"); }, 600000))
        << app.Output().right(3000).toStdString();
    const int at = int(app.Output().count("hourwright.heartbeat:"));
    ASSERT_TRUE(WaitUntil([&] { return app.Output().count("hourwright.heartbeat:") >= at + 2; }, 60000));
    ASSERT_TRUE(app.Signal(SIGTERM, 30000));
    EXPECT_EQ(app.ExitCode(), 0);

    // The longest wait between two heartbeats, from the first to the quit.
    const QRegularExpression beat(QStringLiteral("^\\s*([0-9.]+) hourwright\\.heartbeat:"));
    double last = -1, longest = 0;
    int count = 0;
    for (const QString& line : app.Output().split('\n')) {
        const auto m = beat.match(line);
        if (!m.hasMatch())
            continue;
        const double t = m.captured(1).toDouble();
        if (last >= 0)
            longest = std::max(longest, t - last);
        last = t;
        ++count;
    }
    EXPECT_GT(count, 3);
    EXPECT_LT(longest, 1.5) << "a heartbeat waited " << longest << " s";

    StoreReader db(store);
    EXPECT_EQ(db.Count("SELECT COUNT(*) FROM processes WHERE stamp < '" + cutoff + "'"), 0);
    EXPECT_GE(db.Count("SELECT COUNT(*) FROM processes"), keep);
}

} // namespace
