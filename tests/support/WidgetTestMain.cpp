// The main() of widget tests: the program's own application object, so errors
// raised in handlers are shown the way the program shows them.
#include <gtest/gtest.h>

#include "app/Application.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    norvessa::NorvessaApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
