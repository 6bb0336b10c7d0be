#include "ToolbarFixtures.h"
#include "toolbar/XBarMaster.h"
#include "toolbar/XBarStyle.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

using hw::XBarMaster;
using hw::test::FakeItem;

namespace {

struct ItemSpec {
    int minWidth;
    bool flexible = false;
    bool visible = true;
    int maxWidth = 1 << 20;
};

struct LayoutCase {
    const char* name;
    int masterWidth;
    std::vector<ItemSpec> items;
    // Expected left and width per item; {-100, 1} is "never placed".
    std::vector<std::pair<int, int>> placed;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class LayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTable, PlacesItemsLeftToRight)
{
    const LayoutCase& c = GetParam();
    XBarMaster master;
    master.resize(c.masterWidth, 56);
    std::vector<FakeItem> items(c.items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].minWidth.fill(c.items[i].minWidth);
        items[i].flexible = c.items[i].flexible;
        items[i].visible = c.items[i].visible;
        items[i].maxWidth = c.items[i].maxWidth;
        master.Attach(&items[i]);
    }
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(std::make_pair(items[i].left, items[i].width), c.placed[i]) << "item " << i;
        if (items[i].left != -100) {
            EXPECT_EQ(items[i].height, 56) << "item " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    XBarMaster, LayoutTable,
    ::testing::Values(
        LayoutCase{"FixedItemsAfterTheMargin", 200, {{40}, {11}, {30}}, {{6, 40}, {46, 11}, {57, 30}}},
        // 12 + 40 + 20 + 20 = 92; 193 leaves 101 spare: 50 each, one pixel left at the end.
        LayoutCase{"TwoFlexibleShare101", 193, {{40}, {20, true}, {20, true}},
                   {{6, 40}, {46, 70}, {116, 70}}},
        LayoutCase{"InvisibleItemTakesNoRoomAndStays", 200, {{40}, {25, false, false}, {30}},
                   {{6, 40}, {-100, 1}, {46, 30}}},
        // The layout reads the width back, so a clamped item pushes the next one less far.
        LayoutCase{"ClampedWidthIsReadBack", 300, {{20, true, true, 100}, {30}},
                   {{6, 100}, {106, 30}}},
        // A flexible item capped at its maximum leaves the rest of its part to the other
        // flexible items, so it still ends at the right margin (500 - 6).
        LayoutCase{"CappedFlexibleLeavesItsRestToTheOthers", 500, {{40}, {20, true}, {50, true, true, 120}},
                   {{6, 40}, {46, 328}, {374, 120}}},
        // The first attach fits; with the second the needed width equals the container's,
        // which is no fit: the first item keeps its place, the second is never placed.
        LayoutCase{"ExactFitIsNoFit", 82, {{40}, {30}}, {{6, 40}, {-100, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XBarMaster, AttachingTwiceKeepsOneEntryAndTheSameLayout)
{
    XBarMaster master;
    master.resize(200, 56);
    FakeItem a, b;
    a.minWidth.fill(40);
    b.minWidth.fill(30);
    b.flexible = true;
    master.Attach(&a);
    master.Attach(&b);
    const int leftB = b.left, widthB = b.width;
    master.Attach(&a);
    EXPECT_EQ(master.ItemCount(), 2);
    EXPECT_EQ(master.Items().front(), &a);
    EXPECT_EQ(b.left, leftB);
    EXPECT_EQ(b.width, widthB);
    EXPECT_EQ(b.width, 200 - 12 - 40);
}

TEST(XBarMaster, ItemsThatDoNotFitStayUntilTheToolbarIsWidened)
{
    XBarMaster master;
    master.resize(200, 56);
    FakeItem a, flex;
    a.minWidth.fill(40);
    flex.minWidth.fill(64);
    flex.flexible = true;
    master.Attach(&a);
    master.Attach(&flex);
    ASSERT_EQ(flex.width, 200 - 12 - 40);

    master.resize(116, 56); // 12 + 40 + 64: no room to spare is no fit
    master.Update();
    EXPECT_EQ(flex.left, 46);
    EXPECT_EQ(flex.width, 148);

    master.resize(300, 56);
    master.Update();
    EXPECT_EQ(flex.width, 300 - 12 - 40);
}

TEST(XBarMaster, UpdateGivesAStrayItemTheContainersStyle)
{
    XBarMaster master;
    master.resize(300, 26);
    master.SetStyle(hw::XBarStyle::SmallIcons);
    FakeItem item;
    item.minWidth = {40, 42, 44, 28, 50};
    master.Attach(&item);
    EXPECT_EQ(item.style, 3);
    EXPECT_EQ(item.width, 28);
    EXPECT_EQ(item.top, 0);
    EXPECT_EQ(item.height, 26);
}

TEST(XBarMaster, NewHeightArrivesBeforeTheItemsAreLaidOut)
{
    XBarMaster master;
    master.resize(300, 56);
    FakeItem a, b;
    a.minWidth = {80, 42, 100, 28, 60};
    b.minWidth = {50, 42, 50, 28, 30};
    master.Attach(&a);
    master.Attach(&b);
    ASSERT_EQ(b.left, 86);

    std::vector<int> heights;
    int leftOfBAtSignal = 0, styleOfBAtSignal = -1, masterHeightAtSignal = 0;
    QObject::connect(&master, &XBarMaster::NewHeight, [&](int h) {
        heights.push_back(h);
        leftOfBAtSignal = b.left;
        styleOfBAtSignal = b.style;
        masterHeightAtSignal = master.height();
    });
    master.SetStyle(hw::XBarStyle::SmallIconsWithLabels);
    EXPECT_EQ(heights, std::vector<int>{26});
    // Styles and heights are already given, positions are still those of the old style.
    EXPECT_EQ(styleOfBAtSignal, 2);
    EXPECT_EQ(masterHeightAtSignal, 26);
    EXPECT_EQ(leftOfBAtSignal, 86);
    EXPECT_EQ(b.left, 106);
    EXPECT_EQ(b.height, 26);
}

std::vector<std::pair<QString, uint>> MenuItems(QMenu& menu)
{
    std::vector<std::pair<QString, uint>> items;
    for (QAction* a : menu.actions())
        items.emplace_back(a->text(), a->data().toUInt());
    return items;
}

QStringList Checked(QMenu& menu)
{
    QStringList checked;
    for (QAction* a : menu.actions())
        if (a->isChecked())
            checked << a->text();
    return checked;
}

TEST(XBarMasterMenu, ListsTheStylesWithTheirTagsAndChecksTheCurrentOne)
{
    XBarMaster master;
    master.SetStyle(hw::XBarStyle::SmallIcons);
    QMenu menu;
    EXPECT_FALSE(master.CMenuFire(&menu, 3, 4)); // no host: not shown
    const std::vector<std::pair<QString, uint>> expected{
        {"Big Icons with Labels", 1461298288u}, {"Small Icons with Labels", 1461298290u},
        {"Big Icons", 1461298289u},             {"Small Icons", 1461298291u},
        {"Labels Only", 1461298292u}};
    EXPECT_EQ(MenuItems(menu), expected);
    EXPECT_EQ(Checked(menu), QStringList{"Small Icons"});

    // The second item is style 2, not style 1.
    EXPECT_TRUE(master.CMenuAction(menu.actions().at(1)));
    EXPECT_EQ(master.Style(), 2);
    EXPECT_EQ(master.height(), 26);
}

TEST(XBarMasterMenu, AnUnknownStyleHidesTheToolbarUntilAStyleIsChosen)
{
    XBarMaster master;
    master.resize(300, 56);
    FakeItem item;
    master.Attach(&item);
    master.SetStyle(7);
    EXPECT_EQ(master.Style(), 7);
    EXPECT_EQ(master.height(), 0);
    EXPECT_EQ(item.height, 0);

    QMenu menu;
    master.CMenuFire(&menu, 0, 0);
    EXPECT_TRUE(Checked(menu).isEmpty());
    EXPECT_TRUE(master.CMenuAction(menu.actions().at(4))); // "Labels Only"
    EXPECT_EQ(master.Style(), 4);
    EXPECT_EQ(master.height(), 26);
    EXPECT_EQ(item.height, 26);
    EXPECT_EQ(item.style, 4);
}

TEST(XBarMasterMenu, HostItemsAndAnswersPassThroughTheHost)
{
    XBarMaster master;
    std::vector<int> hostTags;
    QObject::connect(&master, &XBarMaster::ConstructContextualMenu,
                     [](QMenu* base, int x, int y, bool* answer) {
                         base->addAction(QStringLiteral("Customise"))->setData(5);
                         *answer = x == 10 && y == 20;
                     });
    QObject::connect(&master, &XBarMaster::ContextualMenuAction, [&](QAction* item, bool* answer) {
        hostTags.push_back(item->data().toInt());
        *answer = true;
    });

    QMenu menu;
    EXPECT_TRUE(master.CMenuFire(&menu, 10, 20));
    ASSERT_EQ(menu.actions().size(), 6);
    EXPECT_TRUE(master.CMenuAction(menu.actions().at(5)));
    EXPECT_EQ(hostTags, std::vector<int>{5});
    EXPECT_EQ(master.Style(), 0);

    // A tag that is no number reads as 0 and also goes to the host; one past the last
    // style code does too.
    QAction text(QStringLiteral("Text tag"));
    text.setData(QStringLiteral("abc"));
    QAction past(QStringLiteral("Past"));
    past.setData(1461298303u);
    master.CMenuAction(&text);
    master.CMenuAction(&past);
    EXPECT_EQ(hostTags, (std::vector<int>{5, 0, static_cast<int>(1461298303u)}));
    EXPECT_EQ(master.Style(), 0);

    QAction highest(QStringLiteral("Style 14"));
    highest.setData(1461298302u);
    EXPECT_TRUE(master.CMenuAction(&highest));
    EXPECT_EQ(master.Style(), 14);
}

TEST(XBarMasterPaint, DrawsTheBandBottomAligned)
{
    XBarMaster master;
    master.resize(40, 42);
    QImage image(master.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    master.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    // The band is 56 high; a 42-high toolbar shows its lower 42 rows.
    EXPECT_EQ(image.pixelColor(20, 41), QColor(0x99, 0x99, 0x99));
    EXPECT_EQ(image.pixelColor(39, 40), QColor(Qt::white));
    // Rows above are white at 40 % over what lies below.
    EXPECT_NEAR(image.pixelColor(0, 0).red(), 0x66, 1);
    EXPECT_NEAR(image.pixelColor(39, 39).red(), 0x66, 1);
}

} // namespace
