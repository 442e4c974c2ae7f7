// Makes the data of the whole-program benchmarks.
//   texts DB COUNT BYTES      COUNT text clips of BYTES bytes (COUNT 0: the empty table)
//   textfile FILE BYTES       a text of BYTES bytes, as clip texts are made
//   text-clip DB FILE         a database holding the text of FILE as its one clip
//   picture PNG BMP W H       a screenshot-like picture as a PNG file and as the BMP bytes capture stores
//   bitmap-clip DB BMP        a database holding that picture as its one clip
//   mixed DB TEXTS PICTURES W H  TEXTS clips of 1 KB with PICTURES screenshots of W x H among them
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/fixture/Fixture.h"
#include "core/Bmp.h"

namespace {

std::string readAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int usage() {
    std::fprintf(
        stderr,
        "usage: norvessa-bench-fixture texts DB COUNT BYTES | textfile FILE BYTES | text-clip DB FILE |\n"
        "       picture PNG BMP W H | bitmap-clip DB BMP | mixed DB TEXTS PICTURES W H\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace norvessa::bench;
    if (argc < 2) return usage();
    const std::string mode = argv[1];
    try {
        if (mode == "texts" && argc == 5) {
            makeTextDatabase(argv[2], std::strtoull(argv[3], nullptr, 10),
                             std::strtoull(argv[4], nullptr, 10));
        } else if (mode == "mixed" && argc == 7) {
            int qargc = 1;
            qputenv("QT_QPA_PLATFORM", "offscreen");
            QGuiApplication app(qargc, argv);
            makeMixedDatabase(argv[2], std::strtoull(argv[3], nullptr, 10),
                              std::strtoull(argv[4], nullptr, 10), std::atoi(argv[5]), std::atoi(argv[6]));
        } else if (mode == "textfile" && argc == 4) {
            const std::size_t bytes = std::strtoull(argv[3], nullptr, 10);
            std::ofstream out(argv[2], std::ios::binary);
            // Large texts are many clip texts one after another, each 64 KiB.
            constexpr std::size_t kPiece = 64 * 1024;
            for (std::size_t done = 0, i = 0; done < bytes; ++i) {
                const std::size_t n = std::min(kPiece, bytes - done);
                const std::string piece = clipText(1000000 + i, n);
                out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
                done += n;
            }
        } else if (mode == "text-clip" && argc == 4) {
            makeOneTextClipDatabase(argv[2], readAll(argv[3]));
        } else if (mode == "picture" && argc == 6) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            int qargc = 1;
            QGuiApplication app(qargc, argv);
            const QImage image = screenshotLikeImage(std::atoi(argv[4]), std::atoi(argv[5]));
            if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG"))
                throw std::runtime_error("cannot write PNG");
            const QByteArray bmp = norvessa::bitmapToBmp(image);
            QFile f(QString::fromLocal8Bit(argv[3]));
            if (!f.open(QIODevice::WriteOnly) || f.write(bmp) != bmp.size())
                throw std::runtime_error("cannot write BMP");
        } else if (mode == "bitmap-clip" && argc == 4) {
            const std::string bmp = readAll(argv[3]);
            makeOneBitmapClipDatabase(argv[2], norvessa::bmpToBitmap(bmp.data(), bmp.size()));
        } else {
            return usage();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "norvessa-bench-fixture: %s\n", e.what());
        return 1;
    }
    return 0;
}
