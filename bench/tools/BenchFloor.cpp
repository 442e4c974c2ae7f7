// The floors of the whole-program figures: the least a Qt program does for the
// same job, under the same X server.
//   window TITLE [DB]               scans DB as the start-up load must (ID, Title as
//                                   UTF-8, DataFormat by the program's list statement
//                                   over its covering index, made first if missing,
//                                   outside the time), then shows an empty window TITLE
//   decode PNG COUNT                decodes the PNG file COUNT times, one time in ms a line
//   setter TITLE X Y text FILE      a window at X,Y; a click on it puts the text of FILE
//   setter TITLE X Y image BMP      or the picture of BMP on the clipboard
//   qtread MIME COUNT               reads the clipboard as MIME through Qt COUNT times,
//                                   one "ms bytes" line each (the toolkit's part of a capture)
//   insert DB FILE COUNT            inserts the text of FILE as a new row COUNT times, each
//                                   its own autocommit step; one time in ms a line
//   png-to-bmp PNG COUNT            makes the BMP file of the PNG as a capture does (pngToBmp)
//                                   COUNT times, one time in ms a line
//   insert-bmp DB PNG COUNT         encodes the decoded PNG as BMP with Qt's writer and
//                                   inserts it as a blob row; one "encode_ms insert_ms" line
//                                   each (the parts of a picture capture after the decode)
//   scan DB COUNT                   the start-up load's scan alone (as `window` does it),
//                                   COUNT times, one time in ms a line
//   zlib1 BMP COUNT                 deflates the picture's 24-bit rows (a filter byte each,
//                                   as in a PNG) at zlib level 1, COUNT times, one time in ms
//                                   a line: the least an image/png answer costs
#include <sqlite3.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "core/Bmp.h"
#include "core/PngToBmp.h"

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
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", path);
        std::exit(1);
    }
    // The program makes the index once, on the first start with a file.
    sqlite3_exec(db, "create index if not exists ClipsDataList on ClipsData (ID, DataFormat, Title);",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QElapsedTimer timer;
    timer.start();
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) std::exit(1);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select rowid, ID, Title, DataFormat from ClipsData indexed by ClipsDataList;", -1,
                       &st, nullptr);
    std::int64_t sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        sum += sqlite3_column_int64(st, 0) + sqlite3_column_int64(st, 1);
        if (sqlite3_column_text(st, 2) != nullptr) sum += sqlite3_column_bytes(st, 2);
        sum += sqlite3_column_int(st, 3);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (sum == 42) std::fputc(' ', stderr);  // keeps the reads
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// One new row of the clip table with Content bound in place, stepped in
// autocommit: the least a capture's insert costs.
double insertRow(sqlite3* db, std::int64_t id, const char* data, std::size_t size, bool text) {
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        db, "insert into ClipsData (ID, Title, DataFormat, Size, Content) Values(?, 'x', ?, ?, ?);", -1, &st,
        nullptr);
    sqlite3_bind_int64(st, 1, id);
    sqlite3_bind_int(st, 2, text ? 1 : 2);
    sqlite3_bind_int64(st, 3, static_cast<sqlite3_int64>(size));
    if (text)
        sqlite3_bind_text64(st, 4, data, size, SQLITE_STATIC, SQLITE_UTF8);
    else
        sqlite3_bind_blob64(st, 4, data, size, SQLITE_STATIC);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        std::fprintf(stderr, "insert failed: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

sqlite3* openDb(const char* path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", path);
        std::exit(1);
    }
    return db;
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
    const bool decode = std::strcmp(mode, "decode") == 0;
    if ((decode || std::strcmp(mode, "png-to-bmp") == 0) && argc == 4) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        const QByteArray png = readFile(argv[2]);
        for (int i = 0, n = std::atoi(argv[3]); i < n; ++i) {
            QElapsedTimer timer;
            timer.start();
            const bool ok =
                decode
                    ? !QImage::fromData(png, "PNG").isNull()
                    : norvessa::pngToBmp(png.constData(), static_cast<std::size_t>(png.size())).has_value();
            const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            if (!ok) return 1;
            std::printf("%.3f\n", ms);
        }
        return 0;
    }
    if (std::strcmp(mode, "insert") == 0 && argc == 5) {
        const QByteArray text = readFile(argv[3]);
        sqlite3* db = openDb(argv[2]);
        for (int i = 0, n = std::atoi(argv[4]); i < n; ++i)
            std::printf("%.3f\n", insertRow(db, 1000000 + i, text.constData(),
                                            static_cast<std::size_t>(text.size()), true));
        sqlite3_close(db);
        return 0;
    }
    if (std::strcmp(mode, "insert-bmp") == 0 && argc == 5) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        const QImage image = QImage::fromData(readFile(argv[3]), "PNG");
        sqlite3* db = openDb(argv[2]);
        for (int i = 0, n = std::atoi(argv[4]); i < n; ++i) {
            QElapsedTimer timer;
            timer.start();
            QByteArray bmp;
            QBuffer buffer(&bmp);
            buffer.open(QIODevice::WriteOnly);
            if (!QImageWriter(&buffer, "BMP").write(image)) return 1;
            const double encodeMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            const double insertMs =
                insertRow(db, 1000000 + i, bmp.constData(), static_cast<std::size_t>(bmp.size()), false);
            std::printf("%.3f %.3f\n", encodeMs, insertMs);
        }
        sqlite3_close(db);
        return 0;
    }
    if (std::strcmp(mode, "qtread") == 0 && argc == 4) {
        QApplication app(argc, argv);
        const QString mime = QString::fromLocal8Bit(argv[2]);
        for (int i = 0, n = std::atoi(argv[3]); i < n; ++i) {
            QElapsedTimer timer;
            timer.start();
            const QMimeData* md = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
            const QByteArray data = md ? md->data(mime) : QByteArray();
            std::printf("%.3f %lld\n", static_cast<double>(timer.nsecsElapsed()) / 1e6,
                        static_cast<long long>(data.size()));
            std::fflush(stdout);
        }
        return 0;
    }
    if (std::strcmp(mode, "scan") == 0 && argc == 4) {
        for (int i = 0, n = std::atoi(argv[3]); i < n; ++i) std::printf("%.3f\n", scan(argv[2]));
        return 0;
    }
    if (std::strcmp(mode, "zlib1") == 0 && argc == 4) {
        const QByteArray bmp = readFile(argv[2]);
        const QImage image = norvessa::bmpToBitmap(bmp.constData(), static_cast<std::size_t>(bmp.size()))
                                 .convertToFormat(QImage::Format_RGB888);
        if (image.isNull()) return 1;
        const std::size_t row = static_cast<std::size_t>(image.width()) * 3;
        std::vector<unsigned char> raw((row + 1) * static_cast<std::size_t>(image.height()));
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(raw.data() + static_cast<std::size_t>(y) * (row + 1) + 1, image.constScanLine(y),
                        row);
        std::vector<unsigned char> out(compressBound(static_cast<uLong>(raw.size())));
        for (int i = 0, n = std::atoi(argv[3]); i < n; ++i) {
            QElapsedTimer timer;
            timer.start();
            uLongf size = static_cast<uLongf>(out.size());
            if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 1) != Z_OK) return 1;
            std::printf("%.3f %lu\n", static_cast<double>(timer.nsecsElapsed()) / 1e6,
                        static_cast<unsigned long>(size));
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
