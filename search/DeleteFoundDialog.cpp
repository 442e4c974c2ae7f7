/*
 * Hands SkinConfirmForm the object name, captions, positions and button rectangles of the
 * delete-all confirmation, and adds no behaviour of its own.
 */
#include "search/DeleteFoundDialog.h"

namespace norvessa {

DeleteFoundDialog::DeleteFoundDialog(QWidget* owner)
    : SkinConfirmForm(owner, "TForm10",
                      {"Delete All Searched Clips?", QSize(316, 114),
                       "You are about to delete all Searched clips.", QPoint(32, 16), "Are you sure?",
                       QPoint(107, 40), QRect(62, 71, 75, 25), QRect(158, 71, 75, 25)}) {}

}  // namespace norvessa
