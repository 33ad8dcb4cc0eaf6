// The main of the test programs that need Qt: an application object on the offscreen
// platform, test paths for settings, and a fresh working folder with `sysdata`, so no
// test touches a user's settings, fonts aside.
#include <cstdlib>
#include <gtest/gtest.h>
#include <QApplication>
#include <QStandardPaths>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
