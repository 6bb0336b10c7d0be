// Every test binary starts here: a Qt application on the offscreen platform, with
// HOME and the XDG folders pointed into a temporary folder for the whole run.

#include "support/TempHome.h"

#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    hw::test::TempHome home; // before anything asks Qt for a path
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
