#pragma once
// The about window: the product's artwork, its title and version, and the vendor's
// link. Frameless; a click on its background, Escape or Ctrl+W closes it, Ctrl+Q
// quits the program, losing the focus hides it.

#include "services/ServicesEnv.h"

#include <QPixmap>
#include <QWidget>

namespace hw {

// The window's three pictures, drawn from the SVG sources built into the program.
struct AboutArt {
    QPixmap hourwrightHero; // 384 x 175
    QPixmap appTitle;
    QPixmap logo_bh;        // 110 x 84
    // Rendered on first use and kept for the rest of the run.
    static const AboutArt& Loaded();
    static QPixmap Render(const QString& resource);
};

class AboutWnd : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 384;
    static constexpr int kHeight = 284;

    AboutWnd(const ServicesEnv& env, const AboutArt& art, QWidget* parent = nullptr);

    void ModeAbout();
    // Where the version text starts: 6 pixels after the title picture.
    int VersionTextX() const;
    QString VersionText() const;
    QString UrlText() const;
    QRect UrlBox() const { return QRect(QPoint(urlX, urlY), QPoint(urlWidth - 1, urlHeight - 1)); }

    QWidget* HeroCV = nullptr;
    QWidget* LogoCV = nullptr;
    QWidget* TitleCV = nullptr;
    QWidget* ProdInfoCV = nullptr;

    QPixmap heroPict;
    int urlX = 0;
    int urlY = 0;
    int urlWidth = 0;  // right edge, exclusive
    int urlHeight = 0; // bottom edge, exclusive
    bool mouseInUrlBox = false;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void HeroCV_Paint();
    void TitleCV_Paint();
    void ProdInfoCV_Paint();
    void ProdInfoCV_MouseMove(const QPoint& at);
    void OpenHomePage();

    ServicesEnv mEnv;
    QPixmap mHeroBackground;
    QPixmap mTitle;
    QPixmap mLogo;
    bool mPressOnUrl = false;
};

} // namespace hw
