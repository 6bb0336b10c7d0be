// The privacy commands as the real program runs them: through a running copy over
// its socket, or on the store itself under its lock when none runs; and the clear
// refusals of bad input.

#include "reports/DerivedTables.h"
#include "sampling/HourwiseMgr.h"
#include "support/FileBytes.h"
#include "support/ProcessRunner.h"
#include "support/StoreReader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace hw::test {
namespace {

struct CliResult {
    int status = -1;
    QString out;
    QString err;
};

CliResult RunCli(const QString& configDir, const QStringList& args)
{
    ProcessRunner p(QStringLiteral(HW_BINARY), configDir, {QStringLiteral("DISPLAY="), QStringLiteral("WAYLAND_DISPLAY=")});
    p.SeparateChannels();
    CliResult r;
    if (!p.Start(args) || !p.WaitForFinished(60000))
        return r;
    r.out = QString::fromUtf8(p.StandardOutput());
    r.err = p.StandardError();
    if (p.ExitStatus() == QProcess::NormalExit)
        r.status = p.ExitCode();
    return r;
}

class PrivacyCommands : public ::testing::Test {
protected:
    const QString kSecret = QStringLiteral("Qzx Secret 'Ledger'");

    // A store with two applications over three days, made as the program makes it.
    void SetUp() override
    {
        HourwiseEnv env;
        env.dataFolder = dir.path();
        env.versionText = QStringLiteral("test");
        HourwiseMgr mgr(env);
        mgr.Init();
        mgr.Heartbeat->stop();
        DerivedTables tables(mgr.Db, [&mgr](const QString& s, const QVariantList& v) { return mgr.DbWriteMutex(s, v); });
        ASSERT_TRUE(tables.Prepare());
        for (const QString& app : {kSecret, QStringLiteral("Editor")}) {
            ASSERT_FALSE(mgr.DbWriteMutex(QStringLiteral("INSERT INTO apptypes (app) VALUES (?)"), {app}));
            for (int day = 10; day <= 12; ++day)
                for (int seg = 0; seg < 12; ++seg)
                    ASSERT_FALSE(mgr.DbWriteMutex(
                        QStringLiteral("INSERT INTO processes ( app, stamp, secsActive, secsUser ) VALUES ( ?, ?, 100, 50 )"),
                        {app, QDateTime(QDate(2008, 3, day), QTime(9, 0)).addSecs(300 * seg).toString(
                                  QStringLiteral("yyyy-MM-dd HH:mm:ss"))}));
        }
        mgr.CleanUp();
    }
    QString DataPath() const { return QDir(dir.path()).filePath(QStringLiteral("Hourwright Data")); }
    qint64 Rows(const QString& app)
    {
        StoreReader db(DataPath());
        sql::Statement st = db.Db().Prepare(QStringLiteral("SELECT COUNT(*) FROM processes WHERE app = ?"));
        st.Bind(1, app);
        return st.Next() ? st.Int(0) : -1;
    }

    QTemporaryDir dir;
};

struct BadCase {
    QStringList args;
    int status;
    const char* says;
};

TEST_F(PrivacyCommands, BadInputIsRefusedClearlyAndChangesNothing)
{
    const BadCase cases[] = {
        {{"pause"}, 1, "not running"},
        {{"resume"}, 1, "not running"},
        {{"pause", "--for", "0"}, 2, "--for wants a number of minutes"},
        {{"pause", "--for", "soon"}, 2, "--for wants a number of minutes"},
        {{"forget"}, 2, "--app NAME"},
        {{"forget", "--app", "Nobody"}, 2, "no application named 'Nobody'"},
        {{"forget", "--app", "Editor", "--from", "2008-03-12", "--to", "2008-03-10"}, 2, "is after --to"},
        {{"forget", "--app", "Editor", "--from", "12/03/2008"}, 2, "YYYY-MM-DD"},
        {{"resume", "--for", "5"}, 2, "does not apply"},
    };
    for (const BadCase& c : cases) {
        const CliResult r = RunCli(dir.path(), c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
    }
    EXPECT_EQ(Rows(QStringLiteral("Editor")), 36);
    EXPECT_EQ(Rows(kSecret), 36);
}

TEST_F(PrivacyCommands, ForgetWithoutARunningCopyWorksOnTheStoreUnderItsLock)
{
    CliResult r = RunCli(dir.path(), {"forget", "--app", "Editor", "--from", "2008-03-11", "--to", "2008-03-11"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String("forgot 12 rows (0:20:00 of activity)"))) << r.out.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("Editor")), 24);
    EXPECT_EQ(Rows(kSecret), 36);

    r = RunCli(dir.path(), {"forget", "--app", kSecret});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(Rows(kSecret), 0);
    EXPECT_FALSE(FileContains(DataPath(), kSecret.toUtf8()));
    // The summary tables stayed valid: a start reads them without a rebuild.
    StoreReader db(DataPath());
    EXPECT_EQ(db.Count(QStringLiteral("SELECT valid FROM hw_report_state")), 1);
    EXPECT_EQ(db.Count(QStringLiteral("SELECT SUM(rowCount) FROM hw_app_dow")), 24);
}

TEST_F(PrivacyCommands, ARunningCopyPausesResumesAndForgetsWhenAsked)
{
    ProcessRunner running(QStringLiteral(HW_BINARY), dir.path(), {QStringLiteral("DISPLAY=")});
    ASSERT_TRUE(running.Start());
    // The copy answers once it listens; until then a request finds nobody or waits.
    CliResult r;
    QElapsedTimer t;
    t.start();
    do {
        r = RunCli(dir.path(), {"pause", "--for", "30"});
    } while (r.status == 1 && r.err.contains(QLatin1String("not running")) && t.elapsed() < 30000);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QLatin1String("Paused until"))) << r.out.toStdString();

    r = RunCli(dir.path(), {"resume"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), "Recording again");

    r = RunCli(dir.path(), {"forget", "--app", "Nobody"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains(QLatin1String("no application named 'Nobody'"))) << r.err.toStdString();

    r = RunCli(dir.path(), {"forget", "--app", kSecret, "--to", "2008-03-10"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String("forgot 12 rows"))) << r.out.toStdString();
    EXPECT_EQ(Rows(kSecret), 24);
    EXPECT_TRUE(running.IsRunning());
    EXPECT_TRUE(running.Signal(SIGTERM));
}

} // namespace
} // namespace hw::test
