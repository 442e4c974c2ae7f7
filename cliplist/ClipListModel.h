#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <string_view>

#include "cliplist/ClipList.h"

namespace norvessa {

// The model of a clip list for its grid: a virtual view, so a long history costs
// the vector of entries and nothing per row. The newest entry is row 0. Column 1
// answers each title as display text (screen readers read the rows); column 0
// names the kind. It follows the list with Qt's row signals: a new entry is a
// row inserted at 0, a deleted one a row removed, a load or a clear a reset. An
// empty list shows one blank row, so the first entry and the last one change
// that row instead.
class ClipListModel : public QAbstractTableModel, private ClipListObserver {
    Q_OBJECT

  public:
    ClipListModel(ClipList& list, bool textOnly, QObject* parent = nullptr);
    ~ClipListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // The columns' names, as screen readers announce them (the grid shows no
    // header): "Kind" and "Title".
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    ClipList& list() const { return list_; }
    // A stored title as one grid line shows it.
    static QString displayTitle(std::string_view title);
    bool textOnly() const { return textOnly_; }

  private:
    void aboutToAppend() override;
    void appended() override;
    void aboutToRemove(std::int32_t position, std::int32_t count) override;
    void removed() override;
    void aboutToReset() override;
    void reset() override;
    void changed(std::int32_t position) override;
    void blankRowChanged();

    ClipList& list_;
    bool textOnly_;
    // What the change under way does to the rows (false: it changes the blank row).
    bool rowsMove_ = false;
};

}  // namespace norvessa
