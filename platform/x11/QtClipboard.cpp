#include "platform/x11/QtClipboard.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

#include <QBuffer>
#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QObject>
#include <QStringList>

#include "core/Bmp.h"
#include "core/Error.h"
#include "core/PngToBmp.h"
#include "platform/ClipboardFormats.h"
#include "platform/x11/ClipboardManager.h"
#include "platform/x11/ClipboardReader.h"
#include "platform/x11/OwnerPath.h"

#include <xcb/xcb.h>

namespace norvessa {

namespace {

constexpr const char* kCannotOpen = "Cannot open clipboard";

const QString kPlain = QStringLiteral("text/plain");
const QString kPlainUtf8 = QStringLiteral("text/plain;charset=utf-8");
const QString kQtImage = QStringLiteral("application/x-qt-image");
const QString kPng = QStringLiteral("image/png");
const QString kBmp = QStringLiteral("image/bmp");

QClipboard* clipboard() {
    QClipboard* cb = QGuiApplication::clipboard();
    if (cb == nullptr) throw AppError(kCannotOpen);
    return cb;
}

// A stored picture on the clipboard: the toolkit lists the picture's formats as
// for any image (the image itself stands for all of them), and asks for the
// data only when a program requests one. BMP is the stored file as it is; PNG,
// what most programs ask for, is written from the stored rows at the fastest
// deflate level; every
// other format comes from the decoded picture through the toolkit's writers.
class StoredPicture : public QMimeData {
  public:
    explicit StoredPicture(std::function<QByteArray()> read) : read_(std::move(read)) {}

    QStringList formats() const override { return {kQtImage}; }
    bool hasFormat(const QString& mimeType) const override { return mimeType == kQtImage; }

  protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
        if (mimeType == kBmp) return file();
        if (mimeType == kPng) {
            if (!png_) {
                // From the stored rows as they are; a picture already decoded for
                // another format is not decoded again.
                const QByteArray& bytes = file();
                png_ = image_ ? fastPng(*image_)
                              : fastPngOfBmp(bytes.constData(), static_cast<std::size_t>(bytes.size()));
            }
            return *png_;
        }
        if (mimeType == kQtImage && type.id() == QMetaType::QImage) return image();
        return QVariant();
    }

  private:
    const QByteArray& file() const {
        if (!file_) {
            try {
                file_ = read_();
            } catch (const std::exception&) {
                file_ = QByteArray();  // the clip is gone or unreadable: nothing to hand over
            }
        }
        return *file_;
    }
    const QImage& image() const {
        if (!image_) {
            try {
                const QByteArray& bytes = file();
                image_ = bmpToBitmap(bytes.constData(), static_cast<std::size_t>(bytes.size()));
            } catch (const AppError&) {
                image_ = QImage();
            }
        }
        return *image_;
    }

    std::function<QByteArray()> read_;
    mutable std::optional<QByteArray> file_;
    mutable std::optional<QImage> image_;
    mutable std::optional<QByteArray> png_;
};

}  // namespace

QtClipboard::QtClipboard(OwnerPath* ownerPath, ClipboardManager* manager)
    : ownerPath_(ownerPath), manager_(manager), context_(std::make_unique<QObject>()) {
    allowLargePictures();
    // Where Qt is on X, the IDs of its own windows tell our content apart.
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 != nullptr && x11->connection() != nullptr) {
        const xcb_setup_t* setup = xcb_get_setup(x11->connection());
        toolkitIdBase_ = setup->resource_id_base;
        toolkitIdMask_ = setup->resource_id_mask;
    }
    if (ownerPath_ != nullptr)
        reader_ =
            std::make_unique<ClipboardReader>(QImageReader::supportedMimeTypes(), ClipboardReader::Timing{});
    QObject::connect(clipboard(), &QClipboard::changed, context_.get(), [this](QClipboard::Mode mode) {
        if (mode != QClipboard::Clipboard) return;
        // The owner is asked for once the capture's read is on its way (which
        // that question would only hold up), unless the handler wants it first.
        ownerAtChange_.reset();
        // A put-back is no change: the clipboard holds what was captured last.
        if (quiet_ ||
            (manager_ != nullptr && manager_->holdsClipboard() && ownerAtChange() == manager_->window()))
            return;
        if (handler_) handler_();
        ownerAtChange();
    });
}

QtClipboard::~QtClipboard() {
    // The reader's thread may still be posting a result to context_.
    reader_.reset();
}

// A read's result: handed over by the reader's thread, delivered once on ours.
struct QtClipboard::PendingRead {
    std::mutex mutex;
    std::condition_variable arrived;
    bool hasContent = false;
    ClipboardContent content;
    bool delivered = false;  // user-interface thread only
    std::function<void(ClipboardContent)> done;

    void deliver() {
        if (delivered) return;
        ClipboardContent result;
        {
            std::lock_guard lock(mutex);
            if (!hasContent) return;
            result = std::move(content);
        }
        delivered = true;
        auto call = std::move(done);
        call(std::move(result));
    }
};

void QtClipboard::read(const ClipboardRequest& request, std::function<void(ClipboardContent)> done) {
    if (heldByManager()) {
        // Served on this thread: asked for through Qt (or the reader, waited
        // for), it could never answer.
        ClipboardContent content;
        content.own = true;
        content.source = ownerAtChange();
        content.creator = ownExecutable();
        if (std::optional<QByteArray> text = manager_->heldData("UTF8_STRING")) {
            content.formats = {"UTF8_STRING", kPlainUtf8.toStdString()};
            content.hasText = true;
            if (request.text) content.text = text->toStdString();
        } else if (std::optional<QByteArray> bmp = manager_->heldData("image/bmp")) {
            content.formats = {kBmp.toStdString()};
            content.hasBitmap = true;
            if (request.image) content.bmp = std::move(*bmp);
        }
        done(std::move(content));
        return;
    }
    if (!reader_ || ownsClipboard()) {
        done(readOwn(request));
        return;
    }
    auto pending = std::make_shared<PendingRead>();
    pending->done = std::move(done);
    pending_ = pending;
    // A write of our own (a click on a row) can take the clipboard between the
    // change this read is for and the reader's question for the source; the
    // reader then reads our own content, which is no copy of another program's.
    const auto ours = [base = toolkitIdBase_, mask = toolkitIdMask_,
                       managerWindow = manager_ != nullptr ? manager_->window() : 0UL](std::uint64_t source) {
        return source != 0 &&
               ((mask != 0 && (source & ~std::uint64_t{mask}) == base) || source == managerWindow);
    };
    reader_->read(request, [pending, ours, context = context_.get()](ClipboardContent content) {
        if (ours(content.source)) {
            content = ClipboardContent{};
            content.sourceLeft = true;  // nothing to capture, nothing to report
        }
        {
            std::lock_guard lock(pending->mutex);
            pending->content = std::move(content);
            pending->hasContent = true;
        }
        pending->arrived.notify_all();
        QMetaObject::invokeMethod(
            context, [pending] { pending->deliver(); }, Qt::QueuedConnection);
    });
}

void QtClipboard::finishRead(int timeoutMs) {
    const std::shared_ptr<PendingRead> pending = pending_;
    if (!pending || pending->delivered) return;
    {
        std::unique_lock lock(pending->mutex);
        if (!pending->arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                       [&] { return pending->hasContent; }))
            return;
    }
    pending->deliver();
}

void QtClipboard::setChangeHandler(std::function<void()> handler) {
    handler_ = std::move(handler);
}

std::uint64_t QtClipboard::vanishedSource() {
    if (manager_ == nullptr) return 0;
    // The toolkit's notification came on its own connection; ours has the same
    // change among the events the server has sent so far.
    manager_->sync();
    return manager_->vanishedOwner();
}

void QtClipboard::setHandoverHandler(std::function<bool(std::uint64_t source)> handler) {
    if (manager_ == nullptr) return;
    if (!handler) return manager_->setHandoverHandler({});
    manager_->setHandoverHandler(
        [handler = std::move(handler)](unsigned long owner) { return handler(owner); });
}

unsigned long QtClipboard::ownerAtChange() {
    // One request on our own connection, answered by the X server alone.
    if (!ownerAtChange_) ownerAtChange_ = ownerPath_ != nullptr ? ownerPath_->ownerWindow() : 0;
    return *ownerAtChange_;
}

bool QtClipboard::changePending() {
    return ownerPath_ != nullptr && ownerPath_->ownerWindow() != ownerAtChange();
}

bool QtClipboard::ownsClipboard() {
    if (!clipboard()->ownsClipboard()) return false;
    // Qt counts itself the owner from its write on, also when the X server
    // ignored that write: the write carries the time of the last event Qt
    // handled, and a copy another program made after it (but before Qt heard of
    // it) is newer and stays. Nothing ever tells Qt otherwise then, so the
    // server is asked whether a window of Qt's connection owns the clipboard.
    if (ownerPath_ == nullptr || toolkitIdMask_ == 0) return true;
    return (ownerPath_->ownerWindow() & ~toolkitIdMask_) == toolkitIdBase_;
}

bool QtClipboard::heldByManager() {
    if (manager_ == nullptr || !manager_->holdsClipboard()) return false;
    manager_->sync();
    return manager_->holdsClipboard();
}

bool QtClipboard::putBack(const std::function<bool()>& byManager, const std::function<void()>& byToolkit) {
    if (manager_ != nullptr) {
        if (!byManager()) return false;
        // Qt's notification of it, if any, finds this owner and stays quiet.
        ownerAtChange_ = manager_->window();
        return true;
    }
    // Away from X, no other program can come in between.
    quiet_ = true;
    try {
        byToolkit();
    } catch (...) {
        quiet_ = false;
        throw;
    }
    quiet_ = false;
    return true;
}

bool QtClipboard::putBackText(const std::string& utf8) {
    const QByteArray bytes(utf8.data(), static_cast<qsizetype>(utf8.size()));
    return putBack(
        [&] {
            // The targets Qt offers for a text, with the same bytes.
            const auto same = [bytes] { return bytes; };
            return manager_->putBack(
                {{"UTF8_STRING", "UTF8_STRING", same},
                 {"text/plain;charset=utf-8", "text/plain;charset=utf-8", same},
                 {"STRING", "STRING", [bytes] { return QString::fromUtf8(bytes).toLatin1(); }},
                 {"TEXT", "UTF8_STRING", same},
                 {"text/plain", "text/plain", same}});
        },
        [&] { setText(utf8); });
}

bool QtClipboard::putBackBitmapFile(QByteArray bmp) {
    return putBack(
        [&] {
            // The picture formats Qt offers for a stored picture, made as its
            // retrieval makes them: BMP as stored, PNG (also as Qt's own image
            // target) from the stored rows, the rest through the toolkit's
            // writers. (Not offered: the picture as an X pixmap.)
            const auto png = [bmp] {
                return fastPngOfBmp(bmp.constData(), static_cast<std::size_t>(bmp.size()));
            };
            std::vector<ClipboardManager::Format> formats{
                {kQtImage.toStdString(), kQtImage.toStdString(), png}};
            for (const QByteArray& name : QImageWriter::supportedImageFormats()) {
                const std::string target = "image/" + name.toLower().toStdString();
                std::function<QByteArray()> make;
                if (target == kBmp.toStdString()) {
                    make = [bmp] { return bmp; };
                } else if (target == kPng.toStdString()) {
                    make = png;
                } else {
                    make = [bmp, name] {
                        QByteArray out;
                        try {
                            QBuffer buffer(&out);
                            buffer.open(QIODevice::WriteOnly);
                            QImageWriter(&buffer, name)
                                .write(bmpToBitmap(bmp.constData(), static_cast<std::size_t>(bmp.size())));
                        } catch (const AppError&) {
                            out.clear();  // a stored picture that does not load gives nothing
                        }
                        return out;
                    };
                }
                formats.push_back({target, target, std::move(make)});
            }
            return manager_->putBack(std::move(formats));
        },
        [&] { setBitmapFile([bmp] { return bmp; }); });
}

void QtClipboard::publish(QMimeData* data) {
    // A write the X server ignored (see ownsClipboard()) leaves a newer copy on
    // the clipboard, which is captured as one made right after ours would be:
    // the copy made last wins, and neither is a failure of the write.
    clipboard()->setMimeData(data, QClipboard::Clipboard);
}

void QtClipboard::setText(const std::string& utf8) {
    const QByteArray bytes(utf8.data(), static_cast<qsizetype>(utf8.size()));
    setFormats({{kPlain.toStdString(), bytes}, {kPlainUtf8.toStdString(), bytes}});
}

void QtClipboard::setFormats(std::vector<ClipboardFormat> formats) {
    auto* md = new QMimeData;
    for (ClipboardFormat& format : formats)
        md->setData(QString::fromStdString(format.mime), std::move(format.data));
    publish(md);
}

void QtClipboard::setBitmap(const QImage& image) {
    auto* md = new QMimeData;
    md->setImageData(image);
    publish(md);
}

void QtClipboard::setBitmapFile(std::function<QByteArray()> read) {
    publish(new StoredPicture(std::move(read)));
}

bool QtClipboard::holdsOwnContent() {
    return ownsClipboard() || heldByManager();
}

std::string QtClipboard::ownExecutable() {
    return ownerPath_ != nullptr ? ownerPath_->path() : std::string();
}

// Qt's content is the program's own, written by setText, setFormats, setBitmap
// or setBitmapFile: a stored clip, no larger than a clip can be, and in the
// formats those writes give it.
ClipboardContent QtClipboard::readOwn(const ClipboardRequest& request) {
    ClipboardContent content;
    content.own = true;
    content.source = ownerAtChange();
    const QMimeData* md = clipboard()->mimeData(QClipboard::Clipboard);
    if (md == nullptr) return content;
    for (const QString& format : md->formats()) content.formats.push_back(format.toStdString());
    content.creator = ownExecutable();
    if (md->hasFormat(kPlainUtf8) || md->hasFormat(kPlain)) {
        content.hasText = true;
        if (request.text)
            content.text = md->data(md->hasFormat(kPlainUtf8) ? kPlainUtf8 : kPlain).toStdString();
    } else if (md->hasFormat(kQtImage)) {
        content.hasBitmap = true;
        if (!request.image) return content;
        // A stored picture hands over its file as it is.
        content.bmp = md->data(kBmp);
        if (content.bmp.isEmpty()) {
            const QImage image = qvariant_cast<QImage>(md->imageData());
            if (!image.isNull()) content.bmp = bitmapToBmp(image);
        }
        if (content.bmp.isEmpty()) content.error = kPictureUndecodable;
    }
    return content;
}

}  // namespace norvessa
