#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>

class QLabel;
class QToolButton;
class QMenu;

namespace norvessa {

// A window of the program: frameless, with its own caption bar (icon and system
// menu, title, minimise and close where asked for) and a drawn frame. The client
// area has exactly the size the window is made for; the outer size adds the frame
// on every window manager.
class SkinForm : public QDialog {
    Q_OBJECT

  public:
    enum CaptionButton { NoButtons = 0, SystemMenu = 1, MinimizeButton = 2, CloseButton = 4 };

    static constexpr int kFrameWidth = 4;
    static constexpr int kCaptionHeight = 40;
    // What a window grown for its texts leaves free at each side of the work area.
    static constexpr int kScreenMargin = 4;

    SkinForm(QWidget* parent, const QString& caption, QSize clientSize, int captionButtons);

    // Controls are placed in client coordinates on this widget.
    QWidget* client() const { return client_; }
    QSize clientSize() const;
    void setClientSize(QSize size);
    static QSize outerSizeFor(QSize clientSize);

    void setCaption(const QString& caption);
    QString caption() const;

    // Let the user resize the window by its frame (the windows with a sizeable border).
    void setSizeable(bool sizeable) { sizeable_ = sizeable; }
    // Centre the window on the primary screen every time it is shown. The move
    // is made before the window is mapped: moving a window the window manager
    // is already placing can leave Qt with a stale idea of where it is.
    void setCentredOnShow(bool centred) { centredOnShow_ = centred; }
    // A dialog (the default) takes the keyboard focus when it appears, so Enter
    // works at once, and Escape closes it as its close button would (closing
    // without a button is its Cancel). The main window and the hover windows
    // are no dialogs.
    void setActsAsDialog(bool dialog) { actsAsDialog_ = dialog; }
    void setVisible(bool visible) override;

    // Made at the first show, before the window is mapped (a window that places
    // itself by its size calls it before): the controls grow until every text
    // fits in the font the window has (the designed sizes hold where they are
    // enough), and the window is kept inside the screen's work area.
    void fitToFont();
    bool isFitted() const { return fitted_; }
    // The screen area windows may take (without panels and docks).
    static QRect workArea();

  signals:
    // The caption bar's minimise button.
    void minimizeRequested();
    // Sent for each step of a drag by the caption bar, before the window moves:
    // `from` is the top-left before the move, `to` where it goes.
    void moving(QPoint from, QPoint to);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    // Whether a proposed outer size may be taken (a resize rule); default yes.
    virtual bool canResize(QSize proposed);

    // After the controls have grown for the font: a window with texts that change
    // makes room for them here.
    virtual void fitOwnTexts() {}
    // The window is larger than the work area `outer` allows: it gets smaller,
    // by default by cutting the client area.
    virtual void fitOuterSize(QSize outer);
    // A window whose fitOuterSize() gives up height without cutting a text (a
    // list that shows fewer rows) lets its controls grow past the work area's
    // height first.
    virtual bool givesUpHeight() const { return false; }

  private:
    void layoutCaption();

    QWidget* caption_ = nullptr;
    QLabel* title_ = nullptr;
    QToolButton* menuButton_ = nullptr;
    QToolButton* minButton_ = nullptr;
    QToolButton* closeButton_ = nullptr;
    QMenu* systemMenu_ = nullptr;
    QWidget* client_ = nullptr;
    bool dragging_ = false;
    QPoint dragOffset_;
    bool sizeable_ = false;
    bool centredOnShow_ = false;
    bool actsAsDialog_ = true;
    bool fitted_ = false;
    bool resizing_ = false;
    QPoint resizeStart_;
    QSize resizeStartSize_;
};

}  // namespace norvessa
