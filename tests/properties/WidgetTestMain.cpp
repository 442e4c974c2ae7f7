// Widget tests need an application object, with the program's skin so the
// controls carry the style sheet they carry in the program.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdio>

#include "platform/skin/Skin.h"

namespace {

// The offscreen platform says so each time a window is raised; nothing else is
// dropped.
QtMessageHandler defaultHandler = nullptr;

void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("This plugin does not support"))) return;
    if (defaultHandler != nullptr)
        defaultHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    defaultHandler = qInstallMessageHandler(quietHandler);
    QApplication app(argc, argv);
    norvessa::skin::apply(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
