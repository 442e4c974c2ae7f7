#include "app/Application.h"

#include <QAccessibleObject>
#include <QWidget>

#include <cstdio>
#include <exception>

#include "core/DesktopEntry.h"
#include "core/Error.h"
#include "core/Guard.h"
#include "platform/System.h"

namespace norvessa {

namespace {

// The application object as screen readers see it: named as the user knows the
// program, where Qt would announce the application name, which is the id.
class NamedApplication : public QAccessibleApplication {
  public:
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? QStringLiteral("Norvessa") : QAccessibleApplication::text(t);
    }
};

QAccessibleInterface* applicationAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("norvessa::NorvessaApplication") && object == qApp)
        return new NamedApplication;
    return nullptr;
}

}  // namespace

NorvessaApplication::NorvessaApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setHandlerErrorSink([this](const char* text) { showError(text); });
    // Desktops know the program by its application id: the windows name the
    // menu entry (<id>.desktop) a task bar or portal looks up, and the tray
    // item's Id and the windows' class are the application name.
    setApplicationName(QString::fromLatin1(kAppId));
    setDesktopFileName(QString::fromLatin1(kAppId));
    static const bool installed = [] {
        QAccessible::installFactory(applicationAccessible);
        return true;
    }();
    (void)installed;
}

NorvessaApplication::~NorvessaApplication() {
    setHandlerErrorSink({});
}

// The last net: handlers run inside runGuarded(), so what arrives here was
// raised by an event handler of its own (a paint, a key press) or by Qt.
bool NorvessaApplication::notify(QObject* receiver, QEvent* event) {
    // A window without a title of its own (the tray's icon window) would be
    // named by the application name, which is the id; it bears the program's
    // name, as the main window does.
    if (event->type() == QEvent::Show && receiver->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(receiver);
        if (widget->windowType() == Qt::Window && widget->windowTitle().isEmpty())
            widget->setWindowTitle(QStringLiteral("Norvessa"));
    }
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
