/*
 * Keeps one process-wide sink for handler error text, guarded by a mutex, with standard error as
 * the fallback while none is set.
 */
#include "core/Guard.h"

#include <cstdio>
#include <mutex>

namespace norvessa {

namespace {

std::mutex sinkMutex;
std::function<void(const char*)>& sink() {
    static std::function<void(const char*)> current;
    return current;
}

}  // namespace

void setHandlerErrorSink(std::function<void(const char* text)> to) {
    const std::lock_guard lock(sinkMutex);
    sink() = std::move(to);
}

void showHandlerError(const char* text) {
    std::function<void(const char*)> show;
    {
        // Only the copy is made under the lock: a sink that reports another error while showing
        // this one would otherwise deadlock.
        const std::lock_guard lock(sinkMutex);
        show = sink();
    }
    if (show)
        show(text);
    else
        std::fprintf(stderr, "%s\n", text);
}

}  // namespace norvessa
