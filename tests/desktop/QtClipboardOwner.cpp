// A Qt program for the desktop tests: copies a text (or a picture, or a text
// marked secret the way password managers mark it), prints "owner" once it owns
// the clipboard, and acts on lines of its standard input:
//   quit   ends normally, as a program the user closes (Qt hands its clipboard
//          content to a clipboard manager on the way out, and waits for it)
//   clear  empties the clipboard on purpose and keeps running
//
//   qt_clipboard_owner [--secret] [--image FILE] [TEXT]
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    bool secret = false;
    QString imageFile;
    QByteArray text = "Qt owner text";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--secret") == 0)
            secret = true;
        else if (std::strcmp(argv[i], "--image") == 0 && i + 1 < argc)
            imageFile = QString::fromLocal8Bit(argv[++i]);
        else
            text = argv[i];
    }
    auto* md = new QMimeData;
    if (!imageFile.isEmpty()) {
        md->setImageData(QImage(imageFile));
    } else {
        md->setText(QString::fromUtf8(text));
        if (secret) md->setData("x-kde-passwordManagerHint", "secret");
    }
    QClipboard* cb = QGuiApplication::clipboard();
    cb->setMimeData(md, QClipboard::Clipboard);
    std::printf("owner\n");
    std::fflush(stdout);

    QByteArray input;
    QSocketNotifier commands(0, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n <= 0) {
            commands.setEnabled(false);
            return;
        }
        input.append(buffer, static_cast<int>(n));
        for (int eol; (eol = input.indexOf('\n')) >= 0; input.remove(0, eol + 1)) {
            const QByteArray command = input.left(eol).trimmed();
            if (command == "quit") QCoreApplication::quit();
            if (command == "clear") {
                cb->clear(QClipboard::Clipboard);
                std::printf("cleared\n");
                std::fflush(stdout);
            }
        }
    });
    return app.exec();
}
