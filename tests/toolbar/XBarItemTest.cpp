#include "KopcText.h"
#include "ToolbarFixtures.h"
#include "toolbar/GraphicUtils.h"
#include "toolbar/XBarBaseCC.h"
#include "toolbar/XBarButton.h"
#include "toolbar/XBarSearchField.h"
#include "toolbar/XBarSpacer.h"
#include "toolbar/XBarStyle.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace hw;
using hw::test::RenderAlone;

namespace {

int MaxAlpha(const QImage& picture)
{
    int best = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            best = std::max(best, qAlpha(picture.pixel(x, y)));
    return best;
}

int InkPixels(const QImage& picture)
{
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            n += qAlpha(picture.pixel(x, y)) > 0;
    return n;
}

int LowestInkRow(const QImage& picture)
{
    for (int y = picture.height() - 1; y >= 0; --y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) > 0)
                return y;
    return -1;
}

class ToolbarWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(400, 100);
        master = new XBarMaster(&window);
        master->resize(300, 56);
    }
    template <class Item> Item* Add()
    {
        auto* item = new Item(master);
        item->OpenItem();
        return item;
    }

    QWidget window;
    XBarMaster* master = nullptr;
};

TEST_F(ToolbarWindow, CaptionRendersThreePicturesAndLaysOutOnlyWhenItChanges)
{
    auto* button = Add<XBarButton>();
    EXPECT_EQ(button->CaptionWidth(), 0);
    EXPECT_TRUE(button->CaptionAsButton().isNull());
    master->SetStyle(XBarStyle::LabelsOnly);
    EXPECT_EQ(button->width(), 8);

    const QFontMetrics metrics(XBarItem::SmallSystemFont());
    button->SetCaption(QStringLiteral("Search"));
    button->SetCaption(QStringLiteral("Filter"));
    const int w = metrics.horizontalAdvance(QStringLiteral("Filter")) + 4;
    EXPECT_EQ(button->CaptionWidth(), w);
    EXPECT_EQ(button->CaptionAsButton().size(), QSize(w, 16));
    EXPECT_EQ(button->CaptionAsButtonClicked().size(), QSize(w, 16));
    EXPECT_EQ(button->width(), w + 8); // the caption change ran a layout

    // The same text again renders nothing and lays out nothing.
    const qint64 key = button->CaptionAsButton().cacheKey();
    button->move(100, 0);
    button->SetCaption(QStringLiteral("Filter"));
    EXPECT_EQ(button->CaptionAsButton().cacheKey(), key);
    EXPECT_EQ(button->x(), 100);
}

TEST_F(ToolbarWindow, CaptionPicturesAreBlackTextInThreeStates)
{
    auto* button = Add<XBarButton>();
    button->SetCaption(QStringLiteral("Filter"));
    const QImage enabled = button->CaptionAsButton();
    const QImage pressed = button->CaptionAsButtonClicked();
    button->setEnabled(false);
    const QImage disabled = button->CaptionAsButton();

    for (const QImage* picture : {&enabled, &pressed, &disabled})
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < picture->width(); ++x)
                ASSERT_EQ(qRed(picture->pixel(x, y)) | qGreen(picture->pixel(x, y)) | qBlue(picture->pixel(x, y)), 0);
    EXPECT_GT(MaxAlpha(enabled), 200);
    EXPECT_GE(MaxAlpha(pressed), MaxAlpha(enabled));
    // The grey text is the same text at 40 % opacity.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < enabled.width(); ++x)
            ASSERT_NEAR(qAlpha(disabled.pixel(x, y)), qAlpha(enabled.pixel(x, y)) * 0x66 / 255.0, 2)
                << x << "," << y;
    // Baseline at 13: "Filter" has no descender, its lowest ink is the row above; the
    // pressed picture's shadow reaches one row further down.
    EXPECT_EQ(LowestInkRow(enabled), 12);
    EXPECT_EQ(LowestInkRow(pressed), 13);
    EXPECT_GT(InkPixels(pressed), InkPixels(enabled));

    // Enabling again switches back to the picture rendered before.
    button->setEnabled(true);
    EXPECT_EQ(button->CaptionAsButton().cacheKey(), enabled.cacheKey());
}

TEST(XBarItemOpening, RegistersWithTheFirstContainerInControlOrder)
{
    QWidget window;
    new QLabel(QStringLiteral("first"), &window);
    auto* group = new QWidget(&window);
    new QLineEdit(group);
    auto* first = new XBarMaster(group);
    auto* second = new XBarMaster(&window);
    first->resize(200, 56);
    auto* item = new XBarSpacer(second); // sits on the second, still finds the first
    int opens = 0;
    QObject::connect(item, &XBarItem::Open, [&] {
        ++opens;
        EXPECT_EQ(item->Mstr(), first); // registered before the host hears Open
    });

    window.ensurePolished(); // the window polishes its widgets before it first shows
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(first->ItemCount(), 1);
    EXPECT_EQ(second->ItemCount(), 0);
    EXPECT_EQ(item->x(), 6);

    item->OpenItem();
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(first->ItemCount(), 1);

    // The container only references its items: one that goes away leaves no entry.
    delete item;
    EXPECT_EQ(first->ItemCount(), 0);
}

TEST(XBarItemOpening, AnItemWithoutAContainerStaysWhereItIs)
{
    QWidget window;
    auto* item = new XBarButton(&window);
    item->setGeometry(13, 12, 32, 32);
    item->SetCaption(QStringLiteral("Alone"));
    item->OpenItem();
    EXPECT_EQ(item->Mstr(), nullptr);
    RenderAlone(item);
    EXPECT_EQ(item->geometry(), QRect(13, 12, 32, 32));
}

TEST_F(ToolbarWindow, APaintAtAnotherWidthThanTheLastOfItsKindStartsALayout)
{
    auto* a = Add<XBarButton>();
    a->SetCaption(QStringLiteral("A"));
    auto* flex = Add<XBarSpacer>();
    flex->Flexible = true;
    auto* b = Add<XBarButton>();
    b->SetCaption(QStringLiteral("A longer caption"));
    master->SetStyle(XBarStyle::LabelsOnly);
    const int fixed = 12 + a->width() + b->width() + 11;
    ASSERT_EQ(flex->width(), 11 + (300 - fixed));

    // The container does not follow its own size; the items' paints make it.
    master->resize(400, 26);
    EXPECT_EQ(flex->width(), 11 + (300 - fixed));
    RenderAlone(a);
    EXPECT_EQ(flex->width(), 11 + (400 - fixed));

    master->resize(350, 26);
    RenderAlone(a); // same width as the last paint of a canvas item: no layout
    EXPECT_EQ(flex->width(), 11 + (400 - fixed));
    RenderAlone(b);
    EXPECT_EQ(flex->width(), 11 + (350 - fixed));

    // While the container is moving an item, its paint starts nothing.
    master->resize(320, 26);
    a->ShortCircuitRefresh(true);
    RenderAlone(a);
    EXPECT_EQ(flex->width(), 11 + (350 - fixed));
    a->ShortCircuitRefresh(false);
}

TEST_F(ToolbarWindow, ContainerItemsRememberTheirOwnLastPaintedWidth)
{
    auto* a = Add<XBarButton>();
    a->SetCaption(QStringLiteral("A"));
    auto* field = Add<XBarSearchField>();
    auto* b = Add<XBarButton>();
    b->SetCaption(QStringLiteral("Somewhat longer"));
    RenderAlone(field);
    RenderAlone(field);
    const int fieldWidth = field->width();
    RenderAlone(a);
    ASSERT_NE(a->width(), fieldWidth);

    // The field paints at the width it last painted at: no layout, although the last
    // canvas item painted at another width.
    master->resize(400, 56);
    RenderAlone(field);
    EXPECT_EQ(field->width(), fieldWidth);
    RenderAlone(b); // a canvas item at another width than a's does lay out
    EXPECT_EQ(field->width(), fieldWidth + 100);
}

struct PictureCase {
    const char* name;
    QByteArray text;
    QSize size; // empty: a null picture
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

QImage Sample3x2()
{
    QImage picture(3, 2, QImage::Format_ARGB32);
    const QRgb pixels[] = {qRgba(255, 0, 0, 255), qRgba(0, 255, 0, 128), qRgba(0, 0, 0, 0),
                           qRgba(10, 20, 30, 255), qRgba(255, 255, 255, 1), qRgba(0, 0, 255, 255)};
    for (int i = 0; i < 6; ++i)
        picture.setPixel(i % 3, i / 3, pixels[i]);
    return picture;
}

QByteArray WithCarriageReturns(const QByteArray& base64Lines)
{
    QByteArray text = base64Lines;
    text.replace('\n', '\r');
    return text;
}

class StringToPictureTable : public ::testing::TestWithParam<PictureCase> {};

TEST_P(StringToPictureTable, DecodesOrAnswersNull)
{
    const PictureCase& c = GetParam();
    const QImage picture = XBarBaseCC::StringToPicture(c.text);
    if (c.size.isEmpty()) {
        EXPECT_TRUE(picture.isNull());
        return;
    }
    ASSERT_EQ(picture.size(), c.size);
    const QImage expected = Sample3x2();
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            const QColor got = picture.pixelColor(x, y);
            const QColor want = expected.pixelColor(x, y);
            EXPECT_EQ(got.alpha(), want.alpha()) << x << "," << y;
            if (want.alpha() >= 128) { // premultiplied storage rounds faint colours
                EXPECT_EQ(got.rgb(), want.rgb()) << x << "," << y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    XBarBaseCC, StringToPictureTable,
    ::testing::Values(
        PictureCase{"Raw", test::EncodeKopc(Sample3x2()), {3, 2}},
        PictureCase{"Base64WithLineFeeds", test::EncodeKopcBase64(Sample3x2()), {3, 2}},
        PictureCase{"Base64WithCarriageReturns", WithCarriageReturns(test::EncodeKopcBase64(Sample3x2())), {3, 2}},
        PictureCase{"NeitherMagic", QByteArray("GIF89a and more text to be long enough"), {}},
        PictureCase{"Empty", QByteArray(), {}},
        PictureCase{"WidthZero", test::KopcHeader(0, 2, 32), {}},
        PictureCase{"HeightNegative", test::KopcHeader(3, -1, 32), {}},
        PictureCase{"DepthZero", test::KopcHeader(3, 2, 0) + QByteArray(24, '\0'), {}},
        PictureCase{"ShorterThanTheHeaderPromises", test::KopcHeader(3, 2, 32) + QByteArray(23, '\0'), {}},
        PictureCase{"HugeHeader", test::KopcHeader(0x7FFFFFFF, 0x7FFFFFFF, 32), {}},
        PictureCase{"Base64OfSomethingElse", QByteArray("S29wAAAA"), {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GraphicUtils, CopyKeepsTransparentCornersInBothPictures)
{
    QImage source(8, 8, QImage::Format_ARGB32_Premultiplied);
    source.fill(QColor(0x20, 0x60, 0xC0));
    for (QPoint corner : {QPoint(0, 0), QPoint(7, 0), QPoint(0, 7), QPoint(7, 7)})
        source.setPixelColor(corner, Qt::transparent);
    source.setPixelColor(3, 3, QColor(0, 0, 0, 128));

    QImage copy = GraphicUtils::Copy(source);
    ASSERT_EQ(copy.size(), source.size());
    for (const QImage* picture : {&source, &copy}) {
        EXPECT_EQ(picture->pixelColor(0, 0).alpha(), 0);
        EXPECT_EQ(picture->pixelColor(7, 7).alpha(), 0);
        EXPECT_EQ(picture->pixelColor(3, 3).alpha(), 128);
        EXPECT_EQ(picture->pixelColor(4, 4), QColor(0x20, 0x60, 0xC0));
    }
    copy.setPixelColor(4, 4, Qt::red);
    EXPECT_EQ(source.pixelColor(4, 4), QColor(0x20, 0x60, 0xC0));
    EXPECT_TRUE(GraphicUtils::Copy(QImage()).isNull());
}

} // namespace
