#include "remote/Server.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <optional>

namespace norvessa::remote {

namespace {

// A connection that sends nothing for this long is dropped: a command line
// writes its request at once, and one that connected and went quiet (stuck,
// stopped, killed with the socket still held open) must not hold up the next.
// Only silence counts: a long add that keeps coming is read to its end.
constexpr int kIdleTimeoutMs = 2000;
// Connections read at the same time. More wait in the socket's queue of
// connections, in the order they came, until one of these is done.
constexpr std::size_t kMaxConnections = 16;

bool samePeer(int fd) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == ::geteuid();
}

// Writes all of `bytes` to a non-blocking socket, waiting a little when it is full.
void writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            struct pollfd p {
                fd, POLLOUT, 0
            };
            if (::poll(&p, 1, 1000) <= 0) return;
        } else {
            return;
        }
    }
}

}  // namespace

struct Server::Connection {
    // Tells this connection from a later one that got the same descriptor while
    // its handler ran the event loop (an error box).
    std::uint64_t serial = 0;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> timeout;
    std::string received;
    // Room for the whole request was made once its header was in.
    bool sized = false;
};

Server::Server(Handler handler, QObject* parent) : QObject(parent), handler_(std::move(handler)) {}

Server::~Server() {
    close();
}

bool Server::listen(const std::string& path) {
    close();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    // Only a socket of ours is taken away; anything else there is left alone.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) return false;
        ::unlink(path.c_str());
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // The folder is private already; the socket itself is made for its owner only.
    const mode_t mask = ::umask(0177);
    const int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::umask(mask);
    if (bound != 0 || ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        return false;
    }
    listenFd_ = fd;
    path_ = path;
    if (QCoreApplication::instance() != nullptr) serve();
    return true;
}

void Server::serve() {
    if (listenFd_ < 0 || listenNotifier_) return;
    listenNotifier_ = std::make_unique<QSocketNotifier>(listenFd_, QSocketNotifier::Read);
    connect(listenNotifier_.get(), &QSocketNotifier::activated, this, [this] { accept(); });
    // Whatever queued up before is there to read now.
    QTimer::singleShot(0, this, [this] { accept(); });
}

void Server::close() {
    while (!connections_.empty()) drop(connections_.begin()->first);
    listenNotifier_.reset();
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        // Only the socket this copy made goes; a later copy may have its own there.
        struct stat st {};
        if (::lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path_.c_str());
    }
    path_.clear();
}

void Server::accept() {
    if (listenFd_ < 0) return;
    for (;;) {
        // At the bound the rest wait where they are, in the socket's queue; the
        // listener is looked at again when a connection is done.
        if (connections_.size() >= kMaxConnections) {
            if (listenNotifier_) listenNotifier_->setEnabled(false);
            return;
        }
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        if (!samePeer(fd)) {
            ::close(fd);
            continue;
        }
        auto c = std::make_unique<Connection>();
        c->serial = ++serials_;
        c->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(c->notifier.get(), &QSocketNotifier::activated, this, [this, fd] { read(fd); });
        c->timeout = std::make_unique<QTimer>();
        c->timeout->setSingleShot(true);
        connect(c->timeout.get(), &QTimer::timeout, this, [this, fd] { drop(fd); });
        c->timeout->start(kIdleTimeoutMs);
        connections_[fd] = std::move(c);
    }
}

void Server::read(int fd) {
    auto it = connections_.find(fd);
    if (it == connections_.end()) return;
    Connection& c = *it->second;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            c.received.append(buffer, static_cast<std::size_t>(n));
            c.timeout->start(kIdleTimeoutMs);
            if (!c.sized) {
                // One buffer for an add's payload, not one regrown as it comes.
                if (const std::optional<std::size_t> size = requestSize(c.received)) {
                    c.received.reserve(*size);
                    c.sized = true;
                }
            }
            if (c.received.size() > kMaxPayload + kMaxHeader) break;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            Request request;
            if (parseRequest(c.received, request) == Parse::NeedMore) return;
            break;
        }
        break;  // closed, or an error: what came is all there is
    }
    Request request;
    const Parse state = takeRequest(c.received, request);
    c.notifier->setEnabled(false);
    // Whatever the handler takes (an error box waits for the user) is not the
    // client's silence.
    c.timeout->stop();
    if (state == Parse::Complete) {
        const std::uint64_t serial = c.serial;
        Reply reply;
        try {
            reply = handler_(request);
        } catch (const std::exception& e) {
            reply = Reply{false, e.what()};
        }
        // The handler may have closed the server (and this connection with it).
        const auto still = connections_.find(fd);
        if (still == connections_.end() || still->second->serial != serial) return;
        writeAll(fd, encodeReply(reply));
    } else if (state == Parse::Bad) {
        writeAll(fd, encodeReply(Reply{false, "bad request"}));
    }
    drop(fd);
}

void Server::drop(int fd) {
    auto it = connections_.find(fd);
    if (it == connections_.end()) return;
    // The notifier goes before the descriptor it watches.
    std::unique_ptr<Connection> c = std::move(it->second);
    connections_.erase(it);
    c->notifier.reset();
    ::close(fd);
    // Room for a connection that waits in the queue.
    if (listenNotifier_ && connections_.size() < kMaxConnections) listenNotifier_->setEnabled(true);
}

}  // namespace norvessa::remote
