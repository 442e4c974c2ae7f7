#pragma once

#include <QElapsedTimer>
#include <QEvent>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ClipKind.h"
#include "platform/skin/SkinForm.h"

class QCheckBox;
class QCloseEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QTimer;
class QToolButton;

namespace norvessa {

class ClipGrid;
class ClipList;
class Session;
class SkinSaveDialog;
class ClipDatabase;
class WholeTextRead;
struct ClipDetails;
struct ClipListEntry;

// What the two clip properties windows share: the detail fields, the text box,
// "Don't close", the three small buttons, the close and pointer-over checks, and
// the write-back of the edits.
//
// The window keeps the shown clip's ID and its unchanging columns (creator,
// timestamp, size) from the show. The write-back goes to that clip only: when the
// row with that ID is no longer it (deleted, Delete All handed the ID out again,
// another database restored), nothing is written anywhere.
//
// A long text shows its start at once, read-only. A key that would edit it
// has the whole text read on a thread of its own and added to the box a part at
// a time, with the progress shown under it; the keys pressed meanwhile edit the
// box once the whole text is in it. A close meanwhile waits for the rest, so an
// edit is never written into a part of the text.
class AbstractClipPropertiesWindow : public SkinForm {
    Q_OBJECT

  public:
    ~AbstractClipPropertiesWindow() override;

    // Shows the window for a grid row. A window that is already visible is only
    // brought to the front; a row that lists no clip shows nothing.
    void showForRow(int row);
    // Writes back the edits, then hides the window; also when it is hidden.
    void writeBackAndHide();

    // The close check: the window closes (writing back) when the pointer is
    // neither on the grid's icon column nor over the window, unless "Don't close"
    // is ticked.
    void onCloseCheck();
    // Asks where the pointer is: over this window or not.
    void onPointerCheck();
    void onEnlargeClicked();
    void onReduceClicked();
    void onSaveClicked();

    // The clip shown since the last show: its position in the list at that show,
    // its ID and its kind.
    int shownPosition() const { return shownPosition_; }
    std::int64_t shownId() const { return shownId_; }
    ClipKind shownFormat() const { return shownFormat_; }
    // The text box's text as written back: line breaks as CR LF.
    std::string contentText() const;
    // Whether the text box holds the shown text whole (not only its start).
    bool textWhole() const { return textState_ == TextState::Whole; }
    // Waits for a whole text that is being read and puts all of it in the box,
    // then the keys pressed meanwhile; nothing when none is being read.
    void completeWholeText();
    int contentPointSize() const { return contentPointSize_; }

    std::unique_ptr<SkinSaveDialog> saveTextDialog;

    bool pointerOver = true;

  protected:
    // The controls, for the two kinds of window; tests and accessibility tools
    // find them by their object names.
    QLabel* titleLabel = nullptr;
    QLabel* sizeLabel = nullptr;
    QLabel* creatorLabel = nullptr;
    QLabel* timestampLabel = nullptr;
    QLabel* modifiedLabel = nullptr;
    QLineEdit* titleEdit = nullptr;
    QLineEdit* creatorEdit = nullptr;
    QLineEdit* sizeEdit = nullptr;
    QLineEdit* timestampEdit = nullptr;
    QLineEdit* modifiedEdit = nullptr;
    QPlainTextEdit* contentEdit = nullptr;
    QProgressBar* loadProgress = nullptr;
    QCheckBox* keepOpenBox = nullptr;
    QToolButton* reduceButton = nullptr;
    QToolButton* enlargeButton = nullptr;
    QToolButton* saveButton = nullptr;
    // The next close check: the checks fall on whole seconds since the window was
    // shown (or "Don't close" was cleared), and one is only due once the pointer
    // has moved on the grid or left a widget of the window; a resting pointer
    // wakes nothing.
    QTimer* closeTimer = nullptr;

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // `grid` is the grid this window belongs to: its list, its hover and its
    // selected row.
    AbstractClipPropertiesWindow(QWidget* owner, Session& session, ClipGrid& grid, int buttonsTop);

    // Fills the window for a row; false when the row lists no clip. Throws before
    // it changes anything when the clip cannot be read. A content error found
    // after the fields are filled is left in contentError_ so that the window
    // still shows (with an empty content area) before the error is reported.
    virtual bool fillForRow(int row) = 0;
    // The write-back; throws on a database error, leaving the unwritten marks set.
    virtual void writeBack() = 0;
    // Enlarge and Reduce of a non-text clip; by default nothing.
    virtual void enlargeContent() {}
    virtual void reduceContent() {}
    // Save Clip To of a non-text clip.
    virtual void saveContent() {}

    // Show steps.
    // The entry at the row's position and its details as the database has them
    // now; nothing when the row lists no clip or there is no database.
    struct ShownClip;
    // A text clip's details hold only the start of a long text.
    std::optional<ShownClip> readClip(int row, ClipKind contentFormat);
    // Takes the clip as the shown one: caret at the start, 9 points, the five
    // fields, both edit marks cleared.
    void beginShow(const ShownClip& clip);
    // The text of a text clip into the text box, whole or its start (of a text
    // of `contentBytes` bytes); Enlarge on, Reduce off.
    void showText(const std::string& text, std::int64_t contentBytes);
    // Left of the hovered icon cell (or 20 pixels right of it when there is no
    // room), at the pointer's height, kept above the bottom of the screen.
    void placeBesideAnchor();
    // Write-back steps, for the list this window belongs to.
    bool editMarked() const;
    void clearMarks();
    // Whether the row with the shown ID is still the clip that was shown.
    bool shownClipIsCurrent(ClipDatabase& db);
    // Each writes when its mark is set and clears the mark once written; true
    // when it wrote.
    bool writeTitle(ClipDatabase& db);
    bool writeContent(ClipDatabase& db);

    void setContentPointSize(int points);
    void setSizeButtons(bool enlargeEnabled);

    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    Session& session_;
    ClipGrid& grid_;
    ClipList& list_;
    std::optional<std::string> contentError_;

  private:
    // The pointer is over this window, or over a window it opened (its save
    // dialog, the text box's menu).
    bool pointerOverThisWindow(QPoint global) const;
    // Where the shown clip is in the list now; -1 when it is gone.
    std::int32_t shownEntryPosition();
    // The close checks begin anew: the first falls a second from now.
    void startCloseChecks();
    // The check on the next whole second of the checks' clock, unless one is due.
    void armCloseCheck();
    // Whether `widget` is in this window or in a window it opened.
    bool ownsWidget(const QWidget* widget) const;
    // A move, enter or leave anywhere in the program while the window is shown.
    void pointerEventSeen(QObject* watched, QEvent::Type type);
    // The whole text: its read begins, it arrives, a part of it is added, it is all
    // in the box; or the read and the adding end for a new show.
    void startWholeText();
    void onWholeTextRead();
    void appendTextPart();
    void endWholeText();
    void cancelWholeText();
    // Back to the start of the text, read-only: the whole text did not come.
    void keepTextStart();

    int shownPosition_ = -1;
    std::int64_t shownId_ = 0;
    ClipKind shownFormat_{};
    std::string shownCreator_;
    std::string shownTimeStamp_;
    std::string shownSize_;
    int contentPointSize_ = 9;
    // A write-back the close check started failed: the check does not try again
    // each second (each try would show another error box) until the pointer has
    // been over the window again or the window is shown anew.
    bool timerRetryBlocked_ = false;
    QElapsedTimer checksSince_;
    QObject* pointerWatch_ = nullptr;

    enum class TextState { Whole, Start, Loading };
    TextState textState_ = TextState::Whole;
    QString shownStart_;  // the start shown of a long text
    std::unique_ptr<WholeTextRead> wholeRead_;
    int readGeneration_ = 0;  // tells a finished read of an earlier show from this one's
    QString wholeText_;       // the whole text, added to the box from wholeDone_ on
    qsizetype wholeDone_ = 0;
    QTimer* appendTimer_ = nullptr;
    std::vector<std::unique_ptr<QKeyEvent>> pendingKeys_;
};

// Defined here so that the subclasses can use it; the details' fields come from
// store/Statements.h.
struct AbstractClipPropertiesWindow::ShownClip {
    int position = -1;
    std::int64_t id = 0;
    ClipKind kind{};  // neither kind
    std::shared_ptr<ClipDetails> details;
    // The whole content's length; a text's details may hold only its start.
    std::int64_t contentBytes = 0;
};

}  // namespace norvessa
