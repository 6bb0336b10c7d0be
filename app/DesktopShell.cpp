#include "app/DesktopShell.h"

#include "app/App.h"
#include "app/Autostart.h"
#include "app/SingleInstance.h"
#include "sampling/DebugLog.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

namespace hw {

void DesktopShell::SetApplicationIcon()
{
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("hourwright"), QIcon(QStringLiteral(":/app/hourwright.svg"))));
}

DesktopShell::DesktopShell(App& app, SingleInstance* single, QObject* parent) : QObject(parent), mApp(app)
{
    mShowMonitor = new QAction(tr("Show Monitor"), this);
    connect(mShowMonitor, &QAction::triggered, this, &DesktopShell::BringMonitorForward);
    mQuit = new QAction(tr("&Quit"), this);
    mQuit->setMenuRole(QAction::QuitRole);
    connect(mQuit, &QAction::triggered, &mApp, &App::Quit);

    mStartAtLogin = new AutostartAction(this);
    connect(mStartAtLogin, &AutostartAction::Failed, this, [](const QString& message) {
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Hourwright"), message, QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    });

    if (single)
        connect(single, &SingleInstance::ShowRequested, this, &DesktopShell::ShowRequested);

    TrayCommands commands;
    commands.showMonitor = mShowMonitor;
    commands.startAtLogin = mStartAtLogin;
    commands.quit = mQuit;
    UseCommands(commands);
}

DesktopShell::~DesktopShell() = default;

void DesktopShell::UseCommands(const TrayCommands& commands)
{
    mTray = std::make_unique<TrayIcon>(
        commands, [this]() -> QWidget* { return mApp.Monitor(); }, [this] { BringMonitorForward(); });
    // The icon says when nothing is recorded by choice, so nobody forgets a pause.
    auto showPause = [this] { mTray->SetPaused(mApp.Mgr().IsPaused(), mApp.Mgr().PauseText()); };
    connect(&mApp.Mgr(), &HourwiseMgr::PauseChanged, mTray.get(), showPause);
    showPause();
    if (commands.startAtLogin == mStartAtLogin)
        mStartAtLogin->Track(mTray->Menu());
}

void DesktopShell::ShowRequested()
{
    // Before the store is open, or once it failed or the quit began, there is no
    // window to show: the launch that asked is answered all the same.
    if (mApp.IsQuitting || !mApp.Reports()) {
        DebugMsg(QStringLiteral("A later launch asked for the monitor window before it could be shown"));
        return;
    }
    // A busy program can read the request before input the user gave earlier, such as
    // the Ctrl+W that closed the window just before the launch: that input would then
    // close the window shown for the launch. Out of the socket's handler, everything
    // the display server sent until now is handled first (a round trip), then the
    // window is shown.
    QTimer::singleShot(0, this, [this] {
        QGuiApplication::sync();
        if (!mApp.IsQuitting)
            BringMonitorForward();
    });
}

void DesktopShell::BringMonitorForward()
{
    mApp.ShowMonitor();
    // Showing a minimized window leaves it minimized: the launch that asked for it
    // would see nothing happen.
    if (QWidget* window = mApp.Monitor(); window && window->isMinimized()) {
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window->show();
        window->raise();
        window->activateWindow();
    }
}

} // namespace hw
