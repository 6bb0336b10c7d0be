#include "ToolbarFixtures.h"
#include "toolbar/XBarSearchField.h"
#include "toolbar/XBarSpacer.h"
#include "toolbar/XBarStyle.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace hw;
using hw::test::RenderAlone;

namespace {

class SearchWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(500, 120);
        master = new XBarMaster(&window);
        master->resize(500, 56);
        field = new XBarSearchField(master);
        QObject::connect(field, &XBarItem::Open, [this] {
            captionAtOpen = field->Caption();
            ++opens;
        });
        other = new QLineEdit(&window);
        other->setGeometry(10, 80, 100, 20);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QLineEdit* Edit() const { return field->SearchEF(); }
    void FocusField()
    {
        Edit()->setFocus();
        ASSERT_TRUE(Edit()->hasFocus());
    }
    static QStringList Texts(const QSignalSpy& spy)
    {
        QStringList texts;
        for (const QList<QVariant>& args : spy)
            texts << args.at(0).toString();
        return texts;
    }

    QWidget window;
    XBarMaster* master = nullptr;
    XBarSearchField* field = nullptr;
    QLineEdit* other = nullptr;
    QString captionAtOpen;
    int opens = 0;
};

TEST_F(SearchWindow, OpensFlexibleWithItsCaptionBeforeTheHostHearsIt)
{
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(captionAtOpen, QStringLiteral("Search"));
    EXPECT_TRUE(field->Flexible);
    EXPECT_EQ(field->Mstr(), master);
    EXPECT_EQ(field->width(), 500 - 12); // the only item takes all the spare width
}

TEST_F(SearchWindow, TypingSearchesLiveAndReturnConfirmsAndLetsGo)
{
    QSignalSpy searches(field, &XBarSearchField::Search);
    FocusField();
    QTest::keyClicks(Edit(), QStringLiteral("ab"));
    EXPECT_EQ(Texts(searches), (QStringList{"a", "ab"}));
    QTest::keyClick(Edit(), Qt::Key_Return);
    EXPECT_EQ(Texts(searches), (QStringList{"a", "ab", "ab"}));
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(field->SearchStr(), QStringLiteral("ab"));
}

TEST_F(SearchWindow, TabSearchesAndNeitherInsertsNorMovesOn)
{
    QSignalSpy searches(field, &XBarSearchField::Search);
    FocusField();
    QTest::keyClicks(Edit(), QStringLiteral("x"));
    QTest::keyClick(Edit(), Qt::Key_Tab);
    EXPECT_EQ(Texts(searches), (QStringList{"x", "x"}));
    EXPECT_EQ(field->SearchStr(), QStringLiteral("x"));
    EXPECT_FALSE(other->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

TEST_F(SearchWindow, ClearSearchIsSilentButDeletingByHandSearches)
{
    QSignalSpy searches(field, &XBarSearchField::Search);
    FocusField();
    QTest::keyClicks(Edit(), QStringLiteral("ab"));
    field->ClearSearch();
    EXPECT_TRUE(field->SearchStr().isEmpty());
    EXPECT_EQ(searches.count(), 2);
    QTest::keyClicks(Edit(), QStringLiteral("c"));
    QTest::keyClick(Edit(), Qt::Key_Backspace);
    EXPECT_EQ(Texts(searches), (QStringList{"a", "ab", "c", ""}));
}

TEST_F(SearchWindow, WithoutLiveSearchOnlyConfirmingSearches)
{
    field->LiveSearch = false;
    QSignalSpy searches(field, &XBarSearchField::Search);
    FocusField();
    QTest::keyClicks(Edit(), QStringLiteral("ab"));
    EXPECT_EQ(searches.count(), 0);
    QTest::keyClick(Edit(), Qt::Key_Enter);
    EXPECT_EQ(Texts(searches), QStringList{"ab"});
}

TEST_F(SearchWindow, ClickingIntoTheFieldSelectsItsText)
{
    Edit()->setText(QStringLiteral("old search"));
    other->setFocus();
    ASSERT_TRUE(other->hasFocus());
    QTest::mouseClick(Edit(), Qt::LeftButton, {}, QPoint(5, 8));
    EXPECT_TRUE(Edit()->hasFocus());
    EXPECT_EQ(Edit()->selectedText(), QStringLiteral("old search"));
    QTest::keyClicks(Edit(), QStringLiteral("n"));
    EXPECT_EQ(field->SearchStr(), QStringLiteral("n"));
}

TEST_F(SearchWindow, TheEditFieldFollowsHeightAndWidth)
{
    struct Case {
        int style, height, editTop;
    };
    for (const Case& c : {Case{0, 56, 14}, Case{1, 42, 14}, Case{2, 26, 5}, Case{3, 26, 5}, Case{4, 26, 5}}) {
        master->SetStyle(c.style);
        EXPECT_EQ(field->height(), c.height) << "style " << c.style;
        EXPECT_EQ(Edit()->geometry(), QRect(20, c.editTop, field->width() - 32, 16)) << "style " << c.style;
    }
}

bool SamePixels(const QImage& image, QPoint at, const QImage& picture, QRect from)
{
    for (int y = 0; y < from.height(); ++y)
        for (int x = 0; x < from.width(); ++x)
            if (image.pixel(at.x() + x, at.y() + y) != picture.pixel(from.x() + x, from.y() + y))
                return false;
    return true;
}

TEST(XBarSearchFieldPaint, CapsAndAStretchedMiddleAtWidth64)
{
    const QImage& picture = XBarSearchField::FieldPicture();
    ASSERT_EQ(picture.size(), QSize(110, 22));
    XBarSearchField field;
    field.resize(64, 26);
    field.SetStyle(XBarStyle::SmallIcons);
    const QImage image = RenderAlone(&field);
    EXPECT_TRUE(SamePixels(image, {0, 1}, picture, {0, 0, 20, 22}));
    for (int x = 20; x < 52; ++x) // 32 columns, each a copy of column 20
        EXPECT_TRUE(SamePixels(image, {x, 1}, picture, {20, 0, 1, 22})) << x;
    EXPECT_TRUE(SamePixels(image, {52, 1}, picture, {98, 0, 12, 22}));
    for (int x = 0; x < 64; ++x) {
        EXPECT_EQ(qAlpha(image.pixel(x, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(x, 23)), 0);
    }
}

TEST(XBarSearchFieldPaint, BigStylesDrawLowerAndTheCaptionBelow)
{
    XBarSearchField field;
    field.SetCaption(QStringLiteral("Filter"));
    field.resize(100, 56);
    field.SetStyle(XBarStyle::BigIconsWithLabels);
    const QImage& picture = XBarSearchField::FieldPicture();
    QImage image = RenderAlone(&field);
    EXPECT_TRUE(SamePixels(image, {0, 10}, picture, {0, 0, 20, 22}));
    const QImage caption = field.CaptionAsButton();
    EXPECT_TRUE(SamePixels(image, {(100 - field.CaptionWidth()) / 2, 36}, caption, caption.rect()));

    // Disabled: the washed-out field and the grey caption.
    field.setEnabled(false);
    image = RenderAlone(&field);
    const QImage& washed = XBarSearchField::DisabledFieldPicture();
    EXPECT_TRUE(SamePixels(image, {0, 10}, washed, {0, 0, 20, 22}));
    EXPECT_NEAR(image.pixelColor(50, 10).red(), (0x5D + 0xFF) / 2, 1);
    EXPECT_EQ(image.pixelColor(50, 10).alpha(), 255);
    const QImage grey = field.CaptionAsButton();
    EXPECT_NE(grey.cacheKey(), caption.cacheKey());
    EXPECT_TRUE(SamePixels(image, {(100 - field.CaptionWidth()) / 2, 36}, grey, grey.rect()));

    // Any other style draws nothing.
    field.SetStyle(9);
    image = RenderAlone(&field);
    EXPECT_EQ(image.pixelColor(50, 10).alpha(), 0);
}

TEST(XBarSearchFieldPicture, ACapsuleWithTheDesignEdgesAndAMagnifyingGlass)
{
    const QImage& picture = XBarSearchField::FieldPicture();
    ASSERT_EQ(picture.size(), QSize(110, 22));
    for (QPoint corner : {QPoint(0, 0), QPoint(109, 0), QPoint(0, 21), QPoint(109, 21)})
        EXPECT_EQ(picture.pixelColor(corner).alpha(), 0) << corner.x() << "," << corner.y();
    EXPECT_EQ(picture.pixelColor(20, 0), QColor(0x5D, 0x5D, 0x5D));
    EXPECT_EQ(picture.pixelColor(20, 1), QColor(0xCA, 0xCA, 0xCA));
    EXPECT_EQ(picture.pixelColor(20, 11), QColor(Qt::white));
    EXPECT_EQ(picture.pixelColor(20, 21), QColor(0xD7, 0xD7, 0xD7));
    int darkInGlassArea = 0;
    for (int y = 4; y < 18; ++y)
        for (int x = 4; x < 20; ++x)
            darkInGlassArea += picture.pixelColor(x, y).red() < 0x90;
    EXPECT_GT(darkInGlassArea, 15);
    for (int y = 3; y < 19; ++y) // nothing but white right of the glass
        EXPECT_EQ(picture.pixelColor(60, y), QColor(Qt::white)) << y;
}

TEST(XBarSpacer, ADottedBarOf28DotsIn56Pixels)
{
    XBarSpacer spacer;
    spacer.resize(11, 56);
    spacer.SeparatorBar = true;
    QImage image = RenderAlone(&spacer);
    int dots = 0;
    for (int y = 0; y < 56; ++y) {
        for (int x = 0; x < 11; ++x) {
            const bool dot = x == 5 && y % 2 == 1;
            EXPECT_EQ(test::Rgb(image, x, y), dot ? qRgb(0x99, 0x99, 0x99) : qRgba(0, 0, 0, 0)) << x << "," << y;
            dots += dot;
        }
    }
    EXPECT_EQ(dots, 28);

    spacer.SeparatorBar = false;
    image = RenderAlone(&spacer);
    EXPECT_EQ(qAlpha(image.pixel(5, 1)), 0);
    EXPECT_EQ(spacer.MinimumWidthForStyle(4), 11);
    EXPECT_EQ(spacer.MinimumWidthForStyle(7), 0);
}

} // namespace
