#pragma once

#include <functional>

#include <QWidget>

class QLabel;
class QPushButton;

namespace norvessa {

class AbstractClipPropertiesWindow;
class ClipGrid;
class ClipListModel;

// One tab of the main window: a caption, the grid of a clip list and its two
// buttons, Delete Selected and Delete All. The clip list and the search
// results each have one; the names tell them apart to tests and screen readers.
class ClipListPage : public QWidget {
    Q_OBJECT

  public:
    // The object names of the page and its controls, and the grid's accessible name.
    struct Names {
        const char* page;
        const char* grid;
        const char* gridAccessibleName;
        const char* deleteSelected;
        const char* deleteAll;
    };
    ClipListPage(ClipListModel& model, const Names& names, QWidget* parent = nullptr);

    ClipGrid& grid() const { return *grid_; }
    // The grid's properties window (`windowOf` makes it on first use) shows
    // where the pointer rests on a row's icon.
    void showPropertiesOnHover(std::function<AbstractClipPropertiesWindow*()> windowOf);

    // A grid grown with the font shows its titles in the width it got.
    void fitTitleColumn();
    // The page `dx` wider and `dy` taller: the caption and the grid follow, the
    // buttons keep to the bottom.
    void stretch(int dx, int dy);

  signals:
    void deleteSelectedClicked();
    void deleteAllClicked();

  private:
    QLabel* caption_ = nullptr;
    ClipGrid* grid_ = nullptr;
    QPushButton* deleteSelected_ = nullptr;
    QPushButton* deleteAll_ = nullptr;
};

}  // namespace norvessa
