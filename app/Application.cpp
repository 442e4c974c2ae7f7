#include "app/Application.h"

#include <cstdio>
#include <exception>

#include "core/Error.h"
#include "core/Guard.h"
#include "platform/System.h"

namespace norvessa {

NorvessaApplication::NorvessaApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setHandlerErrorSink([this](const char* text) { showError(text); });
}

NorvessaApplication::~NorvessaApplication() {
    setHandlerErrorSink({});
}

// The last net: handlers run inside runGuarded(), so what arrives here was
// raised by an event handler of its own (a paint, a key press) or by Qt.
bool NorvessaApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showError(e.what());
    } catch (...) {
        showError("Unknown error");
    }
    return false;
}

void NorvessaApplication::showError(const char* text) {
    if (errorBox_)
        errorBox_->show(text);
    else
        std::fprintf(stderr, "%s\n", text);
}

}  // namespace norvessa
