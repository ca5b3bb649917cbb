#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

// The gui tests share one offscreen application object.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName("OrvaneTest");
    QApplication::setApplicationName("CalderixTest");
    // Whatever a test forgets to redirect stays out of the user's own settings.
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
