#pragma once

#include <string>

#include "remote/Protocol.h"

namespace norvessa::remote {

struct Outcome {
    enum class Status {
        Replied,     // `reply` holds the running copy's answer
        NotRunning,  // nothing listens at the socket: no copy runs
        Failed,      // something listens but the exchange failed (`error`)
    } status = Status::Failed;
    Reply reply;
    std::string error;
};

// Sends one request to the running copy at `socketPath` and waits for its reply,
// at most timeoutMs. A socket that is not the user's own is not talked to.
Outcome send(const std::string& socketPath, const Request& request, int timeoutMs = 30000);

}  // namespace norvessa::remote
