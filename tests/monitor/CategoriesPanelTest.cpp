#include "monitor/AppListModel.h"
#include "monitor/AppTypeLB.h"
#include "monitor/CategoryIcons.h"
#include "monitor/GraphColorCV.h"
#include "monitor/PreferencesPage.h"
#include "monitor/XBTypeFilter.h"
#include "reports/RangeCondition.h"
#include "reports/ReportFixture.h"
#include "toolbar/XBarButton.h"
#include "ViewsFixture.h"

#include <QMenu>
#include <QPainter>
#include <QTest>

namespace hw::test {
namespace {

TEST(ArrowGlyph, AlphaFollowsTheMaskTable)
{
    const int mask[12][5] = {{0xFF, 0xFF, 0x66, 0xFF, 0xFF}, {0xFF, 0xCC, 0x00, 0xCC, 0xFF}, {0xFF, 0x66, 0x00, 0x66, 0xFF},
                             {0xCC, 0x00, 0x00, 0x00, 0xCC}, {0x66, 0x00, 0x00, 0x00, 0x66}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                             {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0x66, 0x00, 0x00, 0x00, 0x66}, {0xCC, 0x00, 0x00, 0x00, 0xCC},
                             {0xFF, 0x66, 0x00, 0x66, 0xFF}, {0xFF, 0xCC, 0x00, 0xCC, 0xFF}, {0xFF, 0xFF, 0x66, 0xFF, 0xFF}};
    const QImage& glyph = ArrowGlyph();
    ASSERT_EQ(glyph.size(), QSize(5, 12));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 5; ++x) {
            const QRgb px = glyph.pixel(x, y);
            EXPECT_EQ(qAlpha(px), 255 - mask[y][x]) << "at " << x << ", " << y;
            EXPECT_EQ(qRed(px) | qGreen(px) | qBlue(px), 0);
        }
}

TEST(AppTypeCells, StripesEdgesAndArrowWhereTheyBelong)
{
    QImage image(100, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    AppTypeDelegate::PaintCellBackground(p, QRect(0, 0, 100, 20), 0);
    AppTypeDelegate::PaintCellBackground(p, QRect(0, 20, 100, 20), 1);
    AppTypeDelegate::PaintArrow(p, QRect(0, 0, 100, 20));
    p.end();
    EXPECT_EQ(image.pixelColor(10, 10), QColor(0xEF, 0xF7, 0xFF));
    EXPECT_EQ(image.pixelColor(99, 0), QColor(0xE8, 0xEA, 0xEF));
    EXPECT_EQ(image.pixelColor(99, 18), QColor(0xE8, 0xEA, 0xEF));
    EXPECT_EQ(image.pixelColor(99, 19), QColor(0xEF, 0xF7, 0xFF)); // the edge is height - 1 tall
    EXPECT_EQ(image.pixelColor(10, 30), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(99, 25), QColor(0xEE, 0xEE, 0xEE));
    EXPECT_EQ(image.pixelColor(99, 39), QColor(Qt::white));
    // Glyph at (width - 7, (20 - 12) / 2) = (93, 4): its opaque column x + 2, rows 1 to 4.
    EXPECT_EQ(image.pixelColor(95, 5), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(95, 14), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(95, 9), QColor(0xEF, 0xF7, 0xFF)); // the gap
    EXPECT_EQ(image.pixelColor(92, 8), QColor(0xEF, 0xF7, 0xFF));
}

class CategoriesPanelTest : public ReportFixture {
protected:
    CategoriesPanelTest()
    {
        for (const char* app : {"Editor", "Browser", "Bob's Game"})
            Insert({QString::fromUtf8(app), QDateTime(QDate(2008, 3, 12), QTime(9, 0)), 300, 300, 100, 100, 0, 0.1});
        saved = AppTypeLB::Chooser();
        AppTypeLB::Chooser() = [this](QMenu& menu, const QPoint&) -> QAction* {
            ++menus;
            checked.clear();
            for (QAction* a : menu.actions()) {
                texts << a->text();
                if (a->isChecked())
                    checked << a->text();
            }
            for (QAction* a : menu.actions())
                if (a->text() == choose)
                    return a;
            return nullptr;
        };
        list = std::make_unique<AppTypeLB>(reports.get());
    }
    ~CategoriesPanelTest() override { AppTypeLB::Chooser() = saved; }

    int Row(const QString& app) const
    {
        for (int r = 0; r < list->RowCount(); ++r)
            if (list->AppName(r) == app)
                return r;
        return -1;
    }
    QStringList Listed()
    {
        RecordingList out;
        reports->LoadDataApplication(&out, kToday, 0, QString());
        QStringList names;
        for (const QStringList& row : out.rows)
            names << row.value(0);
        return names;
    }

    AppTypeLB::MenuChooser saved;
    std::unique_ptr<AppTypeLB> list;
    QString choose;
    int menus = 0;
    QStringList texts, checked;
};

TEST_F(CategoriesPanelTest, ListsEveryApplicationByNameWithItsCategory)
{
    ASSERT_EQ(list->RowCount(), 3);
    EXPECT_EQ(list->AppName(0), QStringLiteral("Bob's Game"));
    EXPECT_EQ(list->AppName(2), QStringLiteral("Editor"));
    EXPECT_EQ(list->CategoryText(2), QStringLiteral("General"));
    EXPECT_EQ(list->CategoryTag(2), 6);
}

TEST_F(CategoriesPanelTest, IgnoredLeavesTheReportAndGeneralBringsItBack)
{
    const int editor = Row(QStringLiteral("Editor"));
    choose = QStringLiteral("Ignored");
    EXPECT_FALSE(list->AppTypeLB_CellClick(editor, 1));
    EXPECT_EQ(texts, (QStringList{"General", "Professional", "Office", "Communication", "Entertainment", "Utilities",
                                  "Games", "Ignored"}));
    EXPECT_EQ(checked, QStringList{"General"});
    EXPECT_EQ(list->CategoryText(editor), QStringLiteral("Ignored"));
    EXPECT_EQ(list->CategoryTag(editor), -1);
    EXPECT_FALSE(Listed().contains(QStringLiteral("Editor")));
    EXPECT_TRUE(Listed().contains(QStringLiteral("Browser")));

    choose = QStringLiteral("General");
    list->AppTypeLB_CellClick(editor, 1);
    EXPECT_EQ(checked, QStringList{"Ignored"});
    EXPECT_TRUE(Listed().contains(QStringLiteral("Editor")));

    // A quote in the name reaches the store intact.
    choose = QStringLiteral("Games");
    list->AppTypeLB_CellClick(Row(QStringLiteral("Bob's Game")), 1);
    EXPECT_EQ(reports->GetAppType(QStringLiteral("Bob's Game"), true), 7);
}

// Names written into the store by another program may be of any length and hold
// line breaks: the panel and the list show them as a recorded name is shown
// (capped, control characters visible), while the full name stays the key.
TEST_F(CategoriesPanelTest, AnyNameFromTheStoreIsShownCappedAndStillTakesItsCategory)
{
    const QString huge = QStringLiteral("Line1\nLine2") + QString(300000, QLatin1Char('x'));
    Insert({huge, QDateTime(QDate(2008, 3, 12), QTime(9, 5)), 300, 300, 100, 100, 0, 0.1});
    list->PreferencesAppTypes();
    const int row = Row(huge);
    ASSERT_GE(row, 0);
    const QString shown = list->model()->index(row, 0).data().toString();
    EXPECT_EQ(shown, QStringLiteral("Line1\uFFFDLine2") + QString(kMaxAppNameLength - 11, QLatin1Char('x')));

    choose = QStringLiteral("Games");
    list->AppTypeLB_CellClick(row, 1);
    EXPECT_EQ(reports->GetAppType(huge, true), 7);

    AppListModel model(true);
    model.AddRow({huge, "300", "300", "0", "0", "0", "0.1"});
    EXPECT_EQ(model.index(0, 0).data().toString(), shown);
    EXPECT_EQ(model.index(0, 0).data(Qt::ToolTipRole).toString(), shown);
    EXPECT_EQ(model.Cell(0, 0), huge) << "sorting and commands keep the full name";
}

TEST_F(CategoriesPanelTest, ClicksOutsideCategoryCellsOpenNoMenuAndDismissingChangesNothing)
{
    list->AppTypeLB_CellClick(0, 0);
    list->AppTypeLB_CellClick(3, 1);
    list->AppTypeLB_CellClick(-1, 1);
    EXPECT_EQ(menus, 0);
    choose.clear();
    list->AppTypeLB_CellClick(1, 1);
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(list->CategoryTag(1), 6);
    EXPECT_EQ(reports->GetAppType(list->AppName(1), true), 6);
}

TEST_F(CategoriesPanelTest, PressOnTheCategoryCellOpensTheMenu)
{
    list->resize(300, 200);
    list->show();
    const QRect cell = list->visualRect(list->model()->index(1, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(menus, 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(cell.center().x(), 190)); // below the last row
    EXPECT_EQ(menus, 1);
}

TEST_F(CategoriesPanelTest, CodeOutsideTheTableShowsAnEmptyCellAndNoCheckMark)
{
    ASSERT_FALSE(mgr->DbWriteMutex(QStringLiteral("UPDATE apptypes SET type=42 WHERE app='Browser'"), {}));
    list->PreferencesAppTypes();
    const int browser = Row(QStringLiteral("Browser"));
    EXPECT_TRUE(list->CategoryText(browser).isEmpty());
    EXPECT_FALSE(list->CategoryTag(browser).has_value());
    list->AppTypeLB_CellClick(browser, 1);
    EXPECT_EQ(menus, 1);
    EXPECT_TRUE(checked.isEmpty());
}

TEST_F(CategoriesPanelTest, NewApplicationAppearsAtTheNextRefresh)
{
    Insert({QStringLiteral("Newcomer"), QDateTime(QDate(2008, 3, 12), QTime(10, 0)), 60, 60, 0, 0, 0, 0.0});
    list->RefreshIfChanged();
    EXPECT_EQ(list->RowCount(), 3) << "the cache does not know it before the report asks";
    Listed(); // the refresh of the report
    list->RefreshIfChanged();
    EXPECT_EQ(list->RowCount(), 4);
    EXPECT_GE(Row(QStringLiteral("Newcomer")), 0);
}

TEST_F(CategoriesPanelTest, PreferencesPageHoldsTheListAndFourSwatches)
{
    PrefsEnv env;
    QTemporaryDir d;
    env.folder = d.path();
    BPrefs prefs(env);
    PreferencesPage page(&prefs, reports.get());
    EXPECT_EQ(page.Categories()->RowCount(), 3);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(page.Swatch(i)->size(), QSize(18, 18));
}

class XBTypeTest : public PrefsFixture {
protected:
    std::unique_ptr<XBTypeFilter> Open()
    {
        return std::make_unique<XBTypeFilter>(button, prefs.get(), [this] { ++refreshes; });
    }
    XBarButton button;
    int refreshes = 0;
};

TEST_F(XBTypeTest, OpensOnAllApplicationsWithoutAStoredRow)
{
    auto filter = Open();
    EXPECT_EQ(button.ListCount(), 8);
    EXPECT_EQ(filter->Row(), 0);
    EXPECT_EQ(filter->Category(), 0);
    EXPECT_EQ(button.toolTip(), QStringLiteral("Category: All Applications"));
    EXPECT_EQ(button.Caption(), QStringLiteral("Category"));
    EXPECT_FALSE(button.Icon().isNull());
    EXPECT_EQ(refreshes, 0) << "the window loads its report itself as it opens";
}

TEST_F(XBTypeTest, StoredRowIsChosenAndAnIndexOutOfRangeIgnored)
{
    const struct {
        int stored;
        int row;
        int tag;
        const char* tip;
    } cases[] = {{7, 7, 7, "Category: Games"}, {3, 3, 1, "Category: Office"}, {12, 7, 7, "Category: Games"},
                 {-1, 7, 7, "Category: Games"}};
    for (const auto& c : cases) {
        XBarButton b;
        prefs->Value("appType", c.stored);
        XBTypeFilter filter(b, prefs.get(), {});
        EXPECT_EQ(filter.Row(), c.row) << c.stored;
        EXPECT_EQ(filter.Category(), c.tag) << c.stored;
        EXPECT_EQ(b.toolTip(), QString::fromLatin1(c.tip)) << c.stored;
    }
}

TEST_F(XBTypeTest, ClosingStoresTheRowIndexNotTheCode)
{
    auto filter = Open();
    button.SetListIndex(3); // "Office", code 1
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(filter->Category(), 1);
    EXPECT_EQ(button.toolTip(), QStringLiteral("Category: Office"));
    filter->XBType_Close();
    EXPECT_EQ(prefs->Lookup("appType", 0).ToInt(), 3);
}

TEST(CategoryIconStrip, EightTilesOfImagesOverMasks)
{
    const QImage& strip = CategoryIconStrip();
    ASSERT_EQ(strip.size(), QSize(256, 64));
    const QVector<QImage>& icons = CategoryIcons();
    ASSERT_EQ(icons.size(), 8);
    for (int k = 0; k < 8; ++k) {
        // Corners transparent (white mask), the middle opaque (black mask).
        EXPECT_EQ(qGray(strip.pixel(32 * k, 32)), 255);
        EXPECT_EQ(qGray(strip.pixel(32 * k + 10, 32 + 10)), 0);
        EXPECT_EQ(qAlpha(icons[k].pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(icons[k].pixel(10, 10)), 255);
        for (int j = 0; j < k; ++j)
            EXPECT_NE(icons[k], icons[j]) << k << " and " << j;
    }
}

} // namespace
} // namespace hw::test
