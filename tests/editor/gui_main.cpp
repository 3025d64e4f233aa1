// GUI tests run the real widgets on Qt's offscreen platform, with settings in a folder of their
// own.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "editor/application.h"
#include "support/temp_dir.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    quillbar::test::TempDir config;
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // No sound unless a test asks for the file driver.
    ::setenv("QUILLBAR_AUDIO_DRIVER", "none", 0);
    quillbar::gui::prepareApplication();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
