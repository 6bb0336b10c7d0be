// Shows the demo toolbar row in one style, for looking at and for screenshots:
//   hw_toolbar_demo [--xbar-style N] [--width PIXELS]
// (QApplication itself takes --style for the widget style.)

#include "demo/DemoWindow.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    QCommandLineOption styleOption(QStringLiteral("xbar-style"), QStringLiteral("Toolbar display style, 0 to 4"),
                                   QStringLiteral("N"), QStringLiteral("0"));
    QCommandLineOption widthOption(QStringLiteral("width"), QStringLiteral("Window width, at least 474"),
                                   QStringLiteral("PIXELS"), QStringLiteral("474"));
    parser.addOption(styleOption);
    parser.addOption(widthOption);
    parser.addHelpOption();
    parser.process(app);

    hw::demo::DemoWindow window(parser.value(styleOption).toInt(), parser.value(widthOption).toInt());
    window.show();
    return app.exec();
}
