#include "app/Application.h"

#include <cstdio>
#include <exception>

#include "core/Error.h"
#include "platform/System.h"

namespace norvessa {

NorvessaApplication::NorvessaApplication(int& argc, char** argv) : QApplication(argc, argv) {}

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
