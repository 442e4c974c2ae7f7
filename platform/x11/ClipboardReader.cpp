#include "platform/x11/ClipboardReader.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/ClipboardRead.h"
#include "platform/x11/OwnerPath.h"
#include "platform/x11/SelectionProbe.h"

namespace norvessa {

namespace {

using Outcome = SelectionProbe::Outcome;
using TransferOutcome = SelectionProbe::TransferOutcome;
using Bytes = ClipboardOffer::Bytes;

// What became of a transfer, as the offer's reader counts it.
Bytes::Outcome outcomeOf(TransferOutcome transfer) {
    switch (transfer) {
        case TransferOutcome::Complete:
            return Bytes::Outcome::Complete;
        case TransferOutcome::Refused:
            return Bytes::Outcome::Refused;
        case TransferOutcome::NoOwner:
        case TransferOutcome::Broken:
            return Bytes::Outcome::SourceLeft;
        case TransferOutcome::TooLarge:
            return Bytes::Outcome::TooLarge;
        case TransferOutcome::NoAnswer:
        case TransferOutcome::TimedOut:
            break;
    }
    return Bytes::Outcome::Failed;
}

// The owner window's offer, read on the reader's connection. Every wait gives
// the owner answerMs for each answer and each part, wholeMs for a whole
// transfer, and ends at once when the owner goes.
class OwnerOffer final : public ClipboardOffer {
  public:
    OwnerOffer(SelectionProbe& probe, unsigned long owner, long pid, const ClipboardReader::Timing& timing)
        : probe_(probe), owner_(owner), pid_(pid), timing_(timing) {}

    Bytes fetch(const std::string& format, std::size_t maxBytes,
                const std::function<void(const std::string&)>& onPart) override {
        Bytes out;
        if (format == kSecretHintFormat) {
            // A hint is one small answer, never a transfer in parts.
            const SelectionProbe::Answer hint = probe_.convert(format, timing_.answerMs, owner_);
            out.outcome = hint.outcome == Outcome::Answered    ? Bytes::Outcome::Complete
                          : hint.outcome == Outcome::OwnerGone ? Bytes::Outcome::SourceLeft
                                                               : Bytes::Outcome::Failed;
            out.bytes = hint.bytes;
            out.type = hint.type;
            return out;
        }
        SelectionProbe::Limits limits{timing_.answerMs, timing_.wholeMs, maxBytes};
        SelectionProbe::Transfer t = probe_.transfer(format, limits, onPart, owner_);
        out.outcome = outcomeOf(t.outcome);
        out.bytes = std::move(t.bytes);
        out.type = std::move(t.type);
        out.size = t.size;
        out.refusedUnread = t.refusedUnread;
        return out;
    }

    std::string creator() override { return executableOfPid(pid_); }

  private:
    SelectionProbe& probe_;
    unsigned long owner_;
    long pid_;
    const ClipboardReader::Timing& timing_;
};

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
        if (content.source != 0) {
            const std::optional<unsigned long> now = probe.ownerByEvents();
            content.changedSince = now && *now != content.source;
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
    content.source = owner;
    if (targets.outcome == Outcome::OwnerGone) {
        content.sourceLeft = true;
        return content;
    }
    // Every owner lists at least TARGETS itself (ICCCM): one that does not answer
    // or refuses the question cannot be read.
    if (targets.outcome != Outcome::Answered) {
        content.error = kCannotOpenClipboard;
        return content;
    }
    content.formats = targets.atoms;
    OwnerOffer offer(probe, owner, pid, timing_);
    return readOffer(offer, std::move(content), request, readableImages_);
}

}  // namespace norvessa
