#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <QObject>

#include "remote/Protocol.h"

class QSocketNotifier;
class QTimer;

namespace norvessa::remote {

// The running copy's end of the command line: a Unix stream socket in the
// private runtime folder. Only connections of the same user are served (the
// peer's credentials are asked of the kernel); each brings one request and gets
// one reply, on the user-interface thread. Accepting and reading happen in the
// event loop, so a loop of a dialog or an error box serves the command line
// too. A few connections are read at a time and the rest wait their turn in the
// socket's queue; one that stays silent for a moment is let go.
class Server : public QObject {
    Q_OBJECT

  public:
    // The handler may take the request's payload.
    using Handler = std::function<Reply(Request&)>;
    explicit Server(Handler handler, QObject* parent = nullptr);
    ~Server() override;

    // Listens at `path`, replacing a socket left there by a copy that ended (the
    // caller holds the single-instance lock, so no live copy listens there). False
    // when no socket can be made; the program then runs without remote control.
    bool listen(const std::string& path);
    // Listening may start before the application object exists: commands that
    // come meanwhile wait in the socket's queue, and are answered from the event
    // loop once serve() has been called (listen() calls it when the application
    // object is there already).
    void serve();
    void close();
    const std::string& path() const { return path_; }

  private:
    struct Connection;
    void accept();
    void read(int fd);
    void drop(int fd);

    Handler handler_;
    std::string path_;
    int listenFd_ = -1;
    std::unique_ptr<QSocketNotifier> listenNotifier_;
    std::map<int, std::unique_ptr<Connection>> connections_;
    std::uint64_t serials_ = 0;
};

}  // namespace norvessa::remote
