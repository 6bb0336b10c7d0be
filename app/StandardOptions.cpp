#include "app/StandardOptions.h"

#include "app/Apv.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>

namespace hw {

std::optional<int> HandleStandardOptions(int argc, char* argv[])
{
    // No application object exists yet (a widget one would want a display), so the
    // parser is given the arguments itself and prints nothing on its own.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Notes which application is in front and how you work with it, and shows reports of it."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.parse(args);

    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        // The help text asks the application object for the program's name; a core
        // one needs no display.
        QCoreApplication core(argc, argv);
        QString text = parser.helpText();
        text.replace(QRegularExpression(QStringLiteral("^Usage: \\S*")), QStringLiteral("Usage: hourwright"));
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", qPrintable(Apv::AppName()), qPrintable(Apv::VersionString()));
        return 0;
    }
    return std::nullopt;
}

} // namespace hw
