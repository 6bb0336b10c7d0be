#include "app/TrayIcon.h"

#include "app/Apv.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

namespace hw {

TrayIcon::TrayIcon(const TrayCommands& commands, std::function<QWidget*()> monitor, std::function<void()> showMonitor,
                   QObject* parent)
    : QObject(parent), mMonitor(std::move(monitor)), mShowMonitor(std::move(showMonitor))
{
    // The menu has no parent widget: it lives as long as the tray icon.
    mMenu = new QMenu();
    auto add = [this](QAction* a) {
        if (a)
            mMenu->addAction(a);
    };
    add(commands.showMonitor);
    if (!commands.views.isEmpty()) {
        mMenu->addSeparator();
        for (QAction* a : commands.views)
            add(a);
    }
    if (!commands.pause.isEmpty()) {
        mMenu->addSeparator();
        QMenu* pause = mMenu->addMenu(QStringLiteral("Pause Recording"));
        pause->setObjectName(QStringLiteral("TrayPauseRecording"));
        for (QAction* a : commands.pause)
            if (a)
                pause->addAction(a);
    }
    add(commands.resume);
    mMenu->addSeparator();
    add(commands.startAtLogin);
    add(commands.checkForUpdates);
    add(commands.about);
    mMenu->addSeparator();
    add(commands.quit);

    mIcon = new QSystemTrayIcon(QApplication::windowIcon(), this);
    mIcon->setToolTip(Apv::AppName());
    mIcon->setContextMenu(mMenu);
    connect(mIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            Toggle();
    });
    // Shown even when no tray is there yet: the toolkit puts the icon in as soon as
    // a tray appears (a panel that starts after us at log-in).
    mIcon->show();
}

TrayIcon::~TrayIcon()
{
    mIcon->hide();
    delete mMenu;
}

QIcon TrayIcon::PausedIcon(const QIcon& icon)
{
    QIcon paused;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap = icon.pixmap(size, size);
        if (pixmap.isNull()) {
            pixmap = QPixmap(size, size);
            pixmap.fill(Qt::transparent);
        }
        // Faded, with two bars in the lower right: the usual sign of a pause.
        QPixmap out(pixmap.size());
        out.fill(Qt::transparent);
        QPainter p(&out);
        p.setOpacity(0.45);
        p.drawPixmap(0, 0, pixmap);
        p.setOpacity(1.0);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal s = out.width();
        const QRectF badge(s * 0.42, s * 0.42, s * 0.58, s * 0.58);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE0, 0x8A, 0x00));
        p.drawEllipse(badge);
        p.setBrush(Qt::white);
        const qreal w = badge.width() * 0.16, h = badge.height() * 0.5;
        const qreal top = badge.center().y() - h / 2;
        p.drawRect(QRectF(badge.center().x() - w * 1.5, top, w, h));
        p.drawRect(QRectF(badge.center().x() + w * 0.5, top, w, h));
        p.end();
        paused.addPixmap(out);
    }
    return paused;
}

void TrayIcon::SetPaused(bool paused, const QString& text)
{
    mPaused = paused;
    mIcon->setIcon(paused ? PausedIcon(QApplication::windowIcon()) : QApplication::windowIcon());
    mIcon->setToolTip(paused ? QStringLiteral("%1 — %2").arg(Apv::AppName(), text) : Apv::AppName());
}

void TrayIcon::Toggle()
{
    QWidget* window = mMonitor ? mMonitor() : nullptr;
    if (window && window->isVisible() && !window->isMinimized())
        window->close(); // as the user closing it: the program keeps running
    else if (mShowMonitor)
        mShowMonitor();
}

} // namespace hw
