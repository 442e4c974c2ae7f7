#include "platform/x11/ClipboardReader.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QStringList>

#include "core/ClipboardRules.h"
#include "core/Error.h"
#include "platform/ClipboardFormats.h"
#include "platform/x11/OwnerPath.h"
#include "platform/x11/SelectionProbe.h"

namespace norvessa {

namespace {

using Outcome = SelectionProbe::Outcome;
using TransferOutcome = SelectionProbe::TransferOutcome;

const QString kPasswordHint = QStringLiteral("x-kde-passwordManagerHint");

QStringList offeredTargets(const std::vector<std::string>& atoms) {
    QStringList list;
    for (const std::string& atom : atoms) list.append(QString::fromStdString(atom));
    return list;
}

// A read that ended without the content: the owner went (nothing to tell), or
// did not hand it over in time or at all.
ClipboardContent failed(ClipboardContent content, const SelectionProbe::Transfer& t, bool picture,
                        std::size_t maxBytes) {
    content.text = std::string();
    content.bmp = QByteArray();
    switch (t.outcome) {
        case TransferOutcome::NoOwner:
        case TransferOutcome::Broken:
            content.ownerLeft = true;
            break;
        case TransferOutcome::TooLarge:
            // A picture's size counts as the bitmap it becomes: what arrived is its file.
            content.error = clipTooLargeMessage(picture, picture ? 0 : t.size, maxBytes);
            content.refusedUnread = t.refusedUnread;
            break;
        default:
            content.error = kCannotOpenClipboard;
            break;
    }
    return content;
}

}  // namespace

ClipboardReader::ClipboardReader(QList<QByteArray> readableImages, Timing timing)
    : readableImages_(std::move(readableImages)), timing_(timing) {
    installXErrorRouting();
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { run(); });
}

ClipboardReader::~ClipboardReader() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
    thread_.join();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void ClipboardReader::read(const ClipboardRequest& request, std::function<void(ClipboardContent)> done) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({request, std::move(done)});
    }
    changed_.notify_all();
}

void ClipboardReader::run() {
    // The connection and everything on it belong to this thread alone. Its
    // requests are about other clients' windows, which may go at any moment.
    ignoreXErrorsOnThisThread();
    OwnerPath connection;
    SelectionProbe probe(connection);
    probe.setWakeFd(wakeFd_);
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (stop_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        ClipboardContent content = readNow(connection, probe, job.request);
        if (content.owner != 0) {
            const std::optional<unsigned long> now = probe.ownerByEvents();
            content.changedSince = now && *now != content.owner;
        }
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
        }
        job.done(std::move(content));
    }
}

ClipboardContent ClipboardReader::readNow(OwnerPath& connection, SelectionProbe& probe,
                                          const ClipboardRequest& request) {
    ClipboardContent content;
    if (connection.display() == nullptr) {
        content.error = kCannotOpenClipboard;
        return content;
    }
    // The owner is asked of the server with the request for its targets (the
    // selection events that came may lag far behind after a storm of changes,
    // and a read of an owner that is long gone would lose the change it was
    // made for). Its process is asked while the owner answers, when it is
    // surely there; the executable is looked up only once content is read.
    unsigned long owner = 0;
    long pid = 0;
    const SelectionProbe::Answer targets = probe.convertPresent("TARGETS", timing_.answerMs, owner, [&] {
        if (request.text || request.image) pid = connection.pidOfWindow(owner);
    });
    if (owner == 0) return content;  // nothing on the clipboard
    content.owner = owner;
    if (targets.outcome == Outcome::OwnerGone) {
        content.ownerLeft = true;
        return content;
    }
    // Every owner lists at least TARGETS itself (ICCCM): one that does not answer
    // or refuses the question cannot be read.
    if (targets.outcome != Outcome::Answered) {
        content.error = kCannotOpenClipboard;
        return content;
    }
    const QStringList offered = offeredTargets(targets.atoms);
    auto creator = [pid] { return executableOfPid(pid); };

    if (offered.contains(kPasswordHint)) {
        const SelectionProbe::Answer hint =
            probe.convert(kPasswordHint.toStdString(), timing_.answerMs, owner);
        if (hint.outcome == Outcome::OwnerGone) {
            content.ownerLeft = true;
            return content;
        }
        if (hint.outcome != Outcome::Answered) {
            content.error = kCannotOpenClipboard;
            return content;
        }
        if (QByteArray::fromStdString(hint.bytes).trimmed() == "secret") {
            content.secret = true;
            return content;
        }
    }

    for (const std::string& target : textTargets()) {
        if (!offered.contains(QString::fromStdString(target))) continue;
        content.hasText = true;
        if (!request.text) return content;
        content.creator = creator();
        return readText(probe, owner, offered, request, std::move(content));
    }
    const QStringList pictures = imageFormats(offered, readableImages_);
    if (pictures.isEmpty()) return content;  // neither text nor a picture
    content.hasBitmap = true;
    if (!request.image) return content;
    content.creator = creator();
    return readPicture(probe, owner, pictures, request, std::move(content));
}

ClipboardContent ClipboardReader::readText(SelectionProbe& probe, unsigned long owner,
                                           const QStringList& offered, const ClipboardRequest& request,
                                           ClipboardContent content) {
    SelectionProbe::Limits limits{timing_.answerMs, timing_.wholeMs, request.maxBytes};
    for (const std::string& target : textTargets()) {
        if (!offered.contains(QString::fromStdString(target))) continue;
        // Checked while it arrives, on the guess that UTF-8 comes; an owner that
        // answers with Latin-1 is converted instead.
        TextScan scan;
        SelectionProbe::Transfer t = probe.transfer(
            target, limits, [&scan](const std::string& received) { scan.advance(received); }, owner);
        if (t.outcome == TransferOutcome::Refused) continue;  // the next target may do
        if (t.outcome != TransferOutcome::Complete)
            return failed(std::move(content), t, false, request.maxBytes);
        if (isLatin1Type(t.type)) {
            if (const std::size_t zero = t.bytes.find('\0'); zero != std::string::npos) t.bytes.resize(zero);
            content.text = latin1ToUtf8(t.bytes);
        } else {
            scan.finish(t.bytes);
            content.text = std::move(t.bytes);
        }
        if (content.text.size() > request.maxBytes) {
            content.error = clipTooLargeMessage(false, content.text.size(), request.maxBytes);
            content.text = std::string();
        }
        return content;
    }
    // Text is listed, but no text target is handed over.
    content.error = kCannotOpenClipboard;
    return content;
}

ClipboardContent ClipboardReader::readPicture(SelectionProbe& probe, unsigned long owner,
                                              const QStringList& formats, const ClipboardRequest& request,
                                              ClipboardContent content) {
    SelectionProbe::Limits limits{timing_.answerMs, timing_.wholeMs, request.maxBytes};
    bool answered = false;
    // A picture the first format does not give (a kind of file the decoders
    // refuse) may come in the owner's next one.
    for (const QString& format : formats) {
        SelectionProbe::Transfer t = probe.transfer(format.toStdString(), limits, {}, owner);
        if (t.outcome == TransferOutcome::Refused) continue;
        if (t.outcome != TransferOutcome::Complete)
            return failed(std::move(content), t, true, request.maxBytes);
        answered = true;
        // The bytes are decoded where they arrived, without a copy.
        try {
            content.bmp = imageToBmpFile(
                QByteArray::fromRawData(t.bytes.data(), static_cast<qsizetype>(t.bytes.size())), format);
        } catch (const AppError& e) {
            // Too large for a clip: the owner's other formats are the same picture.
            content.error = e.what();
            return content;
        }
        if (content.bmp.isEmpty()) continue;
        const auto size = static_cast<std::size_t>(content.bmp.size());
        if (size > request.maxBytes) {
            content.error = clipTooLargeMessage(true, size, request.maxBytes);
            content.bmp = QByteArray();
        }
        return content;
    }
    content.error = answered ? kPictureUndecodable : kCannotOpenClipboard;
    return content;
}

}  // namespace norvessa
