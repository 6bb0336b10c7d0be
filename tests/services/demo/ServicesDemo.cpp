// Shows one vendor-services window with sample content, for screenshots:
//   hw_services_demo feedback|offer|about
// Nothing is sent and nothing is opened: the form posts to a closed port on this
// machine, and the browser opener only prints.

#include "prefs/BPrefs.h"
#include "services/AboutWnd.h"
#include "services/Feedback.h"
#include "services/MbUpdates.h"
#include "services/Services.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Hourwright"));
    const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("feedback");
    QTemporaryDir dir;
    hw::BPrefs prefs(hw::PrefsEnv{dir.path(), hw::VersionRecord{0, 1, 0, 0, 1}, {}});
    hw::ServicesContext context;
    hw::ServicesEnv& env = context.env;
    env.prefs = &prefs;
    env.version = hw::VersionRecord{0, 1, 0, 0, 1};
    env.versionString = QStringLiteral("0.1d1");
    env.osVersion = [] { return QStringLiteral("6.1.0"); };
    env.vendorUrl = QStringLiteral("https://www.brackenholt.com");
    env.openUrl = [](const QUrl& url) { QTextStream(stdout) << "open " << url.toString() << Qt::endl; };

    if (what == QLatin1String("feedback")) {
        env.vendorUrl = QStringLiteral("http://127.0.0.1:1");
        hw::Feedback* form = hw::ShowFeedback(context);
        form->EmailEF->setText(QStringLiteral("ada@example.org"));
        form->SummaryEF->setText(QStringLiteral("Timeline stays empty after midnight"));
        form->ReportPM->setCurrentIndex(4);
        form->FreqPM->setCurrentIndex(2);
        form->DescriptEF->setPlainText(QStringLiteral("After midnight the day graph shows no activity until the "
                                                      "next refresh."));
        form->StepsEF->setPlainText(QStringLiteral("1. Leave the monitor window open over midnight.\n2. Look at "
                                                   "the timeline."));
        if (argc > 2)
            form->SubmitPB->click(); // the status line of a failed submission
        form->move(40, 20);
    } else if (what == QLatin1String("offer")) {
        hw::Services::ShowAlert(env, hw::MbUpdates::OfferAlert(QStringLiteral("0.2")));
        return 0;
    } else {
        hw::ShowAbout(context)->move(80, 60);
    }
    return app.exec();
}
