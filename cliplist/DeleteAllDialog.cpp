/*
 * Supplies SkinConfirmForm with the fixed wording, positions and sizes of the delete-all question
 * and adds no behaviour of its own.
 */
#include "cliplist/DeleteAllDialog.h"

namespace norvessa {

DeleteAllDialog::DeleteAllDialog(QWidget* owner)
    : SkinConfirmForm(
          owner, "TForm8",
          {"Delete All Clips?", QSize(244, 116), "You are about to delete all saved clips.", QPoint(14, 16),
           "Are you sure?", QPoint(14, 38), QRect(36, 78, 75, 25), QRect(133, 78, 75, 25)}) {}

}  // namespace norvessa
