#pragma once

#include <QApplication>

namespace norvessa {

class ErrorBox;

// The application object. Its notify() is the program's default error handler:
// an error raised inside any event handler ends that handler, its text is shown
// in the error box, and the program runs on.
class NorvessaApplication : public QApplication {
    Q_OBJECT

  public:
    NorvessaApplication(int& argc, char** argv);
    void setErrorBox(ErrorBox* box) { errorBox_ = box; }
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows an error text as notify() does (for code outside event dispatch).
    void showError(const char* text);

  private:
    ErrorBox* errorBox_ = nullptr;
};

}  // namespace norvessa
