// The main() of every widget test: the program's own application object, so
// errors that end handlers are shown the way the program shows them, with the
// program's skin, so controls carry the style sheet they carry in the program.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/Application.h"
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
    norvessa::NorvessaApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    norvessa::skin::apply(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
