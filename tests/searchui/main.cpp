/*
 * Runs the tests under one QApplication, skinned before the fixtures build their widgets.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/skin/Skin.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    norvessa::skin::apply(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
