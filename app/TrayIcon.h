#pragma once
// The notification-area icon: where a desktop offers a tray, the window-less menu
// bar of the program. A left click shows or hides the monitor window; its menu
// carries the commands it is given, in the order of TrayCommands.

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QAction;
class QIcon;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace hw {

// The commands the tray's menu shows, taken from the command table; an empty entry
// is left out.
struct TrayCommands {
    QAction* showMonitor = nullptr;
    QList<QAction*> views;
    // The Pause Recording choices, shown as a submenu, and Resume Recording.
    QList<QAction*> pause;
    QAction* resume = nullptr;
    QAction* startAtLogin = nullptr;
    QAction* checkForUpdates = nullptr;
    QAction* about = nullptr;
    QAction* quit = nullptr;
};

class TrayIcon : public QObject {
    Q_OBJECT
public:
    // monitor answers the monitor window when it is open (else null); showMonitor
    // shows, and if need be creates, it.
    TrayIcon(const TrayCommands& commands, std::function<QWidget*()> monitor, std::function<void()> showMonitor,
             QObject* parent = nullptr);
    ~TrayIcon() override;

    QMenu* Menu() const { return mMenu; }
    QSystemTrayIcon* Icon() const { return mIcon; }
    // What a left click does.
    void Toggle();
    // A paused recording shows on the icon (two bars over it) and in its tooltip.
    void SetPaused(bool paused, const QString& text);
    bool ShowsPaused() const { return mPaused; }
    // The application icon with the pause bars, as the tray shows it.
    static QIcon PausedIcon(const QIcon& icon);

private:
    std::function<QWidget*()> mMonitor;
    std::function<void()> mShowMonitor;
    QMenu* mMenu = nullptr;
    QSystemTrayIcon* mIcon = nullptr;
    bool mPaused = false;
};

} // namespace hw
