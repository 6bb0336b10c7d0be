#include "app/App.h"
#include "app/Apv.h"
#include "app/QuitSignals.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(hw::Apv::AppName());
    QApplication::setApplicationVersion(hw::Apv::VersionString());
    QApplication::setDesktopFileName(QStringLiteral("hourwright"));
    // Closing the monitor window leaves sampling running; only a quit ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    hw::AppEnv env;
    env.dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    hw::App app(env);

    hw::QuitSignals quitSignals;
    QObject::connect(&quitSignals, &hw::QuitSignals::QuitRequested, &app, &hw::App::Quit);
    // The desktop session ending (the session manager's last word stops the event
    // loop), or anything else that stops it, still runs the quit sequence.
    QObject::connect(&qapp, &QCoreApplication::aboutToQuit, &app, &hw::App::Quit);

    QTimer::singleShot(0, &app, &hw::App::Open);
    return qapp.exec();
}
