// The about window: its artwork and version text in pixels, the link's hand cursor
// only over the address, and the ways it closes and hides.

#include "ServicesFixture.h"
#include "services/AboutWnd.h"
#include "services/Services.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTest>

namespace hw::test {
namespace {

class AboutWndTest : public ServicesFixture {
protected:
    ~AboutWndTest() override { delete wnd; }

    AboutWnd& Open(const AboutArt& art = AboutArt::Loaded())
    {
        wnd = new AboutWnd(env, art);
        wnd->ModeAbout();
        return *wnd;
    }

    static void Send(QWidget* to, QEvent::Type type, QPoint at)
    {
        QMouseEvent event(type, at, to->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(to, &event);
    }
    static void Move(QWidget* to, QPoint at)
    {
        QMouseEvent event(QEvent::MouseMove, at, to->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(to, &event);
    }
    static void Enter(QWidget* to, QPoint at)
    {
        QEnterEvent event(at, at, to->mapToGlobal(at));
        QApplication::sendEvent(to, &event);
    }
    static bool HasHand(const QWidget* w)
    {
        return w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor;
    }
    static QPixmap Solid(int width, int height, QColor color)
    {
        QPixmap p(width, height);
        p.fill(color);
        return p;
    }

    QPointer<AboutWnd> wnd;
};

TEST_F(AboutWndTest, IsAFramelessWhiteWindowOfFixedSize)
{
    AboutWnd& w = Open();
    EXPECT_EQ(w.size(), QSize(384, 284));
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("About Hourwright"));
    EXPECT_EQ(w.HeroCV->geometry(), QRect(0, 0, 384, 175));
    EXPECT_EQ(w.LogoCV->geometry(), QRect(16, 184, 110, 84));
    const QImage shot = w.grab().toImage();
    EXPECT_EQ(shot.pixelColor(140, 280), QColor(Qt::white));
}

TEST_F(AboutWndTest, TheArtworkIsBuiltIn)
{
    const AboutArt& art = AboutArt::Loaded();
    EXPECT_EQ(art.hourwrightHero.size(), QSize(384, 175));
    EXPECT_EQ(art.logo_bh.size(), QSize(110, 84));
    ASSERT_FALSE(art.appTitle.isNull());
    EXPECT_LE(art.appTitle.width() + 6 + 50, 226); // room for the version beside it
    const QImage hero = Open().HeroCV->grab().toImage();
    EXPECT_NE(hero.pixelColor(5, 5), QColor(Qt::white)); // the sky, not the window's white
    EXPECT_FALSE(wnd->heroPict.isNull());
}

TEST_F(AboutWndTest, MissingArtworkIsSaidInItsPlace)
{
    AboutArt art = AboutArt::Loaded();
    art.hourwrightHero = QPixmap();
    const QImage hero = Open(art).HeroCV->grab().toImage();
    int dark = 0;
    for (int y = 8; y < 24; ++y)
        for (int x = 20; x < 120; ++x)
            dark += hero.pixelColor(x, y).lightness() < 128;
    EXPECT_GT(dark, 30); // "HeroPicture is Nil!!!" on the baseline y = 20
    for (int y = 40; y < 175; y += 7)
        EXPECT_EQ(hero.pixelColor(200, y), QColor(Qt::white));
}

TEST_F(AboutWndTest, VersionFollowsTheTitleBySixPixels)
{
    for (const int width : {60, 120}) {
        SCOPED_TRACE(width);
        AboutArt art = AboutArt::Loaded();
        art.appTitle = Solid(width, 39, Qt::red);
        delete wnd;
        AboutWnd& w = Open(art);
        EXPECT_EQ(w.VersionText(), QStringLiteral("v 2.1.3b7"));
        const QImage title = w.TitleCV->grab().toImage();
        int firstInk = -1;
        for (int x = width; x < title.width() && firstInk < 0; ++x)
            for (int y = 15; y <= 31; ++y)
                if (title.pixelColor(x, y).lightness() < 160) {
                    firstInk = x;
                    break;
                }
        EXPECT_GE(firstInk, width + 6);
        EXPECT_LE(firstInk, width + 8); // the "v" sits on its left edge
    }
}

TEST_F(AboutWndTest, TheHandShowsOnlyOverTheAddress)
{
    AboutWnd& w = Open();
    QWidget* info = w.ProdInfoCV;
    info->grab(); // paints, and records the address box
    const QRect box = w.UrlBox();
    ASSERT_GT(box.width(), 50);
    ASSERT_GE(box.top(), 0);
    ASSERT_LE(box.bottom(), info->height());

    const QPoint on = box.center();
    const QPoint beside(box.right() + 5, box.center().y());
    const QPoint above(box.center().x(), box.top() - 3);
    Move(info, on); // not inside the canvas yet: nothing changes
    EXPECT_FALSE(HasHand(info));
    Enter(info, beside);
    EXPECT_TRUE(w.mouseInUrlBox);
    EXPECT_FALSE(HasHand(info));
    Move(info, on);
    EXPECT_TRUE(HasHand(info));
    Move(info, above);
    EXPECT_FALSE(HasHand(info));

    // A click beside the address does nothing at all.
    Send(info, QEvent::MouseButtonPress, beside);
    Send(info, QEvent::MouseButtonRelease, beside);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(w.isVisible());

    Move(info, on);
    Send(info, QEvent::MouseButtonPress, on);
    Send(info, QEvent::MouseButtonRelease, on);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(env.vendorUrl));
    EXPECT_TRUE(w.isVisible());

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(info, &leave);
    EXPECT_FALSE(w.mouseInUrlBox);
    EXPECT_FALSE(HasHand(info));
}

TEST_F(AboutWndTest, TheLogoLinksToTheVendor)
{
    AboutWnd& w = Open();
    EXPECT_EQ(w.LogoCV->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(w.LogoCV, Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(env.vendorUrl));
    EXPECT_TRUE(w.isVisible());
}

TEST_F(AboutWndTest, ABackgroundClickClosesAndACanvasClickDoesNot)
{
    AboutWnd& w = Open();
    QTest::mouseClick(w.HeroCV, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseClick(w.TitleCV, Qt::LeftButton, {}, QPoint(10, 10));
    QApplication::processEvents();
    ASSERT_TRUE(wnd);
    EXPECT_TRUE(w.isVisible());
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(136, 200));
    HW_WAIT_FOR(!wnd);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(AboutWndTest, EscapeAndCloseKeysCloseAndTheQuitKeyQuits)
{
    const struct {
        QKeySequence key;
        bool quits;
    } cases[] = {
        {QKeySequence(Qt::Key_Escape), false},
        {QKeySequence(Qt::CTRL | Qt::Key_W), false},
        {QKeySequence(Qt::CTRL | Qt::Key_Q), true},
    };
    for (const auto& c : cases) {
        int quits = 0;
        env.quit = [&quits] { ++quits; };
        AboutWnd& w = Open();
        QApplication::setActiveWindow(&w);
        QTest::keySequence(&w, c.key);
        if (c.quits) {
            // The program's quit closes every window; the key only asks for it.
            EXPECT_EQ(quits, 1) << c.key.toString().toStdString();
            w.close();
        } else {
            EXPECT_EQ(quits, 0) << c.key.toString().toStdString();
        }
        HW_WAIT_FOR(!wnd);
    }
    // Without a quit to call the quit key still closes the window.
    env.quit = nullptr;
    Open();
    QTest::keySequence(wnd.data(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    HW_WAIT_FOR(!wnd);
}

TEST_F(AboutWndTest, LosingTheFocusHidesAndTheCommandShowsItAgain)
{
    ServicesContext context{env};
    AboutWnd* w = ShowAbout(context);
    wnd = w;
    QApplication::setActiveWindow(w);
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    HW_WAIT_FOR(!w->isVisible());
    ASSERT_TRUE(wnd);
    EXPECT_EQ(ShowAbout(context), w);
    EXPECT_TRUE(w->isVisible());
}

} // namespace
} // namespace hw::test
