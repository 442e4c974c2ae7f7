// Another program with a text field: it says "window <id>" once its window has
// the focus, then "text <hex>" (the field's UTF-8 text) at each change.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLineEdit field;
    field.setWindowTitle("paste target");
    field.resize(300, 40);
    QObject::connect(&field, &QLineEdit::textChanged, [](const QString& text) {
        std::printf("text %s\n", text.toUtf8().toHex().constData());
        std::fflush(stdout);
    });
    field.show();
    field.activateWindow();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!field.isActiveWindow() || !field.hasFocus()) return;
        poll.stop();
        std::printf("window %llu\n", static_cast<unsigned long long>(field.winId()));
        std::fflush(stdout);
    });
    poll.start(10);
    return app.exec();
}
