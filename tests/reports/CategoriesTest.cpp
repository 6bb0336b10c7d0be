#include "ReportFixture.h"

namespace {

using namespace hw;

class Categories : public test::ReportFixture {
protected:
    void AddApp(const QString& name)
    {
        ASSERT_FALSE(mgr->DbWriteMutex(QStringLiteral("INSERT INTO apptypes (app) VALUES (?)"), {name}));
    }
    int StoredType(const QString& name)
    {
        sql::Statement st = mgr->Db.Prepare(QStringLiteral("SELECT type FROM apptypes WHERE app=?"));
        st.Bind(1, name);
        return st.Next() ? int(st.Int(0)) : -999;
    }
};

TEST_F(Categories, FreshStoreReadsGeneralAndChangesRoundTrip)
{
    AddApp("Mail");
    AddApp("O'Brien");
    EXPECT_FALSE(reports->TypeList.has_value());
    EXPECT_EQ(reports->GetAppType("Mail", false), 6);
    ASSERT_TRUE(reports->TypeList.has_value());

    reports->SetAppType("Mail", -1);
    EXPECT_EQ(StoredType("Mail"), -1);
    EXPECT_EQ(reports->GetAppType("Mail", false), -1);
    reports->SetAppType("Mail", 2);
    EXPECT_EQ(reports->GetAppType("Mail", false), 2);

    // A quote in the name is one literal character.
    reports->SetAppType("O'Brien", 4);
    EXPECT_EQ(StoredType("O'Brien"), 4);
    EXPECT_EQ(reports->GetAppType("O'Brien", false), 4);
}

TEST_F(Categories, UnknownNamesReadGeneralAndAreNeverAdded)
{
    AddApp("Mail");
    reports->SetAppType("Ghost", 3);
    EXPECT_EQ(reports->GetAppType("Ghost", false), 6);
    EXPECT_EQ(StoredType("Ghost"), -999);
    EXPECT_EQ(reports->GetAppType(QString(), true), 6);
    EXPECT_EQ(reports->TypeList->keys(), QStringList{"Mail"});
}

TEST_F(Categories, ReloadRebuildsTheCacheToExactlyTheTable)
{
    AddApp("Mail");
    AddApp("Term");
    EXPECT_EQ(reports->GetAppType("Term", false), 6);
    // Another writer renames a row and recategorises another behind the cache's back.
    ASSERT_FALSE(mgr->Db.Exec(QStringLiteral("UPDATE apptypes SET app='Terminal', type=5 WHERE app='Term'")));
    ASSERT_FALSE(mgr->Db.Exec(QStringLiteral("UPDATE apptypes SET type=1 WHERE app='Mail'")));
    EXPECT_EQ(reports->GetAppType("Mail", false), 6); // still cached

    reports->SetAppType("Mail", 7);
    QMap<QString, int> expected{{"Mail", 7}, {"Terminal", 5}};
    EXPECT_EQ(*reports->TypeList, expected);
    EXPECT_EQ(reports->GetAppType("Term", false), 6);
}

TEST_F(Categories, AFailedUpdateLeavesTheOldCategory)
{
    AddApp("Mail");
    reports->SetAppType("Mail", 3);
    // A trigger that refuses every change stands in for a store that cannot be written.
    ASSERT_FALSE(mgr->Db.Exec(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE UPDATE ON apptypes BEGIN SELECT RAISE(ABORT, 'read only'); END")));
    reports->SetAppType("Mail", 5);
    EXPECT_EQ(StoredType("Mail"), 3);
    EXPECT_EQ(reports->GetAppType("Mail", false), 3);
}

} // namespace
