/*
 * Presents a ClipList, whose entries run from oldest to newest, as a two-column Qt table with the
 * newest on top. The list reports each insertion, removal or reset with a call before and a call
 * after it; the first opens Qt's begin signal and the second must close it. For insertions and
 * removals, rowsMove_ carries the choice made before the change to the call after it.
 */
#include "cliplist/ClipListModel.h"

#include "store/Statements.h"

namespace norvessa {

QString ClipListModel::displayTitle(std::string_view title) {
    // The length is passed along, so a NUL inside the title does not cut it short.
    QString s = QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
    // Line breaks and tabs are part of a title; on one grid line they show as blanks.
    for (QChar& c : s)
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar(0)) c = u' ';
    return s;
}

ClipListModel::ClipListModel(ClipList& list, bool textOnly, QObject* parent)
    : QAbstractTableModel(parent), list_(list), textOnly_(textOnly) {
    list_.setObserver(this);
}

ClipListModel::~ClipListModel() {
    // The list is held by reference and must outlive the model; clearing the observer keeps it
    // from calling a destroyed one.
    list_.setObserver(nullptr);
}

int ClipListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : list_.rowCount();
}

int ClipListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant ClipListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == 0) return QStringLiteral("Kind");
    if (section == 1) return QStringLiteral("Title");
    return {};
}

QVariant ClipListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole) return {};
    const int position = list_.positionForRow(index.row());
    if (position < 0) return {};
    const ClipListEntry& entry = list_.entries()[static_cast<std::size_t>(position)];
    const bool text = textOnly_ || entry.kind == ClipKind::Text;
    const bool picture = !textOnly_ && entry.kind == ClipKind::Bitmap;
    if (!text && !picture) return {};
    if (index.column() == 0)
        return role == Qt::ToolTipRole ? QVariant() : QVariant(text ? "Text" : "Picture");
    if (role == Qt::ToolTipRole) return {};
    return displayTitle(list_.title(entry));
}

// The list's changes, as rows. N is the number of entries; row r shows the entry
// at position N-1-r.

void ClipListModel::aboutToAppend() {
    // Decided before the entry arrives: an empty list already shows its blank row, which the first
    // entry fills.
    rowsMove_ = !list_.empty();
    if (rowsMove_) beginInsertRows({}, 0, 0);
}

void ClipListModel::appended() {
    if (rowsMove_)
        endInsertRows();
    else
        blankRowChanged();
}

void ClipListModel::aboutToRemove(std::int32_t position, std::int32_t count) {
    rowsMove_ = list_.count() > 1;
    // Positions count from the oldest, rows from the newest: of 10 entries, removing 3 from
    // position 2 gives last = 7, so rows 5 to 7 go.
    const int last = list_.count() - 1 - position;
    if (rowsMove_) beginRemoveRows({}, last - count + 1, last);
}

void ClipListModel::removed() {
    if (rowsMove_)
        endRemoveRows();
    else
        blankRowChanged();
}

void ClipListModel::aboutToReset() {
    beginResetModel();
}

void ClipListModel::reset() {
    endResetModel();
}

void ClipListModel::changed(std::int32_t position) {
    const int row = list_.count() - 1 - position;
    emit dataChanged(index(row, 0), index(row, 1));
}

void ClipListModel::blankRowChanged() {
    emit dataChanged(index(0, 0), index(0, 1));
}

}  // namespace norvessa
