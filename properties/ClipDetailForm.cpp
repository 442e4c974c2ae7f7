#include "properties/ClipDetailForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <limits>

#include "cliplist/ClipList.h"
#include "cliplist/Commands.h"
#include "cliplist/Hover.h"
#include "platform/Clipboard.h"
#include "platform/System.h"
#include "platform/WindowRole.h"
#include "platform/skin/SaveDialog.h"
#include "platform/skin/Skin.h"
#include "properties/PropertiesHost.h"
#include "store/ClipDatabase.h"
#include "store/DateTimeText.h"
#include "store/Statements.h"
#include "store/Text.h"

namespace norvessa {

namespace {

constexpr QSize kClientSize(433, 410);
constexpr std::size_t kTitleChars = 40;
constexpr int kSmallFont = 9;
constexpr int kLargeFont = 12;

QString qs(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
std::string utf8(const QString& s) {
    return s.toUtf8().toStdString();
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

}  // namespace

ClipDetailForm::ClipDetailForm(QWidget* owner, PropertiesHost& host, ClipList& list, HoverState& hover,
                               std::function<int()> selectedRow, int buttonsTop)
    : SkinForm(owner, "Clip Properties", kClientSize, NoButtons),
      host_(host),
      list_(list),
      hover_(hover),
      selectedRow_(std::move(selectedRow)) {
    makeToolWindow(this, owner);
    QWidget* c = client();

    titleLabel = detailLabel(c, "Title", 52, 1, 44);
    bsSkinEdit1 = detailEdit(c, "bsSkinEdit1", QRect(52, 1, 201, 18), false);
    sizeLabel = detailLabel(c, "Size", 300, 1, 40);
    bsSkinEdit3 = detailEdit(c, "bsSkinEdit3", QRect(300, 1, 121, 18), true);
    creatorLabel = detailLabel(c, "Creator", 52, 25, 48);
    bsSkinEdit2 = detailEdit(c, "bsSkinEdit2", QRect(52, 25, 369, 18), true);
    timestampLabel = detailLabel(c, "Timestamp", 76, 49, 70);
    bsSkinEdit4 = detailEdit(c, "bsSkinEdit4", QRect(76, 49, 129, 18), true);
    modifiedLabel = detailLabel(c, "Modified", 292, 49, 60);
    bsSkinEdit5 = detailEdit(c, "bsSkinEdit5", QRect(292, 49, 129, 18), true);
    titleLabel->setBuddy(bsSkinEdit1);

    bsSkinMemo21 = new QPlainTextEdit(c);
    bsSkinMemo21->setObjectName("bsSkinMemo21");
    bsSkinMemo21->setGeometry(0, 79, 410, 273);
    // Long lines scroll sideways rather than wrap: the text box has both bars.
    bsSkinMemo21->setLineWrapMode(QPlainTextEdit::NoWrap);
    bsSkinMemo21->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    bsSkinMemo21->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMemoPointSize(kSmallFont);

    bsSkinCheckRadioBox1 = new QCheckBox("Don't close", c);
    bsSkinCheckRadioBox1->setObjectName("bsSkinCheckRadioBox1");
    bsSkinCheckRadioBox1->move(8, 376);
    bsSkinCheckRadioBox1->resize(bsSkinCheckRadioBox1->sizeHint().width(), 25);

    bsSkinXFormButton2 = smallButton(c, "bsSkinXFormButton2", skin::SmallGlyph::Enlarge, "Enlarge",
                                     QRect(316, buttonsTop, 31, 25));
    bsSkinXFormButton1 = smallButton(c, "bsSkinXFormButton1", skin::SmallGlyph::Reduce, "Reduce",
                                     QRect(356, buttonsTop, 31, 25));
    bsSkinXFormButton3 = smallButton(c, "bsSkinXFormButton3", skin::SmallGlyph::Save, "Save Clip To",
                                     QRect(396, buttonsTop, 27, 25));
    connect(bsSkinXFormButton2, &QToolButton::clicked, this, [this] { bsSkinXFormButton2Click(); });
    connect(bsSkinXFormButton1, &QToolButton::clicked, this, [this] { bsSkinXFormButton1Click(); });
    connect(bsSkinXFormButton3, &QToolButton::clicked, this, [this] { bsSkinXFormButton3Click(); });
    setSizeButtons(true);

    bsSkinSaveDialog1 =
        std::make_unique<SkinSaveDialog>("Save Clip To File", "Text files (*.txt *.TXT)", "txt", "Clips.txt");
    bsSkinSaveDialog1->setInitialDir(qs(host_.appDir));

    // The close check runs for the whole life of the program, shown or hidden;
    // the pointer check only while shown, since no pointer is over a hidden window.
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1->start();
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setInterval(50);
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
}

void ClipDetailForm::showEvent(QShowEvent* event) {
    SkinForm::showEvent(event);
    Timer2->start();
}

void ClipDetailForm::hideEvent(QHideEvent* event) {
    Timer2->stop();
    PointerOverDetail = false;
    SkinForm::hideEvent(event);
}

ClipDetailForm::~ClipDetailForm() = default;

// --- show -------------------------------------------------------------------------

void ClipDetailForm::showForRow(int row) {
    if (isVisible()) {
        raise();
        return;
    }
    contentError_.reset();
    if (!FormShow(row)) return;
    timerRetryBlocked_ = false;
    show();
    raise();
    if (contentError_) {
        const std::string message = std::move(*contentError_);
        contentError_.reset();
        throw AppError(message);
    }
}

std::optional<ClipDetailForm::ShownClip> ClipDetailForm::readClip(int row, std::int32_t contentFormat) {
    const int position = list_.positionForRow(row);
    if (position < 0) return std::nullopt;
    TClipDatabase* db = host_.database ? host_.database() : nullptr;
    if (db == nullptr) return std::nullopt;
    const ClipListEntry& entry = list_.entries()[static_cast<std::size_t>(position)];
    ShownClip clip;
    clip.position = position;
    clip.id = entry.ID;
    clip.dataFormat = entry.DataFormat;
    clip.details = std::make_shared<ClipDetails>(selectClipDetails(*db, entry.ID, contentFormat));
    return clip;
}

void ClipDetailForm::beginShow(const ShownClip& clip) {
    const ClipDetails& d = *clip.details;
    shownPosition_ = clip.position;
    shownId_ = clip.id;
    shownFormat_ = clip.dataFormat;
    shownCreator_ = d.creator;
    shownTimeStamp_ = d.timeStamp;
    shownSize_ = d.size;

    bsSkinMemo21->moveCursor(QTextCursor::Start);
    setMemoPointSize(kSmallFont);
    bsSkinEdit1->setText(qs(d.title));
    bsSkinEdit1->setCursorPosition(0);
    bsSkinEdit3->setText(qs(d.size + "   Bytes"));
    bsSkinEdit2->setText(qs(d.creator));
    bsSkinEdit2->setCursorPosition(0);
    bsSkinEdit4->setText(qs(d.timeStamp));
    bsSkinEdit5->setText(d.modified.empty() ? QStringLiteral("NULL") : qs(d.modified));
    clearMarks();
}

void ClipDetailForm::showText(const std::string& text) {
    setSizeButtons(true);
    bsSkinMemo21->setReadOnly(false);
    // The text box holds one kind of line break; CR LF and lone CRs become one
    // break each, and the write-back writes every break as CR LF.
    QString shown = qs(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    bsSkinMemo21->setPlainText(shown);
    bsSkinMemo21->moveCursor(QTextCursor::Start);
    bsSkinMemo21->document()->setModified(false);
}

void ClipDetailForm::placeBesideAnchor() {
    const QPoint anchor = hover_.anchor;
    const QSize outer = frameGeometry().size();
    int left = anchor.x() - outer.width();
    if (left < 0) left = anchor.x() + 20;
    const int y = host_.desktop.pointer().y;
    const int screenHeight = host_.desktop.screenSize().height;
    int top = y;
    if (y + outer.height() > screenHeight) top = screenHeight - outer.height();
    move(left, top);
}

// --- close ------------------------------------------------------------------------

void ClipDetailForm::Close() {
    FormClose();
    hide();
}

void ClipDetailForm::closeEvent(QCloseEvent* event) {
    // Alt+F4 and the window manager's close go through the write-back too; when it
    // fails the window stays, holding the edit.
    event->ignore();
    Close();
}

bool ClipDetailForm::editMarked() const {
    return bsSkinEdit1->isModified() || bsSkinMemo21->document()->isModified();
}

void ClipDetailForm::clearMarks() {
    bsSkinEdit1->setModified(false);
    bsSkinMemo21->document()->setModified(false);
}

bool ClipDetailForm::shownClipIsCurrent(TClipDatabase& db) {
    // Creator, TimeStamp and Size never change after a clip is stored, so a row
    // with the same ID and all three is the clip that was shown.
    const ClipDetails now = selectClipDetails(db, shownId_, shownFormat_);
    return now.creator == shownCreator_ && now.timeStamp == shownTimeStamp_ && now.size == shownSize_;
}

ClipListEntry* ClipDetailForm::shownEntry() {
    // Usually still at its place; after a deletion or a reload it may have moved.
    if (shownPosition_ >= 0 && shownPosition_ < list_.count() && list_.at(shownPosition_).ID == shownId_)
        return &list_.at(shownPosition_);
    for (std::int32_t i = 0; i < list_.count(); ++i)
        if (list_.at(i).ID == shownId_) return &list_.at(i);
    return nullptr;
}

bool ClipDetailForm::writeTitle(TClipDatabase& db) {
    if (!bsSkinEdit1->isModified()) return false;
    const std::string title = utf8(bsSkinEdit1->text());
    updateClipTitle(db, shownId_, title);
    if (ClipListEntry* entry = shownEntry()) entry->Title = firstChars(title, kTitleChars);
    bsSkinEdit1->setModified(false);
    return true;
}

bool ClipDetailForm::writeContent(TClipDatabase& db) {
    if (!bsSkinMemo21->document()->isModified()) return false;
    const std::string text = memoText();
    updateClipContent(db, shownId_, text);
    updateClipModified(db, shownId_, dateTimeText(host_.clock.now()));
    // The edited text replaces the clipboard when the grid's selected row is this
    // clip, as if it had just been retrieved.
    const int selected = list_.positionForRow(selectedRow_ ? selectedRow_() : -1);
    if (selected >= 0 && list_.entries()[static_cast<std::size_t>(selected)].ID == shownId_) {
        host_.ownChangePending = true;
        try {
            host_.clipboard.setText(text);
        } catch (...) {
            // No notification will come to consume the flag.
            host_.ownChangePending = false;
            throw;
        }
    }
    bsSkinMemo21->document()->setModified(false);
    return true;
}

std::string ClipDetailForm::memoText() const {
    // The raw text: toPlainText() would also turn no-break spaces into blanks.
    QString text = bsSkinMemo21->document()->toRawText();
    for (QChar& ch : text) {
        const char16_t u = ch.unicode();
        if (u == QChar::ParagraphSeparator || u == QChar::LineSeparator || u == 0xfdd0 || u == 0xfdd1)
            ch = QLatin1Char('\n');
    }
    return crlfText(utf8(text));
}

// --- timers -----------------------------------------------------------------------

void ClipDetailForm::Timer1Timer() {
    if (hover_.active || PointerOverDetail || bsSkinCheckRadioBox1->isChecked() || timerRetryBlocked_) return;
    try {
        Close();
    } catch (...) {
        timerRetryBlocked_ = true;
        throw;
    }
}

void ClipDetailForm::Timer2Timer() {
    // A hidden window is under no pointer; it needs no pointer query to know.
    if (!isVisible()) {
        PointerOverDetail = false;
        return;
    }
    const PointerState pointer = host_.desktop.pointer();
    PointerOverDetail = pointerOverThisWindow(QPoint(pointer.x, pointer.y));
    if (PointerOverDetail) timerRetryBlocked_ = false;
}

bool ClipDetailForm::pointerOverThisWindow(QPoint global) const {
    QWidget* widget = QApplication::widgetAt(global);
    // Up through the owners: a dialog or menu this window opened counts as it.
    while (widget != nullptr) {
        QWidget* window = widget->window();
        if (window == this) return true;
        widget = window->parentWidget();
    }
    return false;
}

// --- buttons ----------------------------------------------------------------------

void ClipDetailForm::setMemoPointSize(int points) {
    memoPointSize_ = points;
    // A style sheet rule: the program's skin sets the font of every widget by its
    // style sheet, which would override a plain setFont().
    bsSkinMemo21->setStyleSheet(
        QStringLiteral("QPlainTextEdit { font-family: \"Arial\", \"Liberation Sans\"; font-size: %1pt; }")
            .arg(points));
}

void ClipDetailForm::setSizeButtons(bool enlargeEnabled) {
    bsSkinXFormButton2->setEnabled(enlargeEnabled);
    bsSkinXFormButton1->setEnabled(!enlargeEnabled);
}

void ClipDetailForm::bsSkinXFormButton2Click() {
    if (shownFormat_ == kTextClip)
        setMemoPointSize(kLargeFont);
    else
        enlargeContent();
    setSizeButtons(false);
}

void ClipDetailForm::bsSkinXFormButton1Click() {
    if (shownFormat_ == kTextClip)
        setMemoPointSize(kSmallFont);
    else
        reduceContent();
    setSizeButtons(true);
}

void ClipDetailForm::bsSkinXFormButton3Click() {
    if (shownFormat_ == kTextClip) {
        if (!bsSkinSaveDialog1->execute(this)) return;
        // The text as it stands in the box, edits not yet written back included.
        // memoText() already has CR LF breaks; the file gets the same bytes.
        saveTextFile(utf8(bsSkinSaveDialog1->fileName()), memoText());
        return;
    }
    saveContent();
}

}  // namespace norvessa
