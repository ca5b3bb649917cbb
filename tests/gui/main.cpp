#include <gtest/gtest.h>

#include <QApplication>

// The gui tests share one offscreen application object.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName("OrvaneTest");
    QApplication::setApplicationName("CalderixTest");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
