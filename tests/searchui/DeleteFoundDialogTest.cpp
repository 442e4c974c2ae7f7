/*
 * Checks which answers to the delete confirmation reach its onConfirmed callback and which leave
 * the window open. The fixture counts callback runs, so a test can tell confirming from merely
 * closing.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "core/Error.h"
#include "search/DeleteFoundDialog.h"
#include "support/Parts.h"

namespace norvessa {
namespace {

class DeleteAllFindTest : public ::testing::Test {
  protected:
    DeleteAllFindTest() : form(nullptr) {
        form.onConfirmed = [this] { ++confirmed; };
        form.show();
    }
    DeleteFoundDialog form;
    QPushButton* okButton = testing::part<QPushButton>(&form, "bsSkinXFormButton1");
    QPushButton* cancelButton = testing::part<QPushButton>(&form, "bsSkinXFormButton2");
    int confirmed = 0;
};

TEST_F(DeleteAllFindTest, EnterAnswersCancelWhereverTheFocusIs) {
    // The second pass puts the focus on OK, where Enter could be taken as a click; show() is
    // repeated because the first pass closed the window.
    for (QWidget* focus : {static_cast<QWidget*>(nullptr), static_cast<QWidget*>(okButton)}) {
        form.show();
        if (focus) focus->setFocus();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &form, Qt::Key_Return);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(confirmed, 0);
    }
}

TEST_F(DeleteAllFindTest, OkConfirmsThenCloses) {
    QTest::mouseClick(okButton, Qt::LeftButton);
    EXPECT_EQ(confirmed, 1);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(DeleteAllFindTest, CancelOnlyCloses) {
    QTest::mouseClick(cancelButton, Qt::LeftButton);
    EXPECT_EQ(confirmed, 0);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(DeleteAllFindTest, AnErrorInTheDeletionLeavesTheWindowOpen) {
    form.onConfirmed = [] { throw AppError("SQLite Error 5 - database is locked"); };
    // Called directly, since Qt does not support exceptions passing through its event delivery.
    EXPECT_THROW(form.onOkClicked(), AppError);
    EXPECT_TRUE(form.isVisible());
}

}  // namespace
}  // namespace norvessa
