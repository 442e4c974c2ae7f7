#pragma once

#include <QObject>

class QAction;
class QWidget;

namespace norvessa {

// The program's icon in the desktop's tray, with its menu: the capture switch,
// Option and Quit. A click or double click on the icon asks for the window;
// what each item does is the main window's, told by the signals.
class TrayIcon : public QObject {
    Q_OBJECT

  public:
    // The icon beside `window`, whose child it is; the menu is the window's too.
    explicit TrayIcon(QWidget& window);

    // The capture-switch items: exactly one of them shows.
    void showCapturing(bool capturing);

  signals:
    void showRequested();
    void captureRequested();
    void stopCaptureRequested();
    void optionsRequested();
    void quitRequested();

  private:
    QAction* captureAction_ = nullptr;
    QAction* stopCaptureAction_ = nullptr;
};

}  // namespace norvessa
