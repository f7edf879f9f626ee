#include "display/decoders/decoder_module.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// Every test executable runs its tests inside one QApplication, on the offscreen platform unless
// the environment chose another.
int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The program's decoder modules, as built.
    vantrel::SetDecoderModuleFolders({QStringLiteral(VANTREL_MODULE_FOLDER)});
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the cases (CTest does it to register each) needs no application.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vantrel-test"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vantrel"));
    return RUN_ALL_TESTS();
}
