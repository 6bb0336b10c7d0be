#include "app/TrayIcon.h"

#include "app/Apv.h"

#include <QApplication>
#include <QMenu>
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

void TrayIcon::Toggle()
{
    QWidget* window = mMonitor ? mMonitor() : nullptr;
    if (window && window->isVisible() && !window->isMinimized())
        window->close(); // as the user closing it: the program keeps running
    else if (mShowMonitor)
        mShowMonitor();
}

} // namespace hw
