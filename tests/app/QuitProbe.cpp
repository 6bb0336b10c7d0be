// A stand-in for the program in the quit tests. The application object, the quit
// signals and the Help menu's services are wired as the program wires them; only the
// vendor's address comes from the command line (a loopback server of the test) and
// there are no desktop probes. It puts itself into one named state (a report being
// sent, an alert open, ...), writes "ready" on standard output, and then waits: for a
// signal from the test ("signal"), or it gives its own Quit command ("command").
//
//   hw_quit_probe STATE signal|command VENDOR_URL

#include "app/App.h"
#include "app/Apv.h"
#include "app/QuitSignals.h"
#include "monitor/GraphColorCV.h"
#include "services/AboutWnd.h"
#include "services/Feedback.h"
#include "services/MbUpdates.h"
#include "services/Services.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <map>

namespace {

struct Probe {
    hw::App& app;
    hw::ServicesContext& services;
    QPointer<hw::MbUpdates> check;
};

struct State {
    std::function<void(Probe&)> enter;
    std::function<bool(Probe&)> reached;
};

template <typename T>
bool ModalIs()
{
    return qobject_cast<T*>(QApplication::activeModalWidget()) != nullptr;
}

void FillFeedback(hw::Feedback& form)
{
    form.EmailEF->setText(QStringLiteral("user@example.com"));
    form.SummaryEF->setText(QStringLiteral("It stops"));
    form.ReportPM->setCurrentIndex(1);
    form.DescriptEF->setPlainText(QStringLiteral("The graph stays empty."));
}

const std::map<QString, State>& States()
{
    static const std::map<QString, State> states{
        {"idle", {[](Probe&) {}, [](Probe& p) { return p.app.Monitor() && p.app.Monitor()->isVisible(); }}},
        {"feedback-open",
         {[](Probe& p) { p.app.DispatchCommand(QStringLiteral("HelpFeedback")); },
          [](Probe& p) { return p.services.feedback && p.services.feedback->isVisible(); }}},
        {"feedback-send",
         {[](Probe& p) {
              p.app.DispatchCommand(QStringLiteral("HelpFeedback"));
              FillFeedback(*p.services.feedback);
              p.services.feedback->SubmitPB->click();
          },
          [](Probe& p) { return p.services.feedback && p.services.feedback->IsConnecting; }}},
        // The check runs without a window; the test waits for its request at the server.
        {"update-check",
         {[](Probe& p) { p.check = hw::CheckForUpdates(false, p.services); }, [](Probe& p) { return !p.check.isNull(); }}},
        // The offer or the error alert, as the server's answer decides.
        {"update-alert",
         {[](Probe& p) { p.app.DispatchCommand(QStringLiteral("HelpCheckforUpdates")); },
          [](Probe&) { return ModalIs<QMessageBox>(); }}},
        {"about",
         {[](Probe& p) { p.app.DispatchCommand(QStringLiteral("HelpAbout")); },
          [](Probe& p) { return p.services.about && p.services.about->isVisible(); }}},
        // No help file beside this program: the application's own alert says so.
        {"help-alert",
         {[](Probe& p) { p.app.DispatchCommand(QStringLiteral("HelpHourwrightHelp")); },
          [](Probe&) { return ModalIs<QMessageBox>(); }}},
        // The test put a file that is no store where the store goes: the start-up alert.
        {"critical-alert", {[](Probe&) {}, [](Probe&) { return ModalIs<QMessageBox>(); }}},
        {"export-dialog",
         {[](Probe& p) { p.app.DispatchCommand(QStringLiteral("FileExportReport")); },
          [](Probe&) { return ModalIs<QDialog>(); }}},
        {"color-dialog",
         {[](Probe& p) { hw::GraphColorCV::Picker()(Qt::red, p.app.Monitor()); },
          [](Probe&) { return ModalIs<QDialog>(); }}},
    };
    return states;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 4 || !States().count(QString::fromLocal8Bit(argv[1]))
        || (qstrcmp(argv[2], "signal") != 0 && qstrcmp(argv[2], "command") != 0)) {
        std::fprintf(stderr, "usage: hw_quit_probe STATE signal|command VENDOR_URL\n");
        return 2;
    }
    const State& state = States().at(QString::fromLocal8Bit(argv[1]));
    const bool quitByCommand = qstrcmp(argv[2], "command") == 0;

    QApplication qapp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    hw::AppEnv env;
    env.dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    env.blindReason = QStringLiteral("a test without a desktop");
    hw::App app(env);
    app.ExecutableFolder = env.dataFolder; // holds no help file
    app.OpenUrl = [](const QUrl&) { return true; };

    hw::QuitSignals quitSignals;
    QObject::connect(&quitSignals, &hw::QuitSignals::QuitRequested, &app, &hw::App::Quit);
    QObject::connect(&qapp, &QCoreApplication::aboutToQuit, &app, &hw::App::Quit);

    hw::ServicesEnv servicesEnv;
    servicesEnv.prefs = &app.Prefs();
    servicesEnv.version = hw::Apv::BuildVersion();
    servicesEnv.versionString = hw::Apv::VersionString();
    servicesEnv.osVersion = [] { return QString(); };
    servicesEnv.isQuitting = [&app] { return app.IsQuitting; };
    servicesEnv.vendorUrl = QString::fromLocal8Bit(argv[3]);
    servicesEnv.openUrl = [](const QUrl&) {};
    servicesEnv.isOnline = [] { return true; };
    hw::ServicesContext services(std::move(servicesEnv));
    app.CheckForUpdates = [&services] { hw::CheckForUpdates(false, services); };
    app.ShowFeedback = [&services] { hw::ShowFeedback(services); };
    app.ShowAbout = [&services] { hw::ShowAbout(services); };

    Probe probe{app, services, {}};
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        if (!state.reached(probe))
            return;
        watch.stop();
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        if (quitByCommand)
            app.Menus().Item(QStringLiteral("FileQuit"))->trigger();
    });
    watch.start();
    // Entered from the event loop, as the program does everything after its start: a
    // modal state runs its own loop inside this call.
    QTimer::singleShot(0, &app, [&] {
        app.Open();
        state.enter(probe);
    });
    return qapp.exec();
}
