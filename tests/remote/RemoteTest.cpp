// The local socket between a command line and the running copy: real sockets in
// a private temporary folder, the server on this thread's event loop, the client
// on a thread of its own (it blocks, as the command line does).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <future>
#include <latch>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "remote/Client.h"
#include "remote/Protocol.h"
#include "remote/Server.h"

namespace norvessa::remote {

namespace {

// Runs the event loop until the client's exchange is over.
Outcome exchange(const std::string& path, const Request& request, int timeoutMs = 10000) {
    // The client blocks on a worker thread while this thread lets the server accept, read and
    // reply. The references in the lambda stay valid because result.get() comes before the return.
    auto result = std::async(std::launch::async, [&] { return send(path, request, timeoutMs); });
    while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return result.get();
}

// Runs the event loop until `done` is ready.
template <typename T>
T await(std::future<T>& done) {
    while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done.get();
}

// A client socket connected to `path` (blocking, as the command line's is); -1 when it cannot be.
int connectTo(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    ::close(fd);
    return -1;
}

// What arrives on `fd` until the other end closes it.
std::string readToEnd(int fd) {
    std::string got;
    char buffer[256];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) got.append(buffer, static_cast<std::size_t>(n));
    return got;
}

// Each test has its own temporary folder, so a socket or file left by one test cannot meet
// another.
class RemoteTest : public ::testing::Test {
  protected:
    std::string path() const { return socketPathIn(dir_.path().toStdString()); }
    QTemporaryDir dir_;
};

}  // namespace

TEST(Protocol, RequestsSurviveTheirOwnSeparatorsAndComeOnlyWhole) {
    // The length 15 is given because the payload contains a zero byte, at which a plain C string
    // would end. It also holds the newline and tab that separate the header's fields.
    const Request sent{"add", "", std::string("line\n\ttab\0zero\xff", 15)};
    const std::string bytes = encodeRequest(sent);
    Request got;
    // Cuts the message at each length from 0 to one byte short. A parser that took a cut-off
    // payload for a whole one would answer Complete here.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut)
        ASSERT_EQ(parseRequest(std::string_view(bytes).substr(0, cut), got), Parse::NeedMore) << cut;
    ASSERT_EQ(parseRequest(bytes, got), Parse::Complete);
    EXPECT_EQ(got.command, "add");
    EXPECT_EQ(got.payload, sent.payload);

    // In turn: a negative length, a length that is no number, a header without its tabs, three
    // payload bytes where two were announced, 300 bytes without a line end, and a length one above
    // kMaxPayload. The last is refused on its header alone, before any payload arrives.
    for (const std::string& bad : {std::string("add\t\t-1\n"), std::string("add\t\tx\n"),
                                   std::string("show\n"), std::string("add\t\t2\nabc"), std::string(300, 'a'),
                                   "add\t\t" + std::to_string(kMaxPayload + 1) + "\n"}) {
        SCOPED_TRACE(bad.substr(0, 40));
        EXPECT_EQ(parseRequest(bad, got), Parse::Bad);
    }
    Reply reply;
    // A reply is a single line, so the newline in the message is turned into a space instead of
    // ending the reply early.
    ASSERT_EQ(parseReply(encodeReply(Reply{false, "no clip\nhas it"}), reply), Parse::Complete);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.message, "no clip has it");
}

TEST_F(RemoteTest, EachRequestReachesTheHandlerAndItsReplyComesBack) {
    std::vector<Request> seen;
    Server server([&](const Request& r) {
        seen.push_back(r);
        if (r.command == "copy") return Reply{false, "no clip has the ID " + r.argument};
        // An exception from the handler must reach the client as a reply with its text, and must
        // not break out of the event loop.
        if (r.command == "toggle") throw std::runtime_error("the window cannot be shown");
        return Reply{};
    });
    ASSERT_TRUE(server.listen(path()));
    struct stat st {};
    ASSERT_EQ(::stat(path().c_str(), &st), 0);
    // The mask 0077 picks the rights of group and others; none of them may be set.
    EXPECT_EQ(st.st_mode & 0077, 0u) << "the socket is the user's alone";

    // 3 MiB arrive in many pieces, which the server has to join before it calls the handler once.
    const std::string big(3 << 20, 'x');  // more than one socket buffer
    Outcome o = exchange(path(), Request{"add", "", big});
    ASSERT_EQ(o.status, Outcome::Status::Replied) << o.error;
    EXPECT_TRUE(o.reply.ok);
    o = exchange(path(), Request{"copy", "42", ""});
    ASSERT_EQ(o.status, Outcome::Status::Replied);
    EXPECT_FALSE(o.reply.ok);
    EXPECT_EQ(o.reply.message, "no clip has the ID 42");
    o = exchange(path(), Request{"toggle", "", ""});
    ASSERT_EQ(o.status, Outcome::Status::Replied);
    EXPECT_EQ(o.reply.message, "the window cannot be shown");

    // The request is recorded before the handler refuses or throws, so all three exchanges are
    // counted.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].payload.size(), big.size());
    EXPECT_EQ(seen[0].payload, big);
    EXPECT_EQ(seen[1].argument, "42");

    server.close();
    EXPECT_NE(::access(path().c_str(), F_OK), 0) << "the socket goes with the server";
}

TEST_F(RemoteTest, WithoutAListeningCopyNothingIsRunning) {
    EXPECT_EQ(exchange(path(), Request{"show", "", ""}).status, Outcome::Status::NotRunning);

    // A copy that was killed leaves its socket file behind: still nobody there,
    // and the next copy listens in its place.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path().c_str());
    // bind() creates the socket file and close() does not remove it, which is the state a killed
    // process leaves. Connecting to it is refused, and that must read as NotRunning just like a
    // missing file.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    EXPECT_EQ(exchange(path(), Request{"show", "", ""}).status, Outcome::Status::NotRunning);

    Server server([](const Request&) { return Reply{}; });
    ASSERT_TRUE(server.listen(path()));
    EXPECT_EQ(exchange(path(), Request{"show", "", ""}).status, Outcome::Status::Replied);
}

// Unlike a leftover socket, a plain file at the path makes listen() return false, and the client
// reports Failed, not NotRunning. The content is read back to show that neither side wrote to it.
TEST_F(RemoteTest, AFileThatIsNoSocketIsNeitherReplacedNorTalkedTo) {
    std::ofstream(path()) << "precious";
    Server server([](const Request&) { return Reply{}; });
    EXPECT_FALSE(server.listen(path()));
    const Outcome o = exchange(path(), Request{"show", "", ""});
    EXPECT_EQ(o.status, Outcome::Status::Failed);
    std::ifstream in(path());
    std::string content;
    in >> content;
    EXPECT_EQ(content, "precious");
}

TEST_F(RemoteTest, ARequestThatCannotBeReadIsRefusedAndAHalfOneTimesOutWithoutHarm) {
    int handled = 0;
    Server server([&](const Request&) {
        ++handled;
        return Reply{};
    });
    ASSERT_TRUE(server.listen(path()));
    // Sends bytes exactly as given, without the client's encoding, and returns all that comes back
    // until the server closes. The inner lambda copies bytes and closeAfter because it runs on
    // after raw() has returned. A failed connect gives "?", which matches neither expected answer.
    auto raw = [&](const std::string& bytes, bool closeAfter) {
        return std::async(std::launch::async, [=, this] {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strcpy(address.sun_path, path().c_str());
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                return std::string("?");
            ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            // Ends the sending direction only, so the server sees the end of the request while a
            // reply could still be read.
            if (closeAfter) ::shutdown(fd, SHUT_WR);
            std::string got;
            char buffer[256];
            ssize_t n;
            while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
                got.append(buffer, static_cast<std::size_t>(n));
            ::close(fd);
            return got;
        });
    };
    auto wait = [](std::future<std::string>& f) {
        while (f.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return f.get();
    };
    // The header lacks its tabs, so it can be judged at once and gets an error line. The client
    // has not ended its side here; its loop stops because the server closes.
    auto bad = raw("show\n", false);
    EXPECT_EQ(wait(bad), "error\tbad request\n");
    // Ten bytes are announced and three sent before the end. The connection closes without a
    // reply, the handler is not called, and the server still serves the next client.
    auto half = raw("add\t\t10\nabc", true);
    EXPECT_EQ(wait(half), "");
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(exchange(path(), Request{"show", "", ""}).status, Outcome::Status::Replied);
}

// A burst of commands (a script starting many at once) is queued and answered,
// none turned away.
TEST_F(RemoteTest, MoreClientsAtOnceThanItServesTogetherAreAllAnswered) {
    constexpr int kClients = 40;
    // Every client is connected before any of them sends, so that all of them
    // are there at once however fast the server is. The server goes first when
    // the test ends, which closes whatever connection a failure left waiting.
    std::latch connected(kClients);
    std::vector<std::future<std::string>> clients;
    std::vector<std::string> payloads;
    Server server([&](const Request& r) {
        payloads.push_back(r.payload);
        return Reply{};
    });
    ASSERT_TRUE(server.listen(path()));
    for (int i = 0; i < kClients; ++i)
        clients.push_back(std::async(std::launch::async, [&, i] {
            const int fd = connectTo(path());
            connected.count_down();
            connected.wait();
            if (fd < 0) return std::string("no connection");
            const std::string bytes = encodeRequest(Request{"add", "", "clip " + std::to_string(i)});
            ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            std::string reply = readToEnd(fd);
            ::close(fd);
            return reply;
        }));
    for (int i = 0; i < kClients; ++i) EXPECT_EQ(await(clients[i]), "ok\n") << "client " << i;
    std::sort(payloads.begin(), payloads.end());
    std::vector<std::string> expected;
    for (int i = 0; i < kClients; ++i) expected.push_back("clip " + std::to_string(i));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(payloads, expected);
}

// Connections that never send (a stuck script, a client killed before its
// request) are let go soon, and the commands behind them answered; a client
// that keeps sending, however slowly, is not cut off.
TEST_F(RemoteTest, IdleClientsAreDroppedSoonAndDoNotHoldUpOthers) {
    std::vector<std::future<std::string>> idle;
    std::future<std::string> slow;
    Server server([](const Request&) { return Reply{}; });
    ASSERT_TRUE(server.listen(path()));
    for (int i = 0; i < 20; ++i)
        idle.push_back(std::async(std::launch::async, [this] {
            const int fd = connectTo(path());
            if (fd < 0) return std::string("no connection");
            std::string got = readToEnd(fd);
            ::close(fd);
            return got;
        }));
    // The idle ones are all accepted before the command comes.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    const Outcome o = exchange(path(), Request{"show", "", ""});
    ASSERT_EQ(o.status, Outcome::Status::Replied) << o.error;
    EXPECT_TRUE(o.reply.ok);
    for (auto& f : idle) EXPECT_EQ(await(f), "") << "an idle client is closed without an answer";

    // Pauses shorter than the idle time-out, longer than it all together.
    const std::string bytes = encodeRequest(Request{"add", "", "sent in four parts"});
    slow = std::async(std::launch::async, [&] {
        const int fd = connectTo(path());
        for (std::size_t part = 0; part < 4; ++part) {
            const std::size_t from = bytes.size() * part / 4;
            ::send(fd, bytes.data() + from, bytes.size() * (part + 1) / 4 - from, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(900));
        }
        std::string reply = readToEnd(fd);
        ::close(fd);
        return reply;
    });
    EXPECT_EQ(await(slow), "ok\n");
}

// Another user who can reach the socket file still gets no answer.
TEST_F(RemoteTest, OnlyTheSameUserIsServed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to be another user";
    int handled = 0;
    Server server([&](const Request&) {
        ++handled;
        return Reply{};
    });
    // listen() comes first because it creates the socket with rights for its owner alone. Folder
    // and socket are then opened to others, so that the refusal has to come from the server and
    // not from the file modes.
    ASSERT_TRUE(server.listen(path()));
    ::chmod(dir_.path().toLocal8Bit().constData(), 0755);
    ::chmod(path().c_str(), 0777);

    // The child plays the other user and reports through its exit status: 3 for a failed change of
    // user, 4 for no connection, 5 for a received byte, 0 for a close without an answer.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group is changed first, since after setuid() the process no longer has the right to
        // do it. _exit() is used in the child so that it does not run the cleanup that belongs to
        // the parent.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path().c_str());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(4);
        const std::string bytes = encodeRequest(Request{"quit", "", ""});
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        char c;
        ::_exit(::recv(fd, &c, 1, 0) <= 0 ? 0 : 5);  // closed (or reset) without a word
    }
    int status = 0;
    QElapsedTimer timer;
    timer.start();
    // A blocking waitpid() would stop the server, which lives on this event loop, and the child
    // would wait for it in vain. WNOHANG returns 0 as long as the child runs.
    while (::waitpid(child, &status, WNOHANG) == 0 && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(handled, 0);
}

}  // namespace norvessa::remote
