#include "services/AboutWnd.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

// Resources of a static library are registered by hand, from the global namespace.
static void InitServicesResources()
{
    Q_INIT_RESOURCE(services);
}

namespace hw {

namespace {

QFont SmallSystemFont()
{
    QFont font = QApplication::font();
    font.setPointSizeF(std::max(8.0, font.pointSizeF() - 2));
    return font;
}

} // namespace

QPixmap AboutArt::Render(const QString& resource)
{
    QSvgRenderer renderer(resource);
    if (!renderer.isValid())
        return {};
    QPixmap picture(renderer.defaultSize());
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return picture;
}

const AboutArt& AboutArt::Loaded()
{
    static const AboutArt art = [] {
        InitServicesResources();
        return AboutArt{Render(QStringLiteral(":/services/hourwrightHero.svg")),
                        Render(QStringLiteral(":/services/appTitle.svg")),
                        Render(QStringLiteral(":/services/logo_bh.svg"))};
    }();
    return art;
}

AboutWnd::AboutWnd(const ServicesEnv& env, const AboutArt& art, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , mEnv(env)
    , mHeroBackground(art.hourwrightHero)
    , mTitle(art.appTitle)
    , mLogo(art.logo_bh)
{
    setWindowTitle(QStringLiteral("About Hourwright"));
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    HeroCV = new QWidget(this);
    HeroCV->setGeometry(0, 0, 384, 175);
    LogoCV = new QWidget(this);
    LogoCV->setGeometry(16, 184, 110, 84);
    LogoCV->setCursor(Qt::PointingHandCursor);
    LogoCV->setToolTip(mEnv.vendorUrl);
    TitleCV = new QWidget(this);
    TitleCV->setGeometry(146, 187, 226, 39);
    ProdInfoCV = new QWidget(this);
    ProdInfoCV->setGeometry(146, 230, 226, 48);
    ProdInfoCV->setMouseTracking(true);
    for (QWidget* canvas : {HeroCV, LogoCV, TitleCV, ProdInfoCV})
        canvas->installEventFilter(this);

    // The address box is known before the first paint, so the mouse can use it at once.
    const QFontMetrics metrics(SmallSystemFont());
    urlX = 0;
    urlY = 3 * metrics.height() - metrics.ascent();
    urlWidth = metrics.horizontalAdvance(UrlText());
    urlHeight = urlY + metrics.height();
}

QString AboutWnd::UrlText() const
{
    return mEnv.vendorUrl;
}

QString AboutWnd::VersionText() const
{
    return QStringLiteral("v ") + mEnv.versionString;
}

int AboutWnd::VersionTextX() const
{
    return mTitle.width() + 6;
}

void AboutWnd::ModeAbout()
{
    setFixedHeight(kHeight);
    show();
    raise();
    activateWindow();
    HeroCV->repaint();
    ProdInfoCV->repaint();
}

void AboutWnd::HeroCV_Paint()
{
    if (!mHeroBackground.isNull())
        heroPict = std::exchange(mHeroBackground, QPixmap());
    QPainter painter(HeroCV);
    if (heroPict.isNull())
        painter.drawText(20, 20, QStringLiteral("HeroPicture is Nil!!!"));
    else
        painter.drawPixmap(0, 0, heroPict);
}

void AboutWnd::TitleCV_Paint()
{
    QPainter painter(TitleCV);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!mTitle.isNull())
        painter.drawPixmap(0, 0, mTitle);
    QFont font = SmallSystemFont();
    font.setPointSize(10);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(VersionTextX(), 30, VersionText());
}

void AboutWnd::ProdInfoCV_Paint()
{
    QPainter painter(ProdInfoCV);
    const QFont font = SmallSystemFont();
    const QFontMetrics metrics(font);
    const int h = metrics.height();
    painter.setFont(font);
    painter.setPen(QColor(0x77, 0x77, 0x77));
    painter.drawText(0, 3 * h, UrlText());
    urlX = 0;
    urlY = 3 * h - metrics.ascent();
    urlWidth = metrics.horizontalAdvance(UrlText());
    urlHeight = urlY + h;
}

void AboutWnd::ProdInfoCV_MouseMove(const QPoint& at)
{
    if (!mouseInUrlBox)
        return;
    if (at.x() >= urlX && at.x() < urlWidth && at.y() >= urlY && at.y() < urlHeight)
        ProdInfoCV->setCursor(Qt::PointingHandCursor);
    else
        ProdInfoCV->unsetCursor();
}

void AboutWnd::OpenHomePage()
{
    Services::OpenUrl(mEnv, QUrl(mEnv.vendorUrl));
}

bool AboutWnd::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Paint) {
        if (watched == HeroCV)
            HeroCV_Paint();
        else if (watched == TitleCV)
            TitleCV_Paint();
        else if (watched == ProdInfoCV)
            ProdInfoCV_Paint();
        else if (watched == LogoCV && !mLogo.isNull())
            QPainter(LogoCV).drawPixmap(0, 0, mLogo);
        return true;
    }
    if (watched == ProdInfoCV) {
        switch (type) {
        case QEvent::Enter:
            mouseInUrlBox = true;
            ProdInfoCV_MouseMove(static_cast<QEnterEvent*>(event)->position().toPoint());
            return false;
        case QEvent::Leave:
            mouseInUrlBox = false;
            ProdInfoCV->unsetCursor();
            return false;
        case QEvent::MouseMove:
            ProdInfoCV_MouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
            return true;
        case QEvent::MouseButtonPress:
            // A click beside the address is taken too, so that it does not close the window.
            mPressOnUrl = ProdInfoCV->testAttribute(Qt::WA_SetCursor);
            return true;
        case QEvent::MouseButtonRelease:
            if (std::exchange(mPressOnUrl, false))
                OpenHomePage();
            return true;
        default:
            return false;
        }
    }
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
        return true; // only the window's own background closes it
    if (type == QEvent::MouseButtonRelease) {
        if (watched == LogoCV)
            OpenHomePage();
        return true;
    }
    return false;
}

void AboutWnd::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void AboutWnd::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    close();
}

void AboutWnd::keyPressEvent(QKeyEvent* event)
{
    // The window has no menu bar of its own and keeps the others' shortcuts out while
    // it is modal, so it answers the keys that close a window or the program.
    // The menu bar's own keys, whatever the desktop's key scheme calls them.
    const QKeySequence pressed(event->keyCombination());
    const bool quitKey = event->matches(QKeySequence::Quit) || pressed == QKeySequence(Qt::CTRL | Qt::Key_Q);
    const bool closeKey = event->matches(QKeySequence::Close) || pressed == QKeySequence(Qt::CTRL | Qt::Key_W);
    if (quitKey && mEnv.quit) {
        event->accept();
        mEnv.quit();
        return;
    }
    if (event->key() == Qt::Key_Escape || closeKey || quitKey) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool AboutWnd::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate && isVisible())
        hide();
    return QWidget::event(event);
}

} // namespace hw
