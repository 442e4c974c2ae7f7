#include "properties/AbstractClipPropertiesWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <limits>
#include <utility>

#include "cliplist/ClipGrid.h"
#include "cliplist/ClipList.h"
#include "cliplist/Commands.h"
#include "cliplist/Hover.h"
#include "core/Guard.h"
#include "core/ProgramFolders.h"
#include "core/Utf8.h"
#include "platform/Clipboard.h"
#include "platform/System.h"
#include "platform/WindowRole.h"
#include "platform/skin/SaveDialog.h"
#include "platform/skin/Skin.h"
#include "properties/WholeText.h"
#include "session/Session.h"
#include "store/ClipDatabase.h"
#include "store/DateTimeText.h"
#include "store/Statements.h"

namespace norvessa {

namespace {

constexpr QSize kClientSize(433, 410);
constexpr int kCloseCheckMs = 1000;
// The start of a long text shown at once: far more than the box shows without
// scrolling, read in well under a millisecond.
constexpr std::size_t kTextStartBytes = 64 * 1024;
// The whole text goes into the box this many characters a turn of the event
// loop: some tens of milliseconds each.
constexpr qsizetype kAppendChars = 512 * 1024;
constexpr int kSmallFont = 9;
constexpr int kLargeFont = 12;

QString qs(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
std::string utf8(const QString& s) {
    return s.toUtf8().toStdString();
}

// Whether a key pressed in the text box would change its text (as opposed to
// moving the caret, selecting or copying).
bool editsText(const QKeyEvent& key) {
    static constexpr QKeySequence::StandardKey kEdits[] = {QKeySequence::Paste,
                                                           QKeySequence::Cut,
                                                           QKeySequence::Undo,
                                                           QKeySequence::Redo,
                                                           QKeySequence::Delete,
                                                           QKeySequence::Backspace,
                                                           QKeySequence::DeleteStartOfWord,
                                                           QKeySequence::DeleteEndOfWord,
                                                           QKeySequence::DeleteEndOfLine,
                                                           QKeySequence::DeleteCompleteLine,
                                                           QKeySequence::InsertParagraphSeparator,
                                                           QKeySequence::InsertLineSeparator};
    for (QKeySequence::StandardKey edit : kEdits)
        if (key.matches(edit)) return true;
    switch (key.key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            return true;
        default:
            break;
    }
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString text = key.text();
    return !text.isEmpty() && text.front().isPrint();
}

QLineEdit* detailEdit(QWidget* parent, const char* name, QRect geometry, bool readOnly) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    edit->setReadOnly(readOnly);
    // A title can be as long as the text it was cut from; the default limit would
    // cut it short, and an edit would then write the shortened title back.
    edit->setMaxLength(std::numeric_limits<int>::max());
    return edit;
}

// A label right-aligned against the edit it names.
QLabel* detailLabel(QWidget* parent, const char* text, int editX, int y, int width) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(editX - 4 - width, y, width, 18);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QToolButton* smallButton(QWidget* parent, const char* name, skin::SmallGlyph glyph, const char* hint,
                         QRect geometry) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(QIcon(skin::smallGlyph(glyph)));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    button->setGeometry(geometry);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Hands the pointer's moves, enters and leaves anywhere in the program to a
// properties window while it is shown; it keeps none of them.
class PointerWatch final : public QObject {
  public:
    PointerWatch(QObject* parent, std::function<void(QObject*, QEvent::Type)> seen)
        : QObject(parent), seen_(std::move(seen)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseMove || type == QEvent::Leave || type == QEvent::Enter) seen_(watched, type);
        return false;
    }

  private:
    std::function<void(QObject*, QEvent::Type)> seen_;
};

}  // namespace

AbstractClipPropertiesWindow::AbstractClipPropertiesWindow(QWidget* owner, Session& session, ClipGrid& grid,
                                                           int buttonsTop)
    : SkinForm(owner, "Clip Properties", kClientSize, NoButtons),
      session_(session),
      grid_(grid),
      list_(grid.list()) {
    // Opened by a resting pointer: it never takes the keyboard from the user.
    setActsAsDialog(false);
    makeToolWindow(this, owner);
    QWidget* c = client();

    titleLabel = detailLabel(c, "Title", 52, 1, 44);
    titleEdit = detailEdit(c, "bsSkinEdit1", QRect(52, 1, 201, 18), false);
    sizeLabel = detailLabel(c, "Size", 300, 1, 40);
    sizeEdit = detailEdit(c, "bsSkinEdit3", QRect(300, 1, 121, 18), true);
    creatorLabel = detailLabel(c, "Creator", 52, 25, 48);
    creatorEdit = detailEdit(c, "bsSkinEdit2", QRect(52, 25, 369, 18), true);
    timestampLabel = detailLabel(c, "Timestamp", 76, 49, 70);
    timestampEdit = detailEdit(c, "bsSkinEdit4", QRect(76, 49, 129, 18), true);
    modifiedLabel = detailLabel(c, "Modified", 292, 49, 60);
    modifiedEdit = detailEdit(c, "bsSkinEdit5", QRect(292, 49, 129, 18), true);
    // Each field is named by the label beside it, as a screen reader reads it.
    const std::pair<QLabel*, QLineEdit*> named[] = {{titleLabel, titleEdit},
                                                    {sizeLabel, sizeEdit},
                                                    {creatorLabel, creatorEdit},
                                                    {timestampLabel, timestampEdit},
                                                    {modifiedLabel, modifiedEdit}};
    for (auto [label, edit] : named) {
        label->setBuddy(edit);
        edit->setAccessibleName(label->text());
    }

    contentEdit = new QPlainTextEdit(c);
    contentEdit->setObjectName("bsSkinMemo21");
    contentEdit->setGeometry(0, 79, 410, 273);
    // Long lines scroll sideways rather than wrap: the text box has both bars.
    contentEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    contentEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    contentEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setContentPointSize(kSmallFont);
    contentEdit->installEventFilter(this);
    // Under the text box while a long text is added to it.
    loadProgress = new QProgressBar(c);
    loadProgress->setObjectName("ProgressBar1");
    loadProgress->setGeometry(0, 355, 410, 14);
    loadProgress->setTextVisible(false);
    loadProgress->hide();
    appendTimer_ = new QTimer(this);
    connectGuarded(appendTimer_, &QTimer::timeout, this, [this] { appendTextPart(); });

    keepOpenBox = new QCheckBox("Don't close", c);
    keepOpenBox->setObjectName("bsSkinCheckRadioBox1");
    keepOpenBox->move(8, 376);
    keepOpenBox->resize(keepOpenBox->sizeHint().width(), 25);
    // Kept open, the window closes by no check: none is due meanwhile.
    connectGuarded(keepOpenBox, &QCheckBox::toggled, this, [this](bool keep) {
        if (!isVisible()) return;
        if (keep)
            closeTimer->stop();
        else
            startCloseChecks();
    });

    enlargeButton = smallButton(c, "bsSkinXFormButton2", skin::SmallGlyph::Enlarge, "Enlarge",
                                QRect(316, buttonsTop, 31, 25));
    reduceButton = smallButton(c, "bsSkinXFormButton1", skin::SmallGlyph::Reduce, "Reduce",
                               QRect(356, buttonsTop, 31, 25));
    saveButton = smallButton(c, "bsSkinXFormButton3", skin::SmallGlyph::Save, "Save Clip To",
                             QRect(396, buttonsTop, 27, 25));
    connectGuarded(enlargeButton, &QToolButton::clicked, this, [this] { onEnlargeClicked(); });
    connectGuarded(reduceButton, &QToolButton::clicked, this, [this] { onReduceClicked(); });
    connectGuarded(saveButton, &QToolButton::clicked, this, [this] { onSaveClicked(); });
    setSizeButtons(true);

    saveTextDialog =
        std::make_unique<SkinSaveDialog>("Save Clip To File", "Text files (*.txt *.TXT)", "txt", "Clips.txt");
    saveTextDialog->setInitialDir(qs(session_.folders().documentsDir));

    // Checks are due only while the window is shown: a hidden window has
    // nothing to close and no pointer over it, and an idle program must not wake.
    closeTimer = new QTimer(this);
    closeTimer->setObjectName("Timer1");
    closeTimer->setSingleShot(true);
    connectGuarded(closeTimer, &QTimer::timeout, this, [this] {
        onPointerCheck();
        onCloseCheck();
    });
    pointerWatch_ = new PointerWatch(
        this, [this](QObject* watched, QEvent::Type type) { pointerEventSeen(watched, type); });
}

void AbstractClipPropertiesWindow::showEvent(QShowEvent* event) {
    SkinForm::showEvent(event);
    // What ends a rest of the pointer (a move on the grid, a leave of this
    // window or of one it opened) is seen wherever it goes, for as long as the
    // window is shown.
    qApp->installEventFilter(pointerWatch_);
    if (!keepOpenBox->isChecked()) startCloseChecks();
}

void AbstractClipPropertiesWindow::hideEvent(QHideEvent* event) {
    qApp->removeEventFilter(pointerWatch_);
    closeTimer->stop();
    pointerOver = false;
    SkinForm::hideEvent(event);
}

void AbstractClipPropertiesWindow::startCloseChecks() {
    checksSince_.start();
    closeTimer->start(kCloseCheckMs);
}

void AbstractClipPropertiesWindow::armCloseCheck() {
    if (!isVisible() || keepOpenBox->isChecked() || closeTimer->isActive()) return;
    closeTimer->start(kCloseCheckMs - static_cast<int>(checksSince_.elapsed() % kCloseCheckMs));
}

bool AbstractClipPropertiesWindow::ownsWidget(const QWidget* widget) const {
    // Up through the owners: a dialog or menu this window opened counts as it.
    while (widget != nullptr) {
        const QWidget* window = widget->window();
        if (window == this) return true;
        widget = window->parentWidget();
    }
    return false;
}

void AbstractClipPropertiesWindow::pointerEventSeen(QObject* watched, QEvent::Type type) {
    // The hover follows the grid's viewport; a move there may have taken the
    // pointer off the icon column, which the check then sees.
    if (watched == grid_.viewport()) {
        if (type != QEvent::Enter) armCloseCheck();
        return;
    }
    if (type == QEvent::MouseMove || !watched->isWidgetType() || !ownsWidget(static_cast<QWidget*>(watched)))
        return;
    if (type == QEvent::Leave) armCloseCheck();
    if (type == QEvent::Enter) {
        pointerOver = true;
        timerRetryBlocked_ = false;
    }
}

AbstractClipPropertiesWindow::~AbstractClipPropertiesWindow() {
    // Its thread hands its end to this window: it ends first.
    wholeRead_.reset();
}

// --- show -------------------------------------------------------------------------

void AbstractClipPropertiesWindow::showForRow(int row) {
    if (isVisible()) {
        raise();
        return;
    }
    contentError_.reset();
    if (!fillForRow(row)) return;
    timerRetryBlocked_ = false;
    show();
    raise();
    if (contentError_) {
        const std::string message = std::move(*contentError_);
        contentError_.reset();
        throw AppError(message);
    }
}

std::optional<AbstractClipPropertiesWindow::ShownClip> AbstractClipPropertiesWindow::readClip(
    int row, ClipKind contentFormat) {
    const int position = list_.positionForRow(row);
    if (position < 0) return std::nullopt;
    ClipDatabase* db = session_.store();
    if (db == nullptr) return std::nullopt;
    const ClipListEntry& entry = list_.entries()[static_cast<std::size_t>(position)];
    ShownClip clip;
    clip.position = position;
    clip.id = entry.id;
    clip.kind = entry.kind;
    if (contentFormat == ClipKind::Text) {
        TextClipHead head = selectTextClipHead(*db, entry.id, kTextStartBytes);
        clip.details = std::make_shared<ClipDetails>(std::move(head.details));
        clip.contentBytes = head.contentBytes;
    } else {
        clip.details = std::make_shared<ClipDetails>(selectClipDetails(*db, entry.id, contentFormat));
        clip.contentBytes = clip.details->bitmap.size();
    }
    return clip;
}

void AbstractClipPropertiesWindow::beginShow(const ShownClip& clip) {
    const ClipDetails& d = *clip.details;
    cancelWholeText();
    shownPosition_ = clip.position;
    shownId_ = clip.id;
    shownFormat_ = clip.kind;
    shownCreator_ = d.creator;
    shownTimeStamp_ = d.timeStamp;
    shownSize_ = d.size;

    contentEdit->moveCursor(QTextCursor::Start);
    setContentPointSize(kSmallFont);
    titleEdit->setText(qs(d.title));
    titleEdit->setCursorPosition(0);
    sizeEdit->setText(qs(d.size + "   Bytes"));
    creatorEdit->setText(qs(d.creator));
    creatorEdit->setCursorPosition(0);
    timestampEdit->setText(qs(d.timeStamp));
    modifiedEdit->setText(d.modified.empty() ? QStringLiteral("NULL") : qs(d.modified));
    clearMarks();
}

void AbstractClipPropertiesWindow::showText(const std::string& text, std::int64_t contentBytes) {
    setSizeButtons(true);
    const bool whole = contentBytes <= static_cast<std::int64_t>(text.size());
    contentEdit->setReadOnly(!whole);
    QString shown = boxText(text);
    if (!whole) {
        // The caret still moves and selects, so that the user can place it where
        // the first key will edit.
        contentEdit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        shownStart_ = shown;
        textState_ = TextState::Start;
    }
    contentEdit->setPlainText(shown);
    contentEdit->moveCursor(QTextCursor::Start);
    contentEdit->document()->setModified(false);
}

// --- the whole of a long text -----------------------------------------------------

bool AbstractClipPropertiesWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == contentEdit && event->type() == QEvent::KeyPress && textState_ != TextState::Whole) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (editsText(key)) {
            pendingKeys_.emplace_back(key.clone());
            if (textState_ == TextState::Start) runGuarded([this] { startWholeText(); });
            return true;
        }
    }
    return SkinForm::eventFilter(watched, event);
}

void AbstractClipPropertiesWindow::startWholeText() {
    ClipDatabase* db = session_.store();
    if (db == nullptr) {
        pendingKeys_.clear();
        return;
    }
    textState_ = TextState::Loading;
    loadProgress->setRange(0, 0);
    loadProgress->show();
    const int generation = ++readGeneration_;
    wholeRead_ = std::make_unique<WholeTextRead>(db->fileName(), shownId_, this, [this, generation] {
        if (generation == readGeneration_ && wholeRead_) runGuarded([this] { onWholeTextRead(); });
    });
}

void AbstractClipPropertiesWindow::onWholeTextRead() {
    const std::unique_ptr<WholeTextRead> read = std::move(wholeRead_);
    std::optional<QString> text;
    try {
        text = read->take();
    } catch (...) {
        keepTextStart();
        throw;
    }
    if (!text) {
        // The clip is gone: there is nothing whole to edit.
        keepTextStart();
        return;
    }
    wholeText_ = std::move(*text);
    wholeDone_ = shownStart_.size();
    // A text that no longer begins as shown (changed by another program) goes
    // in anew.
    if (!QStringView(wholeText_).startsWith(shownStart_)) {
        contentEdit->clear();
        wholeDone_ = 0;
    }
    shownStart_.clear();
    // Adding the rest is no step the user can undo.
    contentEdit->document()->setUndoRedoEnabled(false);
    loadProgress->setRange(0, static_cast<int>(wholeText_.size() - wholeDone_));
    loadProgress->setValue(0);
    appendTimer_->start(0);
}

void AbstractClipPropertiesWindow::appendTextPart() {
    const qsizetype start = wholeDone_;
    qsizetype end = std::min(wholeText_.size(), start + kAppendChars);
    // A part never ends between the two halves of a surrogate pair.
    if (end < wholeText_.size() && wholeText_.at(end - 1).isHighSurrogate()) ++end;
    // The caret and the selection stay where the user put them while the rest
    // goes in after them, also at the end of the text so far.
    const QTextCursor before = contentEdit->textCursor();
    const int position = before.position();
    const int anchor = before.anchor();
    QTextCursor at(contentEdit->document());
    at.movePosition(QTextCursor::End);
    at.insertText(wholeText_.mid(start, end - start));
    QTextCursor caret = contentEdit->textCursor();
    if (caret.position() != position || caret.anchor() != anchor) {
        caret.setPosition(anchor);
        caret.setPosition(position, QTextCursor::KeepAnchor);
        contentEdit->setTextCursor(caret);
    }
    wholeDone_ = end;
    loadProgress->setValue(loadProgress->value() + static_cast<int>(end - start));
    if (wholeDone_ == wholeText_.size()) endWholeText();
}

void AbstractClipPropertiesWindow::endWholeText() {
    appendTimer_->stop();
    wholeText_ = QString();
    wholeDone_ = 0;
    loadProgress->hide();
    QTextDocument* document = contentEdit->document();
    document->setUndoRedoEnabled(true);
    document->setModified(false);
    contentEdit->setReadOnly(false);
    textState_ = TextState::Whole;
    // The keys that were held back edit the whole text now.
    for (const std::unique_ptr<QKeyEvent>& key : std::exchange(pendingKeys_, {}))
        QApplication::sendEvent(contentEdit, key.get());
}

void AbstractClipPropertiesWindow::completeWholeText() {
    if (textState_ != TextState::Loading) return;
    if (wholeRead_) onWholeTextRead();
    while (textState_ == TextState::Loading) appendTextPart();
}

void AbstractClipPropertiesWindow::keepTextStart() {
    textState_ = TextState::Start;
    pendingKeys_.clear();
    loadProgress->hide();
}

void AbstractClipPropertiesWindow::cancelWholeText() {
    ++readGeneration_;
    wholeRead_.reset();
    appendTimer_->stop();
    wholeText_ = QString();
    wholeDone_ = 0;
    shownStart_.clear();
    pendingKeys_.clear();
    loadProgress->hide();
    contentEdit->document()->setUndoRedoEnabled(true);
    textState_ = TextState::Whole;
}

void AbstractClipPropertiesWindow::placeBesideAnchor() {
    fitToFont();
    const QPoint anchor = grid_.hover().anchor();
    const QSize outer = frameGeometry().size();
    int left = anchor.x() - outer.width();
    if (left < 0) left = anchor.x() + 20;
    const int y = session_.services().desktop->pointer().y;
    const int screenHeight = session_.services().desktop->screenSize().height;
    int top = y;
    if (y + outer.height() > screenHeight) top = screenHeight - outer.height();
    move(left, top);
}

// --- close ------------------------------------------------------------------------

void AbstractClipPropertiesWindow::writeBackAndHide() {
    completeWholeText();
    writeBack();
    hide();
}

void AbstractClipPropertiesWindow::closeEvent(QCloseEvent* event) {
    // Alt+F4 and the window manager's close go through the write-back too; when it
    // fails the window stays, holding the edit.
    event->ignore();
    writeBackAndHide();
}

bool AbstractClipPropertiesWindow::editMarked() const {
    return titleEdit->isModified() || contentEdit->document()->isModified();
}

void AbstractClipPropertiesWindow::clearMarks() {
    titleEdit->setModified(false);
    contentEdit->document()->setModified(false);
}

bool AbstractClipPropertiesWindow::shownClipIsCurrent(ClipDatabase& db) {
    // Creator, TimeStamp and Size never change after a clip is stored, so a row
    // with the same ID and all three is the clip that was shown.
    const ClipDetails now = selectClipDetails(db, shownId_, shownFormat_);
    return now.creator == shownCreator_ && now.timeStamp == shownTimeStamp_ && now.size == shownSize_;
}

std::int32_t AbstractClipPropertiesWindow::shownEntryPosition() {
    // Usually still at its place; after a deletion or a reload it may have moved.
    if (shownPosition_ >= 0 && shownPosition_ < list_.count() && list_.at(shownPosition_).id == shownId_)
        return shownPosition_;
    for (std::int32_t i = 0; i < list_.count(); ++i)
        if (list_.at(i).id == shownId_) return i;
    return -1;
}

bool AbstractClipPropertiesWindow::writeTitle(ClipDatabase& db) {
    if (!titleEdit->isModified()) return false;
    const std::string title = utf8(titleEdit->text());
    updateClipTitle(db, shownId_, title);
    list_.retitle(shownEntryPosition(), title);
    titleEdit->setModified(false);
    return true;
}

bool AbstractClipPropertiesWindow::writeContent(ClipDatabase& db) {
    if (!contentEdit->document()->isModified()) return false;
    const std::string text = contentText();
    updateClipContent(db, shownId_, text);
    updateClipModified(db, shownId_, dateTimeText(session_.services().clock->now()));
    // The edited text replaces the clipboard when the grid's selected row is this
    // clip, as if it had just been retrieved.
    const int selected = list_.positionForRow(grid_.selectedRow());
    if (selected >= 0 && list_.entries()[static_cast<std::size_t>(selected)].id == shownId_) {
        session_.ownWrite()([&] { session_.services().clipboard->setText(text); });
    }
    contentEdit->document()->setModified(false);
    return true;
}

std::string AbstractClipPropertiesWindow::contentText() const {
    // The raw text: toPlainText() would also turn no-break spaces into blanks.
    QString text = contentEdit->document()->toRawText();
    for (QChar& ch : text) {
        const char16_t u = ch.unicode();
        if (u == QChar::ParagraphSeparator || u == QChar::LineSeparator || u == 0xfdd0 || u == 0xfdd1)
            ch = QLatin1Char('\n');
    }
    return crlfText(utf8(text));
}

// --- close checks -----------------------------------------------------------------

void AbstractClipPropertiesWindow::onCloseCheck() {
    if (grid_.hover().active() || pointerOver || keepOpenBox->isChecked() || timerRetryBlocked_) return;
    try {
        writeBackAndHide();
    } catch (...) {
        timerRetryBlocked_ = true;
        throw;
    }
}

void AbstractClipPropertiesWindow::onPointerCheck() {
    // A hidden window is under no pointer; it needs no pointer query to know.
    if (!isVisible()) {
        pointerOver = false;
        return;
    }
    const PointerState pointer = session_.services().desktop->pointer();
    pointerOver = pointerOverThisWindow(QPoint(pointer.x, pointer.y));
    if (pointerOver) timerRetryBlocked_ = false;
}

bool AbstractClipPropertiesWindow::pointerOverThisWindow(QPoint global) const {
    return ownsWidget(QApplication::widgetAt(global));
}

// --- buttons ----------------------------------------------------------------------

void AbstractClipPropertiesWindow::setContentPointSize(int points) {
    contentPointSize_ = points;
    // A style sheet rule: the program's skin sets the font of every widget by its
    // style sheet, which would override a plain setFont().
    contentEdit->setStyleSheet(
        QStringLiteral("QPlainTextEdit { font-family: \"Arial\", \"Liberation Sans\"; font-size: %1pt; }")
            .arg(points));
}

void AbstractClipPropertiesWindow::setSizeButtons(bool enlargeEnabled) {
    enlargeButton->setEnabled(enlargeEnabled);
    reduceButton->setEnabled(!enlargeEnabled);
}

void AbstractClipPropertiesWindow::onEnlargeClicked() {
    if (shownFormat_ == ClipKind::Text)
        setContentPointSize(kLargeFont);
    else
        enlargeContent();
    setSizeButtons(false);
}

void AbstractClipPropertiesWindow::onReduceClicked() {
    if (shownFormat_ == ClipKind::Text)
        setContentPointSize(kSmallFont);
    else
        reduceContent();
    setSizeButtons(true);
}

void AbstractClipPropertiesWindow::onSaveClicked() {
    if (shownFormat_ == ClipKind::Text) {
        if (!saveTextDialog->execute(this)) return;
        const std::string path = utf8(saveTextDialog->fileName());
        // The start of a long text is shown unedited: the stored text is saved,
        // as Save Clip To of the clip list saves it.
        if (textState_ == TextState::Start) {
            ClipDatabase* db = session_.store();
            if (db != nullptr) saveTextClip(*db, shownId_, path);
            return;
        }
        completeWholeText();
        // The text as it stands in the box, edits not yet written back included.
        // contentText() already has CR LF breaks; the file gets the same bytes.
        saveTextFile(path, contentText());
        return;
    }
    saveContent();
}

}  // namespace norvessa
