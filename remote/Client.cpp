/*
 * Carries one request to a running copy over a Unix stream socket and brings back its one-line
 * reply, all in one blocking call. The path and the file at it are checked before connecting, the
 * peer's credentials after, and only then does the request go out. NotRunning is kept apart from
 * Failed because copy and add do the work themselves only when nothing listens.
 */
#include "remote/Client.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string_view>

namespace norvessa::remote {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as waiting forever; past the deadline it
// gets 0 and only looks.
int msLeft(Clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

Outcome failed(std::string error) {
    Outcome o;
    o.status = Outcome::Status::Failed;
    o.error = std::move(error);
    return o;
}

struct Socket {
    int fd = -1;
    ~Socket() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

Outcome send(const std::string& socketPath, const Request& request, int timeoutMs) {
    Outcome notRunning;
    notRunning.status = Outcome::Status::NotRunning;
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for its closing zero byte, which the memcpy includes: in Linux's
    // 108-byte sun_path, 107 bytes fit and 108 do not.
    if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path) return notRunning;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    struct stat st {};
    // lstat does not follow a symbolic link, so a link here fails the socket test below even when
    // it leads to a socket.
    if (::lstat(socketPath.c_str(), &st) != 0) return notRunning;
    if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid())
        return failed(socketPath + " is not this user's socket");

    Socket s;
    s.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s.fd < 0) return failed(std::strerror(errno));
    if (::connect(s.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // A socket file that nobody listens on any more refuses the connection, and one removed
        // since the lstat gives ENOENT.
        if (errno == ECONNREFUSED || errno == ENOENT) return notRunning;
        return failed(std::strerror(errno));
    }
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(s.fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::geteuid())
        return failed("the program at " + socketPath + " is not this user's");

    // The payload goes from where it is, not from a copy behind the header.
    const std::string header = encodeRequestHeader(request);
    for (const std::string_view bytes : {std::string_view(header), std::string_view(request.payload)}) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            struct pollfd p {
                s.fd, POLLOUT, 0
            };
            if (::poll(&p, 1, msLeft(until)) <= 0) return failed("the running copy did not answer in time");
            // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that
            // would end the program.
            const ssize_t n = ::send(s.fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return failed("the running copy closed the connection");
            sent += static_cast<std::size_t>(n);
        }
    }

    std::string received;
    for (;;) {
        Outcome o;
        // Nothing received yet parses as NeedMore, so the first round goes on to poll.
        const Parse state = parseReply(received, o.reply);
        if (state == Parse::Complete) {
            o.status = Outcome::Status::Replied;
            return o;
        }
        if (state == Parse::Bad) return failed("the running copy sent an answer that cannot be read");
        struct pollfd p {
            s.fd, POLLIN, 0
        };
        const int ready = ::poll(&p, 1, msLeft(until));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return failed("the running copy did not answer in time");
        char buffer[4096];
        const ssize_t n = ::recv(s.fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return failed("the running copy closed the connection without an answer");
        received.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace norvessa::remote
