#include "platform/skin/ErrorBox.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <set>

#include "platform/skin/SkinForm.h"

namespace norvessa {

namespace {

constexpr int kMargin = 16;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

// Screen readers announce the box as an alert, as they do the toolkit's own
// message boxes.
QAccessibleInterface* errorBoxAccessible(const QString&, QObject* object) {
    if (object != nullptr && object->isWidgetType() && object->objectName() == QLatin1String("errorBox"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::AlertMessage);
    return nullptr;
}

// The window the box belongs to: the active one of the program, else its main
// window, so that the box is stacked above it.
QWidget* ownerWindow() {
    if (QWidget* active = QApplication::activeWindow()) return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("TForm1") && !w->isHidden()) return w;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("TForm1")) return w;
    return nullptr;
}

class ErrorForm : public SkinForm {
  public:
    ErrorForm(QWidget* owner, const QString& text)
        : SkinForm(owner, QStringLiteral("Norvessa"), QSize(300, 100), CloseButton) {
        setObjectName("errorBox");
        // An interface made while the window was built (its caption was set)
        // took the role of a dialog; the next one asked for is the alert's.
        if (QAccessible::isActive()) {
            if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(this);
                made != nullptr && made->role() != QAccessible::AlertMessage)
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        }
        // A dialog of the window it belongs to, kept above it (and above every
        // other window, as the main window is), without a task-bar entry of its own.
        setParent(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setModal(true);
        auto* icon = new QLabel(client());
        icon->setObjectName("errorIcon");
        icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(kIconSize, kIconSize));
        auto* message = new QLabel(text, client());
        message->setObjectName("errorText");
        message->setTextFormat(Qt::PlainText);
        message->setWordWrap(true);
        message->setTextInteractionFlags(Qt::TextSelectableByMouse);
        message->ensurePolished();
        auto* ok = new QPushButton("OK", client());
        ok->setObjectName("errorOk");
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);

        // As wide as the text needs within half the screen, as tall as it
        // then wraps to, never more than the work area.
        const QRect area = workArea();
        const int widest = std::max(240, (area.isEmpty() ? 1024 : area.width()) / 2);
        const QFontMetrics fm(message->font());
        int textWidth = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            textWidth = std::max(textWidth, fm.horizontalAdvance(line));
        textWidth = std::clamp(textWidth + 4, 180, widest);
        const int textHeight = std::max(kIconSize, message->heightForWidth(textWidth));
        const int buttonHeight = std::max(kButtonHeight, ok->sizeHint().height());
        const int buttonWidth = std::max(kButtonWidth, fm.horizontalAdvance(QStringLiteral("OK")) + 24);
        QSize client(kMargin + kIconSize + 12 + textWidth + kMargin,
                     kMargin + textHeight + 14 + buttonHeight + kMargin);
        if (!area.isEmpty()) client = client.boundedTo(area.size() - outerSizeFor(QSize(0, 0)));
        setClientSize(client);
        icon->setGeometry(kMargin, kMargin, kIconSize, kIconSize);
        const int textTop = kMargin;
        const int buttonTop = client.height() - kMargin - buttonHeight;
        message->setGeometry(kMargin + kIconSize + 12, textTop, client.width() - 2 * kMargin - kIconSize - 12,
                             std::max(0, buttonTop - 14 - textTop));
        ok->setGeometry((client.width() - buttonWidth) / 2, buttonTop, buttonWidth, buttonHeight);
        if (QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
};

// A box runs the event loop while it is open, and the same failure can come
// again meanwhile (every clip copied while the disk is full, an owner that
// announces a huge text every second): one box at a time for one kind of
// failure, not a pile of them. The kind is the message apart from its figures
// (a text of another size is refused the same way).
std::string kindOf(const std::string& text) {
    std::string kind;
    for (const char c : text) {
        const bool digit = c >= '0' && c <= '9';
        if (digit && !kind.empty() && kind.back() == '#') continue;
        kind += digit ? '#' : c;
    }
    return kind;
}

std::set<std::string>& openKinds() {
    static std::set<std::string> open;
    return open;
}

void announceAsAlert() {
    static const bool installed = [] {
        QAccessible::installFactory(errorBoxAccessible);
        return true;
    }();
    (void)installed;
}

}  // namespace

void SkinErrorBox::show(const std::string& text) {
    const std::string kind = kindOf(text);
    if (!openKinds().insert(kind).second) return;
    struct Closed {
        std::string kind;
        ~Closed() { openKinds().erase(kind); }
    } closed{kind};
    announceAsAlert();
    ErrorForm box(ownerWindow(), QString::fromStdString(text));
    box.exec();
}

void SkinErrorBox::tell(const std::string& text) {
    const std::string kind = kindOf(text);
    if (!openKinds().insert(kind).second) return;
    announceAsAlert();
    auto* box = new ErrorForm(ownerWindow(), QString::fromStdString(text));
    box->setModal(false);
    // It comes to be read, not to take the keys from wherever the user types.
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QDialog::finished, box, &QObject::deleteLater);
    QObject::connect(box, &QObject::destroyed, [kind] { openKinds().erase(kind); });
    box->show();
}

}  // namespace norvessa
