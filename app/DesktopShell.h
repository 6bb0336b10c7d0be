#pragma once
// What makes the program at home on a Linux desktop, around one App: the window
// icon, the tray icon with its menu, the "Start at Log-in" command and the
// answer to a later launch (show the monitor window).

#include "app/TrayIcon.h"

#include <QObject>
#include <memory>

class QAction;

namespace hw {

class App;
class AutostartAction;
class SingleInstance;

class DesktopShell : public QObject {
    Q_OBJECT
public:
    // single may be null (no guard against a second copy could be set up).
    DesktopShell(App& app, SingleInstance* single, QObject* parent = nullptr);
    ~DesktopShell() override;

    // The application icon, from the icon theme when installed, else the built-in copy.
    static void SetApplicationIcon();

    // The tray takes its commands from the command table. Until the menu bar's
    // actions exist, it gets these two of its own.
    AutostartAction* StartAtLogin() const { return mStartAtLogin; }
    QAction* ShowMonitorAction() const { return mShowMonitor; }
    QAction* QuitAction() const { return mQuit; }
    // Always made: its icon appears in the tray once the desktop has one.
    TrayIcon* Tray() const { return mTray.get(); }

    // Builds the tray's menu afresh from the given commands (the command table's).
    void UseCommands(const TrayCommands& commands);

    // App::ShowMonitor, and out of the minimized state when it is there.
    void BringMonitorForward();

private:
    void ShowRequested();

    App& mApp;
    AutostartAction* mStartAtLogin = nullptr;
    QAction* mShowMonitor = nullptr;
    QAction* mQuit = nullptr;
    std::unique_ptr<TrayIcon> mTray;
};

} // namespace hw
