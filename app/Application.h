#pragma once

#include <QApplication>

namespace norvessa {

class ErrorBox;

// The application object. It shows the errors that end handlers (runGuarded(),
// connectGuarded()) in its error box, and its notify() is the last net for an
// error raised inside any other event handler: that handler ends, its text is
// shown in the error box, and the program runs on.
class NorvessaApplication : public QApplication {
    Q_OBJECT

  public:
    NorvessaApplication(int& argc, char** argv);
    ~NorvessaApplication() override;
    void setErrorBox(ErrorBox* box) { errorBox_ = box; }
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows an error text as notify() does (for code outside event dispatch).
    void showError(const char* text);

  private:
    ErrorBox* errorBox_ = nullptr;
};

}  // namespace norvessa
