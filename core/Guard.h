#pragma once

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

#include <QObject>

namespace norvessa {

// Where the error that ends a handler is shown. The application points this at
// its error box; until then (and after) the text goes to standard error.
void setHandlerErrorSink(std::function<void(const char* text)> sink);
void showHandlerError(const char* text);

// Runs one handler: an error it raises ends it and is shown, and goes no
// further: Qt's signal dispatch and event loop are not made to be unwound.
template <typename Handler>
void runGuarded(Handler&& handler) noexcept {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& e) {
        showHandlerError(e.what());
    } catch (...) {
        showHandlerError("Unknown error");
    }
}

namespace detail {

// A slot (a member function of `receiver`, or any callable) that takes either
// every argument of its signal or none, run by runGuarded().
template <typename Receiver, typename Slot>
struct GuardedSlot {
    Receiver* receiver;
    Slot slot;

    template <typename... Args>
    void operator()(Args&&... args) const {
        runGuarded([&] {
            if constexpr (std::is_member_function_pointer_v<Slot>) {
                if constexpr (std::is_invocable_v<Slot, Receiver*, Args&...>)
                    std::invoke(slot, receiver, args...);
                else
                    std::invoke(slot, receiver);
            } else {
                if constexpr (std::is_invocable_v<const Slot&, Args&...>)
                    std::invoke(slot, args...);
                else
                    std::invoke(slot);
            }
        });
    }
};

}  // namespace detail

// QObject::connect() for a handler: the slot runs inside runGuarded(), so an
// error it raises is shown and ends that handler alone (the other slots of the
// signal still run). `receiver` is the context: the connection ends with it.
template <typename Sender, typename Signal, typename Receiver, typename Slot>
QMetaObject::Connection connectGuarded(const Sender* sender, Signal signal, Receiver* receiver, Slot slot) {
    return QObject::connect(sender, signal, receiver,
                            detail::GuardedSlot<Receiver, Slot>{receiver, std::move(slot)});
}

}  // namespace norvessa
