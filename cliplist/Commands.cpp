#include "cliplist/Commands.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <algorithm>
#include <future>
#include <memory>

#include "cliplist/ClipList.h"
#include "core/Bmp.h"
#include "core/Error.h"
#include "platform/Clipboard.h"
#include "platform/System.h"
#include "settings/Settings.h"
#include "store/ClipDatabase.h"
#include "store/DateTimeText.h"
#include "store/Statements.h"

namespace norvessa {

namespace {

QString qs(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

void retrieveClip(ClipDatabase& db, Clipboard& clipboard, const ClipListEntry& entry,
                  const OwnWrite& writeOwn) {
    if (entry.kind == ClipKind::Text) {
        const std::string text = selectClipContentText(db, entry.id);
        writeOwn([&] { clipboard.setText(text); });
    } else if (entry.kind == ClipKind::Bitmap) {
        // A screenshot is tens of megabytes: the click reads only the head of the
        // stored file, enough to tell whether it would load, and takes the
        // clipboard at once. The file itself is read on a thread of its own from
        // a connection of its own (the click's connection may be replaced by a
        // restore meanwhile), and turned into a format when a program asks.
        if (const std::optional<ContentHead> head = selectClipContentHead(db, entry.id, kBmpHeadBytes)) {
            const auto fileSize = static_cast<std::size_t>(std::max<std::int64_t>(head->size, 0));
            if (!bmpHeadComplete(head->head.constData(), static_cast<std::size_t>(head->head.size()),
                                 fileSize))
                bmpToBitmap(head->head.constData(),
                            static_cast<std::size_t>(head->head.size()));  // raises its error
            auto file = std::make_shared<std::shared_future<QByteArray>>(
                std::async(std::launch::async, [path = db.fileName(), id = entry.id] {
                    return readClipFile(path, id);
                }).share());
            writeOwn([&] { clipboard.setBitmapFile([file] { return file->get(); }); });
            return;
        }
        const QByteArray bmp = selectClipContentBlob(db, entry.id);
        // Decoded first: a picture that does not load leaves the clipboard as it was.
        const QImage image = bmpToBitmap(bmp.constData(), static_cast<std::size_t>(bmp.size()));
        writeOwn([&] { clipboard.setBitmap(image); });
    }
}

void retrieveText(ClipDatabase& db, Clipboard& clipboard, std::int64_t id, const OwnWrite& writeOwn) {
    const std::string text = selectClipContentText(db, id);
    writeOwn([&] { clipboard.setText(text); });
}

std::string crlfText(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (ch == '\n') {
            out += "\r\n";
        } else {
            out += ch;
        }
    }
    return out;
}

void saveTextFile(const std::string& path, const std::string& text) {
    const std::string bytes = crlfText(text);
    QSaveFile file(qs(path));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
        !file.commit()) {
        throw AppError("Cannot create file \"" + path + "\". " + file.errorString().toStdString());
    }
}

void saveTextClip(ClipDatabase& db, std::int64_t id, const std::string& path) {
    saveTextFile(path, selectClipContentText(db, id));
}

void saveBitmapClip(ClipDatabase& db, std::int64_t id, const std::string& path) {
    const QByteArray stored = selectClipContentBlob(db, id);
    const QImage image = bmpToBitmap(stored.constData(), static_cast<std::size_t>(stored.size()));
    const QByteArray bmp = bitmapToBmp(image);
    QSaveFile file(qs(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(bmp) != bmp.size() || !file.commit())
        throw AppError("Cannot create file \"" + path + "\". " + file.errorString().toStdString());
}

}  // namespace norvessa
