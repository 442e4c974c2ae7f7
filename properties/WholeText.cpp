/*
 * Reads a clip's text on a thread of its own, with line breaks in the form a text box holds. The
 * constructor starts the read, the queued callback reports its end, and take() hands over the text
 * or rethrows the error. Joining before the results are touched is what makes a lock unnecessary.
 */
#include "properties/WholeText.h"

#include <QMetaObject>

#include <utility>

#include "store/Statements.h"

namespace norvessa {

QString boxText(std::string_view utf8) {
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    // CR LF must go first: the lone CR step would otherwise turn each pair into two breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

WholeTextRead::WholeTextRead(std::string path, std::int64_t id, QObject* receiver,
                             std::function<void()> done) {
    thread_ = std::thread([this, path = std::move(path), id, receiver, done = std::move(done)]() mutable {
        try {
            std::optional<QByteArray> bytes = readClipText(path, id);
            if (bytes) {
                const QByteArray utf8 = std::exchange(*bytes, QByteArray());
                text_ = boxText(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
            }
        } catch (...) {
            error_ = std::current_exception();
        }
        // Queued: the receiver's thread runs it, and drops it when the receiver goes
        // (which waits for this thread first).
        QMetaObject::invokeMethod(receiver, std::move(done), Qt::QueuedConnection);
    });
}

WholeTextRead::~WholeTextRead() {
    if (thread_.joinable()) thread_.join();
}

std::optional<QString> WholeTextRead::take() {
    if (thread_.joinable()) thread_.join();
    // Error and text are handed over once; a further call returns nullopt.
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    return std::exchange(text_, std::nullopt);
}

}  // namespace norvessa
