// The timeline page, the categories panel and the category filter inside the
// monitor window.

#include "MonitorFixture.h"
#include "monitor/AppListPage.h"
#include "monitor/AppTypeLB.h"
#include "monitor/PreferencesPage.h"
#include "monitor/TimelinePage.h"
#include "monitor/XBTypeFilter.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QMenu>
#include <QTableView>

namespace hw::test {
namespace {

class WindowViewsTest : public MonitorFixture {
protected:
    void SetUp() override
    {
        MonitorFixture::SetUp();
        Insert(QStringLiteral("Editor"), QStringLiteral("2008-03-12 09:00:00"), 300, 300, 100, 100, 0, 0.1);
        Insert(QStringLiteral("Browser"), QStringLiteral("2008-03-12 10:00:00"), 200, 150, 100, 20, 0, 0.2);
        saved = AppTypeLB::Chooser();
        AppTypeLB::Chooser() = [this](QMenu& menu, const QPoint&) -> QAction* {
            for (QAction* a : menu.actions())
                if (a->text() == choose)
                    return a;
            return nullptr;
        };
    }
    void TearDown() override
    {
        AppTypeLB::Chooser() = saved;
        MonitorFixture::TearDown();
    }
    QStringList Listed() const
    {
        QStringList names;
        const QAbstractItemModel* m = window->AppLB()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            names << m->data(m->index(r, 0)).toString();
        return names;
    }

    AppTypeLB::MenuChooser saved;
    QString choose;
};

TEST_F(WindowViewsTest, IgnoredLeavesTheListAtTheNextRefreshAndNewApplicationsJoinThePanel)
{
    Open();
    AppTypeLB* panel = window->PreferencesView()->Categories();
    ASSERT_EQ(panel->RowCount(), 2);
    ASSERT_TRUE(Listed().contains(QStringLiteral("Editor")));
    const int editor = panel->AppName(0) == QLatin1String("Editor") ? 0 : 1;
    choose = QStringLiteral("Ignored");
    panel->AppTypeLB_CellClick(editor, 1);
    EXPECT_TRUE(Listed().contains(QStringLiteral("Editor"))) << "the list waits for its refresh";
    window->RefreshData();
    EXPECT_FALSE(Listed().contains(QStringLiteral("Editor")));
    EXPECT_TRUE(Listed().contains(QStringLiteral("Browser")));

    Insert(QStringLiteral("Newcomer"), QStringLiteral("2008-03-12 11:00:00"), 60, 60, 0, 0, 0, 0.0);
    window->RefreshData();
    EXPECT_EQ(panel->RowCount(), 3);
    // The rebuilt panel still shows the stored category.
    EXPECT_EQ(panel->CategoryTag(editor), -1);
}

TEST_F(WindowViewsTest, CategoryFilterOpensOnTheStoredRowAndStoresItAtClose)
{
    prefs->Value("appType", 3); // "Office"
    Open();
    ASSERT_NE(window->TypeFilter(), nullptr);
    EXPECT_EQ(window->TypeFilter()->Category(), 1);
    EXPECT_EQ(window->Bar().XBType->toolTip(), QStringLiteral("Category: Office"));
    EXPECT_TRUE(Listed().isEmpty()) << "nothing is filed under Office";
    window->Bar().XBType->SetListIndex(1); // "General"
    EXPECT_TRUE(Listed().contains(QStringLiteral("Editor")));
    CloseAndSave();
    NewPrefs();
    EXPECT_EQ(prefs->Lookup("appType", 0).ToInt(), 1);
}

TEST_F(WindowViewsTest, TimelineCommandsFlipTheCheckBoxAndItsPreference)
{
    Open();
    TimelinePage* timeline = window->TimelineView();
    ASSERT_NE(timeline, nullptr);
    EXPECT_TRUE(window->HandleMenuCommand(QStringLiteral("TimelineCPU")));
    EXPECT_FALSE(timeline->TimelineCB(3)->isChecked());
    EXPECT_FALSE(prefs->Lookup("TimelineCPU", true).ToBool(true));
    EXPECT_TRUE(window->HandleMenuCommand(QStringLiteral("TimelineCPU")));
    EXPECT_TRUE(timeline->TimelineCB(3)->isChecked());
    EXPECT_TRUE(prefs->Lookup("TimelineCPU", false).ToBool(false));
    EXPECT_EQ(timeline->Graph()->parentWidget()->parentWidget(), window->GraphSlot());
}

} // namespace
} // namespace hw::test
