#include "app/App.h"
#include "app/Apv.h"
#include "app/CommandLine.h"
#include "app/GnomeOffer.h"
#include "app/ControlCommands.h"
#include "app/Autostart.h"
#include "app/DesktopShell.h"
#include "app/MenuBar1.h"
#include "app/QuitSignals.h"
#include "app/SingleInstance.h"
#include "app/StandardOptions.h"
#include "platform/ProcFs.h"
#include "platform/gnome/GnomeProbes.h"
#include "platform/wayland/WaylandProbes.h"
#include "platform/x11/X11Probes.h"
#include "services/Services.h"
#include "sampling/DebugLog.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<hw::App*> gApp = nullptr;
QtMessageHandler gNextHandler = nullptr;

// When its display connection breaks (the X server ended with the desktop session),
// the toolkit warns and then ends the process with exit(), past the event loop and
// the quit sequence. The warning is the last moment at which everything is still
// alive: the samples, the store and the preferences are closed and written there.
void CloseOnLostDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    gNextHandler(type, context, message);
    if (type != QtWarningMsg || !message.startsWith(QLatin1String("The X11 connection broke")))
        return;
    if (hw::App* app = gApp.exchange(nullptr)) {
        app->CancelClose();
        app->Close();
    }
}

const char kNoWindow[] = "hourwright: the monitor window cannot open: %s.\n"
                         "Start Hourwright in a desktop session; the commands (report, timeline, export)\n"
                         "work without a display (see hourwright --help).\n";

bool HasPlatformOption(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0
            || std::strncmp(argv[i], "-platform=", 10) == 0 || std::strncmp(argv[i], "--platform=", 11) == 0)
            return true;
    return false;
}

// When the toolkit finds no display it can use, it says so in a warning and then
// ends the process with an abort. Here the abort becomes the program's own answer:
// a plain reason and status 1. Only while the application object is being made;
// nothing of the store is open yet.
std::atomic<bool> gMakingApplication = false;
QtMessageHandler gStartHandler = nullptr;
QByteArray gDisplayProblem;

void NoWindowInsteadOfAbort(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg && gMakingApplication) {
        // The toolkit's own last word is a paragraph about plugins; its first line
        // is the reason when no display warning came before it.
        const QByteArray why = !gDisplayProblem.isEmpty() ? gDisplayProblem
                                                          : message.section(QLatin1Char('\n'), 0, 0).trimmed().toLocal8Bit();
        std::fprintf(stderr, kNoWindow, why.constData());
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (gMakingApplication && message.contains(QLatin1String("could not connect to display")))
        gDisplayProblem = message.trimmed().toLocal8Bit();
    if (gStartHandler)
        gStartHandler(type, context, message);
}

} // namespace

int main(int argc, char* argv[])
{
    // The privacy commands ask the running copy (or work on the store itself).
    if (hw::IsControlCommand(argc, argv))
        return hw::RunControlCommand(argc, argv);
    // The read-only commands need no display: decided before any toolkit object exists.
    if (hw::IsCommandLine(argc, argv))
        return hw::RunCommandLine(argc, argv);

    // --help and --version need neither a display nor the store; an option nobody
    // knows ends here too, before anything starts.
    if (const std::optional<int> status = hw::HandleStandardOptions(argc, argv))
        return *status;

    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);

    // One running copy per user and store: a later launch shows the running copy's
    // window and ends here, before a display connection or the store is opened.
    hw::SingleInstance single(dataFolder);
    switch (single.Claim()) {
    case hw::SingleInstance::Role::HandedOver:
        return 0;
    case hw::SingleInstance::Role::Unanswered:
        std::fprintf(stderr, "Hourwright is already running for %s but does not answer.\n", qPrintable(dataFolder));
        return 1;
    case hw::SingleInstance::Role::Unguarded:
    case hw::SingleInstance::Role::Primary:
        break;
    }

    // Without any display the toolkit would abort; the user hears why instead. A
    // platform chosen on purpose (offscreen, or one named on the command line) is
    // left to the toolkit, whose failure is caught below.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !HasPlatformOption(argc, argv)
        && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, kNoWindow, "there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
        return 1;
    }
    gMakingApplication = true;
    gStartHandler = qInstallMessageHandler(NoWindowInsteadOfAbort);
    QApplication qapp(argc, argv);
    qInstallMessageHandler(gStartHandler);
    gMakingApplication = false;
    QApplication::setApplicationName(hw::Apv::AppName());
    QApplication::setApplicationVersion(hw::Apv::VersionString());
    QApplication::setDesktopFileName(QStringLiteral("hourwright"));
    // Closing the monitor window leaves sampling running; only a quit ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    hw::DesktopShell::SetApplicationIcon();

    hw::AppEnv env;
    env.dataFolder = dataFolder;

    // The probes use a display connection of their own, whatever Qt draws on. In a
    // Wayland session the X11 server is only a guest: the native applications in
    // front are hidden from it, so what it showed would be wrong, not partial. There
    // the compositor is asked, where it tells ordinary clients the front window.
    std::unique_ptr<hw::X11Probes> x11;
    std::unique_ptr<hw::WaylandProbes> wayland;
    std::unique_ptr<hw::GnomeProbes> gnome;
    hw::ProcessProbe* processProbe = nullptr;
    hw::InputProbe* inputProbe = nullptr;
    if (hw::IsWaylandSession() && hw::IsGnomeDesktop()) {
        // GNOME's compositor tells no ordinary client the front window: our shell
        // extension does, over the session bus.
        QString why;
        gnome = hw::GnomeProbes::Open(&why);
        if (gnome) {
            hw::DebugMsg(QStringLiteral("GNOME Wayland session: the front window from Hourwright's shell extension, "
                                        "the idle time from org.gnome.Mutter.IdleMonitor."));
            processProbe = gnome.get();
            inputProbe = gnome.get();
        } else {
            env.blindReason = QStringLiteral("this is a GNOME Wayland session, and %1").arg(why);
        }
    } else if (hw::IsWaylandSession()) {
        QString why;
        wayland = hw::WaylandProbes::Open({}, &why);
        if (wayland) {
            hw::DebugMsg(QStringLiteral("Wayland session: the front window from %1, the idle time from %2.")
                             .arg(wayland->WindowSource(), wayland->IdleSource()));
            processProbe = wayland.get();
            inputProbe = wayland.get();
        } else {
            env.blindReason = QStringLiteral("this is a Wayland session, and %1").arg(why);
        }
    } else {
        x11 = hw::X11Probes::Open({}, &env.blindReason);
        processProbe = x11.get();
        inputProbe = x11.get();
    }
    hw::ProcCpuReader cpu;
    env.processProbe = processProbe;
    env.inputProbe = inputProbe;
    env.cpuProbe = &cpu;
    // The X11 probes have a display connection of their own that nothing else asks:
    // the seconds are counted off the event loop, which then sleeps through them.
    // HOURWRIGHT_HEARTBEAT=timer keeps them on the event loop's timer, to compare.
    env.heartbeatOnThread = x11 && qgetenv("HOURWRIGHT_HEARTBEAT").trimmed().toLower() != "timer";
    hw::App app(env);
    if (gnome)
        hw::OfferToEnableGnomeExtension(*gnome);

    hw::QuitSignals quitSignals;
    QObject::connect(&quitSignals, &hw::QuitSignals::QuitRequested, &app, &hw::App::Quit);
    // The desktop session ending (the session manager's last word stops the event
    // loop), or anything else that stops it, still runs the quit sequence.
    QObject::connect(&qapp, &QCoreApplication::aboutToQuit, &app, &hw::App::Quit);

    // The privacy commands of the command line reach this copy through the socket.
    single.SetRequestHandler([&app](const QByteArray& line) { return hw::HandleControlRequest(app.Privacy(), line); });
    // Tray icon, "Start at Log-in", and the answer to later launches.
    if (!single.Listen() || !single.Problem().isEmpty())
        hw::DebugMsg(QStringLiteral("No guard against a second copy: ") + single.Problem());
    hw::DesktopShell desktop(app, single.SocketPath().isEmpty() ? nullptr : &single);
    hw::MenuBar1& menus = app.Menus();
    menus.SetSlot(QStringLiteral("FileStartAtLogin"), desktop.StartAtLogin());
    QObject::connect(&menus, &hw::MenuBar1::SlotAboutToShow, desktop.StartAtLogin(), &hw::AutostartAction::Sync);
    hw::TrayCommands tray;
    tray.showMonitor = menus.Item(QStringLiteral("WindowMonitor"));
    tray.views = {menus.Item(QStringLiteral("ViewasApplication")), menus.Item(QStringLiteral("ViewasTimeline")),
                  menus.Item(QStringLiteral("WindowPreferences"))};
    for (const char* name : {"PauseFor15Minutes", "PauseFor1Hour", "PauseUntilTomorrow", "PauseUntilResumed"})
        tray.pause << menus.Item(QString::fromLatin1(name));
    tray.resume = menus.Item(QStringLiteral("FileResumeRecording"));
    tray.startAtLogin = desktop.StartAtLogin();
    tray.checkForUpdates = menus.Item(QStringLiteral("HelpCheckforUpdates"));
    tray.about = menus.Item(QStringLiteral("HelpAbout"));
    tray.quit = menus.Item(QStringLiteral("FileQuit"));
    desktop.UseCommands(tray);

    // The Help menu's vendor services, for the whole run.
    hw::Apv apv;
    hw::ServicesEnv servicesEnv;
    servicesEnv.prefs = &app.Prefs();
    servicesEnv.version = hw::Apv::BuildVersion();
    servicesEnv.versionString = hw::Apv::VersionString();
    servicesEnv.osVersion = [&apv] { return apv.OSVersion(); };
    servicesEnv.isQuitting = [&app] { return app.IsQuitting; };
    servicesEnv.quit = [&app] { QTimer::singleShot(0, &app, &hw::App::Quit); };
    hw::ServicesContext services(std::move(servicesEnv));
    app.CheckForUpdates = [&services] { hw::CheckForUpdates(false, services); };
    app.ShowFeedback = [&services] { hw::ShowFeedback(services); };
    app.ShowAbout = [&services] { hw::ShowAbout(services); };

    gApp = &app;
    gNextHandler = qInstallMessageHandler(CloseOnLostDisplay);

    QTimer::singleShot(0, &app, &hw::App::Open);
    const int status = qapp.exec();
    gApp = nullptr;
    single.StopListening();
    return status;
}
