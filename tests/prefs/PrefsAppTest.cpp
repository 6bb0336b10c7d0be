// The preference store inside the program: loaded at start-up for the view check
// marks, written once at quit, in process and with the real binary.

#include "app/App.h"
#include "platform/Sqlite.h"
#include "prefs/BDictionary.h"
#include "prefs/BPrefs.h"
#include "support/ProcessRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

using hw::BPrefs;
using hw::Dictionary;
using hw::test::ProcessRunner;
using hw::test::WaitUntil;

namespace {

class PrefsAppTest : public ::testing::Test {
protected:
    QString PrefsPath() const { return QDir(dir.path()).filePath(QStringLiteral("Hourwright Prefs")); }
    QString DataPath() const { return QDir(dir.path()).filePath(QStringLiteral("Hourwright Data")); }
    void WritePrefs(const QByteArray& bytes) const
    {
        QFile f(PrefsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    void WritePrefs(const Dictionary& d) const
    {
        std::optional<QByteArray> file = BPrefs::EncodeFile(d);
        ASSERT_TRUE(file);
        WritePrefs(*file);
    }
    std::optional<Dictionary> SavedPrefs() const
    {
        QFile f(PrefsPath());
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        return BPrefs::DecodeFile(f.readAll());
    }
    std::unique_ptr<hw::App> MakeApp()
    {
        hw::AppEnv env;
        env.dataFolder = dir.path();
        env.showWindows = false;
        env.interactiveAlerts = false;
        return std::make_unique<hw::App>(env);
    }
    // The store's own writes may hold it locked for a moment; that reads as "not
    // yet", never as a failure.
    bool Launched()
    {
        if (!QFileInfo::exists(DataPath()))
            return false;
        hw::sql::Database db;
        if (db.Open(DataPath(), false))
            return false;
        hw::sql::Statement st = db.Prepare(QStringLiteral("SELECT COUNT(*) FROM launchStats WHERE action = 0"));
        return st.IsValid() && st.Next() && st.Int(0) > 0;
    }

    QTemporaryDir dir;
};

TEST_F(PrefsAppTest, FirstLaunchChecksEveryViewAndQuitCreatesTheFile)
{
    auto app = MakeApp();
    app->Open();
    ASSERT_TRUE(app->CriticalMessages().isEmpty());
    const hw::ViewChecks& c = app->Checks();
    EXPECT_TRUE(c.TimelineAllUserActivity && c.TimelineMouse && c.TimelineKeyboard && c.TimelineCPU
                && c.ColumnsMouse && c.ColumnsKeyboard && c.ColumnsCPU && c.ColumnsOther);
    EXPECT_FALSE(QFileInfo::exists(PrefsPath())) << "nothing is written before the quit";
    app->Close();
    const std::optional<Dictionary> saved = SavedPrefs();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->Value("app_vers").ToInt(), BPrefs::AppVersionCode(hw::Apv::BuildVersion()));
}

TEST_F(PrefsAppTest, ViewChecksComeFromTheStoreAndChangesAreSavedAtClose)
{
    Dictionary d;
    d.Insert("ColumnsOther", false);
    d.Insert("TimelineMouse", false);
    d.Insert("ColumnsCPU", "not a boolean");
    WritePrefs(d);

    auto app = MakeApp();
    app->Open();
    const hw::ViewChecks& c = app->Checks();
    EXPECT_FALSE(c.ColumnsOther);
    EXPECT_FALSE(c.TimelineMouse);
    EXPECT_TRUE(c.ColumnsCPU) << "a setting of the wrong kind reads as its default";
    EXPECT_TRUE(c.TimelineAllUserActivity);
    EXPECT_TRUE(c.ColumnsMouse);

    // Whatever a close hook stores is in the file: the save comes after the hooks.
    app->AddCloseHook([&app] { app->Prefs().Value("monitorPanel", 2); });
    app->Close();
    const std::optional<Dictionary> saved = SavedPrefs();
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->Value("ColumnsOther").ToBool(true));
    EXPECT_EQ(saved->Value("monitorPanel").ToInt(), 2);
}

TEST_F(PrefsAppTest, TheProgramReplacesADamagedFileWhenItQuits)
{
    WritePrefs(QByteArray("BPrefs\x01\x00\x80", 9) + QByteArray(500, '\xA5'));

    ProcessRunner app(HW_BINARY, dir.path(), {"QT_LOGGING_RULES=hourwright.debug=true"});
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(WaitUntil([&] { return app.Output().contains("not a readable preference file"); }, 20000))
        << app.Output().toStdString();
    ASSERT_TRUE(app.Signal(SIGTERM));
    EXPECT_EQ(app.ExitCode(), 0);

    const std::optional<Dictionary> saved = SavedPrefs();
    ASSERT_TRUE(saved) << "the quit left a readable file";
    // Beside the version, only what the monitor window stores as it closes: its
    // geometry and whether it was maximised, toolbar style, view, range and category rows.
    const QStringList written{"app_vers", "monitorPanel", "xbarStyle", "rangeXBar", "appType",
                              "monitorLeft", "monitorTop", "monitorWidth", "monitorHeight", "monitorMaximized"};
    for (const auto& [key, value] : saved->Pairs())
        EXPECT_TRUE(written.contains(key.ToString())) << key.ToString().toStdString();
    EXPECT_TRUE(saved->HasKey("app_vers"));
    EXPECT_TRUE(saved->HasKey("monitorWidth"));
    EXPECT_EQ(saved->Value("appType").ToInt(-1), 0);
}

TEST_F(PrefsAppTest, TheProgramKeepsTheSettingsItFoundAcrossARun)
{
    Dictionary d;
    d.Insert("ColumnsOther", false);
    d.Insert(30364, "someone@example.org");
    d.Insert("colorCPU", hw::Color{0x12, 0x34, 0x56});
    WritePrefs(d);

    ProcessRunner app(HW_BINARY, dir.path());
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(WaitUntil([&] { return Launched(); }, 20000)) << app.Output().toStdString();
    ASSERT_TRUE(app.Signal(SIGTERM));

    const std::optional<Dictionary> saved = SavedPrefs();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->HasKey("app_vers")) << "the quit wrote the file again";
    for (const auto& [key, value] : d.Pairs())
        EXPECT_EQ(saved->Value(key), value);
}

} // namespace
