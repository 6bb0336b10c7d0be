// Shows the demo toolbar row in one style, for looking at and for screenshots:
//   hw_toolbar_demo [--xbar-style N] [--width PIXELS] [--view 0|1|2]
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
    QCommandLineOption viewOption(QStringLiteral("view"), QStringLiteral("View button to push once shown"),
                                  QStringLiteral("N"), QStringLiteral("0"));
    parser.addOption(styleOption);
    parser.addOption(widthOption);
    parser.addOption(viewOption);
    parser.addHelpOption();
    parser.process(app);

    hw::demo::DemoWindow window(parser.value(styleOption).toInt(), parser.value(widthOption).toInt());
    window.show();
    switch (parser.value(viewOption).toInt()) {
    case 1: window.XBTimeline->Push(); break;
    case 2: window.XBPrefs->Push(); break;
    default: break;
    }
    return app.exec();
}
