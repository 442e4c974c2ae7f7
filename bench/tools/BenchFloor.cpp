// The floors of the whole-program figures: the least a Qt program does for the
// same job, under the same X server.
//   window TITLE [DB]               scans DB as the start-up load must (ID, Title as
//                                   UTF-16, DataFormat of "Select * from ClipsData;"),
//                                   then shows an empty window TITLE
//   decode PNG COUNT                decodes the PNG file COUNT times, one time in ms a line
//   setter TITLE X Y text FILE      a window at X,Y; a click on it puts the text of FILE
//   setter TITLE X Y image BMP      or the picture of BMP on the clipboard
#include <sqlite3.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/Bmp.h"

namespace {

QByteArray readFile(const char* path) {
    QFile f(QString::fromLocal8Bit(path));
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", path);
        std::exit(1);
    }
    return f.readAll();
}

double scan(const char* path) {
    QElapsedTimer timer;
    timer.start();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", path);
        std::exit(1);
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "Select * from ClipsData;", -1, &st, nullptr);
    std::int64_t sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        sum += sqlite3_column_int64(st, 0);
        if (sqlite3_column_text16(st, 1) != nullptr) sum += sqlite3_column_bytes16(st, 1);
        sum += sqlite3_column_int(st, 5);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (sum == 42) std::fputc(' ', stderr);  // keeps the reads
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The window a click on which sets the clipboard, as a click on a grid row does.
class Setter : public QWidget {
public:
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        QWidget::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && onClick) onClick();
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: see the head of BenchFloor.cpp\n");
        return 2;
    }
    const char* mode = argv[1];
    if (std::strcmp(mode, "decode") == 0 && argc == 4) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        const QByteArray png = readFile(argv[2]);
        for (int i = 0, n = std::atoi(argv[3]); i < n; ++i) {
            QElapsedTimer timer;
            timer.start();
            const QImage image = QImage::fromData(png, "PNG");
            const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            if (image.isNull()) return 1;
            std::printf("%.3f\n", ms);
        }
        return 0;
    }
    if (std::strcmp(mode, "window") == 0 && (argc == 3 || argc == 4)) {
        const double scanMs = argc == 4 ? scan(argv[3]) : 0.0;
        QApplication app(argc, argv);
        QWidget window;
        window.setWindowTitle(QString::fromLocal8Bit(argv[2]));
        window.resize(229, 653);
        window.show();
        std::fprintf(stderr, "scan_ms %.3f\n", scanMs);
        return app.exec();
    }
    if (std::strcmp(mode, "setter") == 0 && argc == 7) {
        QApplication app(argc, argv);
        Setter window;
        window.setWindowTitle(QString::fromLocal8Bit(argv[2]));
        window.setWindowFlags(Qt::FramelessWindowHint);
        window.setGeometry(std::atoi(argv[3]), std::atoi(argv[4]), 229, 653);
        const QByteArray data = readFile(argv[6]);
        QImage image;
        if (std::strcmp(argv[5], "image") == 0) {
            image = norvessa::bmpToBitmap(data.constData(), static_cast<std::size_t>(data.size()));
            window.onClick = [&] {
                auto* md = new QMimeData;
                md->setImageData(image);
                QGuiApplication::clipboard()->setMimeData(md, QClipboard::Clipboard);
            };
        } else {
            window.onClick = [&] {
                auto* md = new QMimeData;
                md->setData(QStringLiteral("text/plain"), data);
                md->setData(QStringLiteral("text/plain;charset=utf-8"), data);
                QGuiApplication::clipboard()->setMimeData(md, QClipboard::Clipboard);
            };
        }
        window.show();
        return app.exec();
    }
    std::fprintf(stderr, "usage: see the head of BenchFloor.cpp\n");
    return 2;
}
