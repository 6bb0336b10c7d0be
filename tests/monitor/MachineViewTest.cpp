// The window with sharing on: View > Machine lists this machine, all machines and
// each other one; a choice changes the report, the title says whose figures they are,
// and the status line names a file that is not counted. With sharing off none of it.

#include "monitor/AppListPage.h"
#include "monitor/AppTypeLB.h"
#include "monitor/MachineMenu.h"
#include "monitor/PreferencesPage.h"
#include "platform/StoreSnapshot.h"
#include "reports/MachineSet.h"
#include "sampling/ActivityStore.h"
#include "support/FakeDesktop.h"

#include "MonitorFixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

namespace hw::test {
namespace {

class MachineViewTest : public MonitorFixture {
protected:
    void SetUp() override
    {
        MonitorFixture::SetUp();
        // A recording copy: the status line is free for what concerns the other machines.
        mgr->CleanUp();
        HourwiseEnv env;
        env.dataFolder = dir.path();
        env.clock = &clock;
        env.processProbe = &desktop;
        env.inputProbe = &desktop;
        env.cpuProbe = &desktop;
        mgr = std::make_unique<HourwiseMgr>(env);
        mgr->Init();
        mgr->Heartbeat->stop();
        reports = std::make_unique<HourwiseReports>(*mgr, clock);
        Insert(QStringLiteral("Editor"), QStringLiteral("2008-03-12 10:00:00"), 100, 80, 10, 20, 0, 0.1);
        shared = dir.path() + QStringLiteral("/Shared");
        QDir().mkpath(shared);
        // The laptop used a program this machine never ran, and files the editor under Games.
        const QString laptop = dir.path() + QStringLiteral("/laptop");
        {
            HourwiseEnv env;
            env.dataFolder = laptop;
            env.clock = &clock;
            HourwiseMgr other(env);
            other.Init();
            for (const char* app : {"Editor", "Sketcher"})
                other.DbWriteMutex(QStringLiteral("INSERT INTO apptypes (app, type) VALUES (?, 7)"), {QString::fromLatin1(app)});
            other.DbWriteMutex(QStringLiteral("INSERT INTO processes (app, app_id, stamp, secsActive, secsUser) "
                                              "VALUES ('Sketcher', 2, '2008-03-12 09:00:00', 500, 400)"));
            other.CleanUp();
        }
        ASSERT_TRUE(WriteStoreSnapshot(QDir(laptop).filePath(QLatin1String(kDataFileName)),
                                       shared + QStringLiteral("/laptop-0000000b.hourwright"))
                        .ok);
        ASSERT_TRUE(QFile::copy(shared + QStringLiteral("/laptop-0000000b.hourwright"),
                                shared + QStringLiteral("/laptop-0000000b.sync-conflict-20080312-100000-XYZ.hourwright")));
    }

    MonitorEnv SharingEnv()
    {
        MonitorEnv env = Env();
        env.machines = &machines;
        env.chooseMachine = [this](const MachineChoice& c) { machines.SetChoice(c); };
        env.sharingStatus = [this] {
            QStringList names;
            for (const SkippedFile& f : machines.Skipped())
                names << f.fileName;
            return names.isEmpty() ? QString() : QStringLiteral("Not counted: ") + names.join(QStringLiteral(", "));
        };
        return env;
    }

    MonitorWnd* OpenWithMenu(const MonitorEnv& env)
    {
        window = std::make_unique<MonitorWnd>(env);
        auto* bar = new QMenuBar;
        bar->addMenu(QStringLiteral("View"))->setObjectName(QStringLiteral("ViewMenu"));
        window->setMenuBar(bar);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->RefreshData();
        return window.get();
    }

    QStringList Listed() const
    {
        QStringList names;
        QAbstractItemModel* m = window->AppLB()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            names << m->index(r, 0).data().toString();
        names.sort();
        return names;
    }

    FakeDesktop desktop;
    QString shared;
    MachineSet machines{clock};
};

TEST_F(MachineViewTest, SharingOffShowsNothingNew)
{
    MonitorWnd* w = OpenWithMenu(SharingEnv()); // a set without a folder: sharing is off
    EXPECT_EQ(w->menuWidget()->findChild<QMenu*>(QStringLiteral("ViewMachine")), nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Hourwright Monitor"));
    EXPECT_TRUE(w->StatusST()->isHidden());
    EXPECT_EQ(Listed(), QStringList{"Editor"});
}

TEST_F(MachineViewTest, MachineMenuChoosesWhoseFiguresTheReportShows)
{
    machines.SetFolder(shared, QStringLiteral("0000000a"), QStringLiteral("desk"));
    reports->SetMachines(&machines); // as the application does while sharing is on
    MonitorWnd* w = OpenWithMenu(SharingEnv());
    QMenu* menu = w->menuWidget()->findChild<QMenu*>(QStringLiteral("ViewMachine"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(w->Machines()->Rows(), (QStringList{"This Machine (desk)", "All Machines", "laptop"}));
    EXPECT_EQ(Listed(), QStringList{"Editor"});
    EXPECT_TRUE(w->StatusST()->text().contains(QLatin1String("sync-conflict"))) << w->StatusST()->text().toStdString();

    const auto choose = [&](const QString& row) {
        for (QAction* a : menu->actions())
            if (a->text() == row)
                a->trigger();
    };
    choose(QStringLiteral("All Machines"));
    EXPECT_EQ(Listed(), (QStringList{"Editor", "Sketcher"}));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Hourwright Monitor \u2014 All Machines"));
    choose(QStringLiteral("laptop"));
    EXPECT_EQ(Listed(), QStringList{"Sketcher"});
    choose(QStringLiteral("This Machine (desk)"));
    EXPECT_EQ(Listed(), QStringList{"Editor"});
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Hourwright Monitor"));

    // The categories list keeps this machine's category and says what the laptop chose.
    AppTypeLB* list = w->PreferencesView()->Categories();
    list->PreferencesAppTypes();
    ASSERT_EQ(list->RowCount(), 1);
    EXPECT_EQ(list->CategoryText(0), QStringLiteral("General (laptop: Games)"));
}

} // namespace
} // namespace hw::test
