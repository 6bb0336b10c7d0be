// The command table and its dispatch: window first, the application as fallback,
// with the monitor window closed and open.

#include "app/App.h"
#include "app/HelpDocument.h"
#include "monitor/TimelinePage.h"
#include "services/VendorSettings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QStackedWidget>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class MenuCommandsTest : public ::testing::Test {
protected:
    MenuCommandsTest()
    {
        hw::AppEnv env;
        env.dataFolder = dir.path();
        env.showWindows = false;
        env.interactiveAlerts = false;
        app = std::make_unique<hw::App>(env);
        app->OpenUrl = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        QDir(dir.path()).mkpath(QStringLiteral("install/bin"));
        app->ExecutableFolder = QDir(dir.path()).filePath(QStringLiteral("install/bin"));
        app->Open();
    }
    ~MenuCommandsTest() override
    {
        delete app->Monitor();
        app->Close();
    }

    void Trigger(const char* name)
    {
        QAction* a = app->Menus().Item(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    }
    bool Checked(const char* name) { return app->Menus().Item(QString::fromLatin1(name))->isChecked(); }
    bool Stored(const char* name) { return app->Prefs().Lookup(name, true).ToBool(true); }
    void Touch(const QString& relative)
    {
        const QString path = QDir(dir.path()).filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
    }

    QTemporaryDir dir;
    std::unique_ptr<hw::App> app;
    QList<QUrl> opened;
};

TEST_F(MenuCommandsTest, TreeHoldsEveryItemWithItsTextAndShortcut)
{
    const struct {
        const char* name;
        const char* text;
        const char* keys;
    } items[] = {{"FileClose", "&Close", "Ctrl+W"},          {"FileQuit", "&Quit", "Ctrl+Q"},
                 {"FileExportReport", "&Export Report...", "Ctrl+E"},
                 {"EditUndo", "&Undo", "Ctrl+Z"},            {"EditClear", "&Delete", ""},
                 {"EditSelectAll", "Select &All", "Ctrl+A"}, {"WindowPreferences", "Preferences...", ""},
                 {"ViewasApplication", "as Application", "Ctrl+1"}, {"ViewasTimeline", "as Timeline", "Ctrl+2"},
                 {"ColumnsOther", "Other Device", ""},       {"TimelineAllUserActivity", "All User Activity", ""},
                 {"ViewUpdateNow", "Update Now", "Ctrl+R"},  {"WindowMinimize", "Mi&nimize", "Ctrl+M"},
                 {"WindowMonitor", "Monitor", "Ctrl+I"},     {"HelpHourwrightHelp", "Hourwright Help", "Ctrl+?"},
                 {"HelpFeedback", "Hourwright Feedback...", ""}, {"HelpAbout", "About Hourwright", ""},
                 {"FileShareWithMyOtherMachines", "Share with My Other &Machines...", ""},
                 {"FileShareSnapshotNow", "Share a &Snapshot Now", "Ctrl+Shift+S"}};
    for (const auto& i : items) {
        QAction* a = app->Menus().Item(QString::fromLatin1(i.name));
        ASSERT_NE(a, nullptr) << i.name;
        EXPECT_EQ(a->text(), QString::fromLatin1(i.text)) << i.name;
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(i.keys))) << i.name;
    }
    EXPECT_EQ(app->Menus().Item(QStringLiteral("HelpBrackenholt"))->text(), QString::fromUtf8(hw::vendor::kSiteName));
    EXPECT_EQ(app->Menus().Item(QStringLiteral("FileQuit"))->menuRole(), QAction::QuitRole);
    EXPECT_EQ(app->Menus().CommandNames().size(), 37);

    std::unique_ptr<QMenuBar> bar(app->Menus().CreateMenuBar(nullptr));
    QStringList menus;
    for (QAction* a : bar->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&View", "&Window", "&Help"}));
    auto* view = bar->findChild<QMenu*>(QStringLiteral("ViewTimeline"));
    ASSERT_NE(view, nullptr);
    QStringList series;
    for (QAction* a : view->actions()) {
        series << a->objectName();
        EXPECT_TRUE(a->isCheckable());
    }
    EXPECT_EQ(series, (QStringList{"TimelineAllUserActivity", "TimelineMouse", "TimelineKeyboard", "TimelineCPU"}));
    auto* help = bar->findChild<QMenu*>(QStringLiteral("HelpMenu"));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->actions().size(), 8); // five items, three separators

    // A command owned elsewhere shows at its place in the File menu once it is given.
    QAction startAtLogin(QStringLiteral("Start at Log-in"));
    app->Menus().SetSlot(QStringLiteral("FileStartAtLogin"), &startAtLogin);
    std::unique_ptr<QMenuBar> withSlot(app->Menus().CreateMenuBar(nullptr));
    QStringList file;
    for (QAction* a : withSlot->findChild<QMenu*>(QStringLiteral("FileMenu"))->actions())
        file << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(file, (QStringList{"&Close", "&Export Report...", "-", "&Pause Recording", "&Resume Recording",
                                 "&Forget...", "-",
                                 "Share with My Other &Machines...", "Share a &Snapshot Now", "-", "Start at Log-in", "-", "&Quit"}));
    QStringList pause;
    for (QAction* a : withSlot->findChild<QMenu*>(QStringLiteral("FilePauseRecording"))->actions())
        pause << a->text();
    EXPECT_EQ(pause, (QStringList{"for 15 Minutes", "for 1 Hour", "until Tomorrow", "until I Resume"}));
    // Resume Recording is there only while paused.
    QAction* resume = app->Menus().Item(QStringLiteral("FileResumeRecording"));
    EXPECT_FALSE(resume->isVisible());
    app->Mgr().Pause(0);
    EXPECT_TRUE(resume->isVisible());
    app->Mgr().Resume();
    EXPECT_FALSE(resume->isVisible());
}

TEST_F(MenuCommandsTest, ViewItemWithTheWindowClosedChangesCheckAndPreferenceOnly)
{
    ASSERT_EQ(app->Monitor(), nullptr);
    for (const char* name : {"ColumnsCPU", "TimelineMouse"}) {
        EXPECT_TRUE(Checked(name));
        Trigger(name);
        EXPECT_FALSE(Checked(name)) << name;
        EXPECT_FALSE(Stored(name)) << name;
        Trigger(name);
        EXPECT_TRUE(Checked(name)) << name;
        EXPECT_TRUE(Stored(name)) << name;
        Trigger(name);
    }
    EXPECT_EQ(app->Monitor(), nullptr) << "no window is opened for a check mark";
    EXPECT_FALSE(app->Checks().ColumnsCPU);
    EXPECT_TRUE(app->Checks().ColumnsMouse);
}

TEST_F(MenuCommandsTest, ViewItemWithTheWindowOpenFlipsOnce)
{
    Trigger("WindowMonitor");
    ASSERT_NE(app->Monitor(), nullptr);
    hw::TimelinePage* timeline = app->Monitor()->TimelineView();
    ASSERT_NE(timeline, nullptr);
    QCheckBox* mouse = timeline->TimelineCB(1);
    for (const char* name : {"TimelineMouse", "ColumnsKeyboard"}) {
        Trigger(name);
        EXPECT_FALSE(Checked(name)) << name;
        EXPECT_FALSE(Stored(name)) << name;
        Trigger(name);
        EXPECT_TRUE(Checked(name)) << name;
        EXPECT_TRUE(Stored(name)) << name;
    }
    Trigger("TimelineMouse");
    EXPECT_FALSE(mouse->isChecked());
    // The check box drives the menu item the other way.
    mouse->click();
    EXPECT_TRUE(Checked("TimelineMouse"));
    EXPECT_TRUE(Stored("TimelineMouse"));
}

TEST_F(MenuCommandsTest, WindowOpensWithWhatTheClosedWindowsMenuChanged)
{
    Trigger("TimelineCPU");
    Trigger("WindowMonitor");
    ASSERT_NE(app->Monitor(), nullptr);
    EXPECT_FALSE(app->Monitor()->TimelineView()->TimelineCB(3)->isChecked());
    EXPECT_TRUE(app->Monitor()->TimelineView()->TimelineCB(2)->isChecked());
    EXPECT_FALSE(Checked("TimelineCPU"));
}

TEST_F(MenuCommandsTest, ViewCommandsOpenTheClosedWindowOnTheirPage)
{
    const struct {
        const char* name;
        int page;
    } cases[] = {{"ViewasTimeline", 1}, {"WindowPreferences", 2}, {"ViewasApplication", 0}};
    for (const auto& c : cases) {
        delete app->Monitor();
        ASSERT_EQ(app->Monitor(), nullptr);
        Trigger(c.name);
        ASSERT_NE(app->Monitor(), nullptr) << c.name;
        EXPECT_TRUE(app->Monitor()->isVisible()) << c.name;
        EXPECT_EQ(app->Monitor()->PanelsPP()->currentIndex(), c.page) << c.name;
        EXPECT_EQ(app->Monitor()->menuBar()->objectName(), QStringLiteral("MenuBar1")) << c.name;
    }
    // The window in front: Ctrl+2 switches it.
    Trigger("ViewasTimeline");
    EXPECT_EQ(app->Monitor()->PanelsPP()->currentIndex(), 1);
}

TEST_F(MenuCommandsTest, HelpOpensBesideTheExecutableThenTheSharedFolderElseAlerts)
{
    Trigger("HelpHourwrightHelp");
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(app->Alerts().size(), 1);
    EXPECT_EQ(app->Alerts()[0], hw::HelpMissingText(QString::fromUtf8(hw::vendor::kHomeUrl)));
    EXPECT_TRUE(app->Alerts()[0].endsWith(QString::fromUtf8(hw::vendor::kHomeUrl) + QLatin1Char('.')));

    Touch(QStringLiteral("install/share/hourwright/hourwright.pdf"));
    Trigger("HelpHourwrightHelp");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QDir(dir.path()).canonicalPath() +
                                             QStringLiteral("/install/share/hourwright/hourwright.pdf")));

    Touch(QStringLiteral("install/bin/hourwright.pdf"));
    Trigger("HelpHourwrightHelp");
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(QDir(dir.path()).canonicalPath() + QStringLiteral("/install/bin/hourwright.pdf")));
    EXPECT_EQ(app->Alerts().size(), 1);
}

TEST_F(MenuCommandsTest, NothingToOpenTheHelpOrTheVendorPageAlertsNamingWhat)
{
    // The desktop has no program for PDF files or web addresses.
    app->OpenUrl = [this](const QUrl& url) {
        opened << url;
        return false;
    };
    Touch(QStringLiteral("install/bin/hourwright.pdf"));
    Trigger("HelpHourwrightHelp");
    ASSERT_EQ(opened.size(), 1);
    ASSERT_EQ(app->Alerts().size(), 1);
    EXPECT_TRUE(app->Alerts()[0].contains(opened[0].toLocalFile())) << app->Alerts()[0].toStdString();
    EXPECT_TRUE(app->Alerts()[0].contains(QStringLiteral("no program"))) << app->Alerts()[0].toStdString();

    Trigger("HelpBrackenholt");
    ASSERT_EQ(app->Alerts().size(), 2);
    EXPECT_EQ(app->Alerts()[1], hw::UrlNotOpenedText(QString::fromUtf8(hw::vendor::kHomeUrl)));
    EXPECT_TRUE(app->Alerts()[1].contains(QString::fromUtf8(hw::vendor::kHomeUrl)));
}

TEST_F(MenuCommandsTest, VendorPageAndServiceHooks)
{
    Trigger("HelpBrackenholt");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(QString::fromUtf8(hw::vendor::kHomeUrl)));

    // Without the services the three items do nothing at all.
    Trigger("HelpAbout");
    Trigger("HelpFeedback");
    Trigger("HelpCheckforUpdates");
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(app->Alerts().isEmpty());

    QStringList calls;
    app->ShowAbout = [&] { calls << "about"; };
    app->ShowFeedback = [&] { calls << "feedback"; };
    app->CheckForUpdates = [&] { calls << "updates"; };
    Trigger("HelpCheckforUpdates");
    Trigger("HelpFeedback");
    Trigger("HelpAbout");
    EXPECT_EQ(calls, (QStringList{"updates", "feedback", "about"}));
}

TEST_F(MenuCommandsTest, EditItemsActOnTheFocusedField)
{
    QWidget window;
    auto* field = new QLineEdit(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);
    field->setText(QStringLiteral("editor"));
    Trigger("EditSelectAll");
    EXPECT_EQ(field->selectedText(), QStringLiteral("editor"));
    Trigger("EditCut");
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("editor"));
    Trigger("EditPaste");
    Trigger("EditPaste");
    EXPECT_EQ(field->text(), QStringLiteral("editoreditor"));
    Trigger("EditUndo");
    EXPECT_EQ(field->text(), QStringLiteral("editor"));
    Trigger("EditSelectAll");
    Trigger("EditClear");
    EXPECT_TRUE(field->text().isEmpty());
}

} // namespace

namespace {

TEST(HelpDocument, TheBuildPutsThePdfBesideTheExecutable)
{
    const QString exeFolder = QFileInfo(QStringLiteral(HW_BINARY)).absolutePath();
    const QString found = hw::FindHelpDocument(exeFolder);
    ASSERT_FALSE(found.isEmpty());
    EXPECT_EQ(QFileInfo(found).absolutePath(), QFileInfo(exeFolder).canonicalFilePath());
    QFile pdf(found);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_GE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 2);
}

} // namespace
