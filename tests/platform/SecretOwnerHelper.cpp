// Another Qt program for the clipboard tests: offers a text marked the way
// password managers mark secrets (x-kde-passwordManagerHint = "secret"), prints
// "ready" and runs until another client takes the clipboard.
//
//   secret_owner_helper TEXT
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QByteArray text = argc > 1 ? QByteArray(argv[1]) : QByteArray("secret text");
    auto* md = new QMimeData;
    md->setData("text/plain", text);
    md->setData("x-kde-passwordManagerHint", "secret");
    QClipboard* cb = QGuiApplication::clipboard();
    cb->setMimeData(md, QClipboard::Clipboard);
    QObject::connect(cb, &QClipboard::changed, &app, [cb](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !cb->ownsClipboard()) QCoreApplication::quit();
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
