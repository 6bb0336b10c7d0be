#include "ToolbarFixtures.h"
#include "toolbar/XBarButton.h"
#include "toolbar/XBarStyle.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace hw;
using hw::test::RenderAlone;

namespace {

QImage Filled(int size, const QColor& colour)
{
    QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(colour);
    picture.setPixelColor(0, 0, Qt::transparent);
    return picture;
}

// Acts on the pop-up menu once it is up; the button's press waits inside the menu.
void WhenMenuOpens(std::function<void(QMenu*)> act)
{
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        act(menu);
    });
    poll->start();
}

void ClickRow(QMenu* menu, int row)
{
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().at(row)).center());
}

class ButtonWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(500, 100);
        master = new XBarMaster(&window);
        master->resize(500, 56);
        button = new XBarButton(master);
        button->SetCaption(QStringLiteral("Range"));
    }
    void Show()
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        RenderAlone(button); // ClickMaxX comes from painting
        ASSERT_GT(button->ClickMaxX(), 0);
    }
    QPoint Inside() const { return QPoint(button->ClickMaxX() / 2, button->height() / 2); }

    QWidget window;
    XBarMaster* master = nullptr;
    XBarButton* button = nullptr;
};

TEST(XBarButton, MinimumWidthPerStyle)
{
    XBarButton button;
    const int expectedBare[] = {40, 42, 26, 28, 8, 0};
    const int styles[] = {0, 1, 2, 3, 4, 7};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(button.MinimumWidthForStyle(styles[i]), expectedBare[i]) << "style " << styles[i];
    button.SetCaption(QStringLiteral("Applications and more"));
    const int cw = button.CaptionWidth();
    ASSERT_GT(cw, 40);
    const int expected[] = {cw + 10, 42, cw + 28, 28, cw + 8, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(button.MinimumWidthForStyle(styles[i]), expected[i]) << "style " << styles[i];
}

TEST_F(ButtonWindow, StickyButtonSelectsOnReleaseAndThenIgnoresClicks)
{
    button->Sticky = true;
    Show();
    QSignalSpy actions(button, &XBarButton::Action);
    QTest::mousePress(button, Qt::LeftButton, {}, Inside());
    EXPECT_TRUE(button->ButtonDown());
    EXPECT_FALSE(button->Value());
    QTest::mouseRelease(button, Qt::LeftButton, {}, Inside());
    EXPECT_TRUE(button->Value());
    EXPECT_FALSE(button->ButtonDown());
    EXPECT_EQ(actions.count(), 1);

    QTest::mousePress(button, Qt::LeftButton, {}, Inside());
    EXPECT_FALSE(button->ButtonDown());
    QTest::mouseRelease(button, Qt::LeftButton, {}, Inside());
    EXPECT_EQ(actions.count(), 1);
}

TEST_F(ButtonWindow, OnlyAReleaseStrictlyInsideTheClickableAreaActs)
{
    Show();
    QSignalSpy actions(button, &XBarButton::Action);
    const int c = button->ClickMaxX();
    const int h = button->height();
    struct Release {
        QPoint at;
        bool acts;
    };
    const Release releases[] = {
        {{0, h / 2}, false},     {{c / 2, 0}, false},  {{c, h / 2}, false},
        {{c / 2, h}, false},     {{-20, h / 2}, false}, {{c / 2, h + 30}, false},
        {{c - 1, h - 1}, true},  {{1, 1}, true},
    };
    for (const Release& r : releases) {
        actions.clear();
        QTest::mousePress(button, Qt::LeftButton, {}, Inside());
        ASSERT_TRUE(button->ButtonDown());
        QTest::mouseRelease(button, Qt::LeftButton, {}, r.at);
        EXPECT_EQ(actions.count(), r.acts ? 1 : 0) << r.at.x() << "," << r.at.y();
        EXPECT_FALSE(button->ButtonDown());
    }
}

TEST_F(ButtonWindow, AFlexibleButtonsExtraWidthPressesButNeverActs)
{
    button->Flexible = true;
    Show();
    ASSERT_GT(button->width(), button->ClickMaxX() + 20);
    QSignalSpy actions(button, &XBarButton::Action);
    const QPoint dead(button->ClickMaxX() + 10, button->height() / 2);
    QTest::mousePress(button, Qt::LeftButton, {}, dead);
    EXPECT_TRUE(button->ButtonDown());
    QTest::mouseRelease(button, Qt::LeftButton, {}, dead);
    EXPECT_EQ(actions.count(), 0);
    EXPECT_FALSE(button->ButtonDown());
}

TEST_F(ButtonWindow, ADisabledButtonRefusesTheClick)
{
    Show();
    button->setEnabled(false);
    QSignalSpy actions(button, &XBarButton::Action);
    QTest::mouseClick(button, Qt::LeftButton, {}, Inside());
    EXPECT_EQ(actions.count(), 0);
    EXPECT_FALSE(button->ButtonDown());
}

TEST_F(ButtonWindow, PickingARowChangesButNeverActs)
{
    button->SetHasMenu(true);
    button->AddRow(QStringLiteral("Today"), 8);
    button->AddRow(QStringLiteral("Yesterday"), 9);
    button->AddSeparator();
    button->AddRow(QStringLiteral("Sundays"), 1);
    Show();
    QSignalSpy actions(button, &XBarButton::Action);
    QSignalSpy changes(button, &XBarButton::Change);

    WhenMenuOpens([](QMenu* menu) { ClickRow(menu, 3); });
    QTest::mousePress(button, Qt::LeftButton, {}, Inside());
    EXPECT_EQ(button->ListIndex(), 3);
    EXPECT_EQ(button->IndexText(), QStringLiteral("Sundays"));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(actions.count(), 0);
    EXPECT_FALSE(button->ButtonDown()); // the menu took the release
    EXPECT_TRUE(button->BaseMenu()->actions().at(3)->isChecked());

    // The row already chosen, and a dismissed menu, raise nothing.
    WhenMenuOpens([](QMenu* menu) { ClickRow(menu, 3); });
    QTest::mousePress(button, Qt::LeftButton, {}, Inside());
    WhenMenuOpens([](QMenu* menu) { QTest::keyClick(menu, Qt::Key_Escape); });
    QTest::mousePress(button, Qt::LeftButton, {}, Inside());
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(actions.count(), 0);
    EXPECT_EQ(button->ListIndex(), 3);

    // Releasing on a menu button without its menu open acts like no choice either.
    QTest::mouseRelease(button, Qt::LeftButton, {}, Inside());
    EXPECT_EQ(actions.count(), 0);
}

TEST(XBarButtonRows, ChoosingInsertingAndRemovingRows)
{
    XBarButton button;
    button.SetHasMenu(true);
    QSignalSpy changes(&button, &XBarButton::Change);
    EXPECT_EQ(button.ListCount(), 0);
    EXPECT_EQ(button.ListIndex(), 0);

    button.AddRow(QStringLiteral("Today"), 8);
    button.AddRow(QStringLiteral("Yesterday"), 9);
    button.AddSeparator();
    EXPECT_EQ(button.LastIndex(), 1); // a separator is not a row one adds to
    button.AddRow(QStringLiteral("Sundays"), 1);
    EXPECT_EQ(button.ListCount(), 4);
    EXPECT_EQ(button.LastIndex(), 3);
    EXPECT_EQ(button.RowTag(3), QVariant(1));
    EXPECT_TRUE(button.BaseMenu()->actions().at(2)->isSeparator());

    // ListIndex starts at 0, so choosing row 0 first changes nothing.
    button.SetListIndex(0);
    EXPECT_EQ(changes.count(), 0);
    button.SetListIndex(1);
    button.SetListIndex(0);
    EXPECT_EQ(changes.count(), 2);
    button.SetListIndex(4);
    button.SetListIndex(-2);
    EXPECT_EQ(button.ListIndex(), 0);
    EXPECT_EQ(changes.count(), 2);
    button.SetListIndex(3);
    EXPECT_EQ(changes.count(), 3);

    // Inserting before the chosen row moves it down without a Change.
    button.InsertRow(1, QStringLiteral("Now"), 99);
    EXPECT_EQ(button.ListIndex(), 4);
    EXPECT_EQ(button.LastIndex(), 1);
    EXPECT_EQ(button.IndexText(), QStringLiteral("Sundays"));
    button.InsertRow(9, QStringLiteral("Nowhere"), 0);
    EXPECT_EQ(button.ListCount(), 5);
    EXPECT_EQ(changes.count(), 3);

    // Removing a row before the chosen one moves it up; removing the chosen one clears it.
    button.RemoveRow(0);
    EXPECT_EQ(button.ListIndex(), 3);
    EXPECT_EQ(changes.count(), 3);
    button.RemoveRow(3);
    EXPECT_EQ(button.ListIndex(), -1);
    EXPECT_EQ(changes.count(), 4);
    EXPECT_EQ(button.ListCount(), 3);
    EXPECT_EQ(button.LastIndex(), 1);
    EXPECT_TRUE(button.IndexText().isEmpty());
    button.RemoveRow(7);
    EXPECT_EQ(button.ListCount(), 3);

    // Rows outside the list read empty and ignore writes.
    EXPECT_FALSE(button.RowTag(5).isValid());
    EXPECT_FALSE(button.RowEnabled(-1));
    button.SetRowTag(5, 1);
    button.SetRowEnabled(0, false);
    EXPECT_FALSE(button.RowEnabled(0));
    EXPECT_TRUE(button.RowEnabled(1));
    button.SetRowTag(0, QStringLiteral("tag"));
    EXPECT_EQ(button.RowTag(0), QVariant(QStringLiteral("tag")));

    button.SetListIndex(0);
    EXPECT_EQ(changes.count(), 5);
    button.SetHasMenu(false);
    EXPECT_TRUE(button.IndexText().isEmpty());
    button.SetHasMenu(true);
    EXPECT_EQ(button.IndexText(), QStringLiteral("Now"));

    button.DeleteAllRows();
    EXPECT_EQ(button.ListCount(), 0);
    EXPECT_EQ(button.ListIndex(), -1);
    EXPECT_EQ(button.LastIndex(), -1);
    EXPECT_EQ(changes.count(), 5);
}

TEST_F(ButtonWindow, PushActsAtOnceAndKeepsThePressedLookWithoutBlocking)
{
    button->SetHasMenu(true);
    button->AddRow(QStringLiteral("Today"), 8);
    Show();
    QSignalSpy actions(button, &XBarButton::Action);
    button->Push();
    EXPECT_EQ(actions.count(), 1); // even with a menu
    EXPECT_TRUE(button->ButtonDown()); // Push has returned with the look still on
    EXPECT_TRUE(QTest::qWaitFor([&] { return !button->ButtonDown(); }, 2000));
}

TEST_F(ButtonWindow, PushOnASelectedStickyButtonStillActs)
{
    button->Sticky = true;
    button->SetValue(true);
    Show();
    QSignalSpy actions(button, &XBarButton::Action);
    button->Push();
    EXPECT_EQ(actions.count(), 1);
    EXPECT_TRUE(button->Value());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !button->ButtonDown(); }, 2000));

    XBarButton other(&window);
    other.Sticky = true;
    other.Push();
    EXPECT_TRUE(other.Value());
}

TEST_F(ButtonWindow, ASelectedStickyButtonDrawsAGreyEdgedPanel)
{
    button->Sticky = true;
    button->SetValue(true);
    button->Flexible = true;
    Show();
    const QImage image = RenderAlone(button);
    const int c = button->ClickMaxX();
    const int h = image.height();
    ASSERT_EQ(h, 56);
    ASSERT_GT(image.width(), c + 5);
    const QRgb edge = qRgb(0x99, 0x99, 0x99), inner = qRgb(0xDD, 0xDD, 0xDD), panel = qRgb(0xE8, 0xE8, 0xE8);
    EXPECT_EQ(test::Rgb(image, 0, 2), edge);
    EXPECT_EQ(test::Rgb(image, 1, 2), inner);
    EXPECT_EQ(test::Rgb(image, 2, 2), panel);
    EXPECT_EQ(test::Rgb(image, c - 1, 2), edge);
    EXPECT_EQ(test::Rgb(image, c - 2, 2), inner);
    EXPECT_EQ(test::Rgb(image, c - 3, 2), panel);
    EXPECT_EQ(test::Rgb(image, 3, h - 1), edge);
    EXPECT_EQ(test::Rgb(image, 3, h - 2), panel);
    EXPECT_EQ(test::Rgb(image, 1, h - 2), inner);
    // The flexible extra width stays empty.
    EXPECT_EQ(qAlpha(image.pixel(c + 2, 2)), 0);
}

TEST_F(ButtonWindow, IconsDeriveDisabledPressedAndSmallLooks)
{
    Show();
    master->SetStyle(XBarStyle::BigIcons);
    button->SetIcon(Filled(32, Qt::black));
    EXPECT_EQ(button->Icon().pixelColor(5, 5), QColor(Qt::black));
    ASSERT_EQ(button->IconSmall().size(), QSize(16, 16));
    EXPECT_EQ(button->IconSmall().pixelColor(8, 8), QColor(Qt::black));

    button->setEnabled(false);
    const QColor washed = button->Icon().pixelColor(5, 5);
    EXPECT_NEAR(washed.red(), 128, 1);
    EXPECT_EQ(washed.red(), washed.blue());
    EXPECT_EQ(washed.alpha(), 255);
    EXPECT_EQ(button->Icon().pixelColor(0, 0).alpha(), 0); // transparent stays transparent
    EXPECT_NEAR(button->IconSmall().pixelColor(8, 8).red(), 128, 1);

    // Drawn: the washed icon sits at ((C - 32) / 2, 5).
    const QImage image = RenderAlone(button);
    const int left = (button->ClickMaxX() - 32) / 2;
    EXPECT_NEAR(image.pixelColor(left + 16, 5 + 16).red(), 128, 1);
    EXPECT_EQ(image.pixelColor(left, 5).alpha(), 0);
    EXPECT_EQ(image.pixelColor(left + 1, 5).alpha(), 255);
    button->setEnabled(true);

    // Pressed darkens half way to black.
    button->SetIcon(Filled(32, Qt::white));
    QTest::mousePress(button, Qt::LeftButton, {}, Inside());
    EXPECT_NEAR(button->Icon().pixelColor(5, 5).red(), 127, 1);
    QTest::mouseRelease(button, Qt::LeftButton, {}, Inside());
    // The derived small icon follows the new big one, in the small styles' paint too.
    EXPECT_EQ(button->IconSmall().pixelColor(8, 8), QColor(Qt::white));
    master->SetStyle(XBarStyle::SmallIcons);
    const QImage small = RenderAlone(button);
    EXPECT_EQ(small.pixelColor((button->ClickMaxX() - 16) / 2 + 8, 4 + 8), QColor(Qt::white));
}

TEST_F(ButtonWindow, ARightClickOnAnItemOffersTheToolbarsStyleMenu)
{
    Show();
    QSignalSpy heights(master, &XBarMaster::NewHeight);
    WhenMenuOpens([](QMenu* menu) {
        ASSERT_EQ(menu->actions().size(), 5);
        ClickRow(menu, 4); // "Labels Only"
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, Inside(), button->mapToGlobal(Inside()));
    QApplication::sendEvent(button, &event);
    EXPECT_EQ(master->Style(), XBarStyle::LabelsOnly);
    EXPECT_EQ(heights.count(), 1);
    EXPECT_EQ(button->height(), 26);
    EXPECT_FALSE(button->ButtonDown());

    // A host that answers false keeps the menu from showing.
    bool asked = false;
    QObject::connect(master, &XBarMaster::ConstructContextualMenu,
                     [&](QMenu*, int, int, bool* answer) { asked = true, *answer = false; });
    bool shown = false;
    QTimer guard; // closes a menu that should not be there, rather than hang
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            shown = true;
            popup->close();
        }
    });
    guard.start(5);
    QApplication::sendEvent(button, &event);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(shown);
}

TEST(XBarButtonIcons, ASmallIconGivenFirstStaysWhenTheBigOneComes)
{
    XBarButton button;
    button.SetIconSmall(Filled(16, Qt::red));
    button.SetIcon(Filled(32, Qt::blue));
    EXPECT_EQ(button.IconSmall().pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(button.Icon().pixelColor(8, 8), QColor(Qt::blue));
    button.SetIcon(QImage());
    EXPECT_TRUE(button.Icon().isNull());
    EXPECT_FALSE(button.IconSmall().isNull());
}

} // namespace
