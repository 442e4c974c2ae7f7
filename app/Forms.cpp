/*
 * Keeps one instance of each secondary form and builds it on demand with the main form as owner.
 * The accessors share madeOnFirstUse(), which writes the new form into the table so that the next
 * call finds it. Some forms also receive parts of the main form, which must be ready by the first
 * call.
 */
#include "app/Forms.h"

#include "app/about.h"
#include "app/main.h"
#include "app/option.h"
#include "app/quit.h"
#include "cliplist/ClipGrid.h"
#include "cliplist/DeleteAll.h"
#include "properties/ClipItem.h"
#include "properties/ClipItemFind.h"
#include "search/DeleteAllFind.h"
#include "search/find.h"

namespace norvessa {

namespace {

// The window in `field`, made by `make` when it is missing and may be made.
template <typename W, typename Make>
W* madeOnFirstUse(W*& field, const Forms& forms, Make make) {
    // All three conditions must hold; otherwise the field is returned as it is, possibly null.
    if (!field && forms.makeOnFirstUse && forms.Form1) field = make(forms.Form1);
    return field;
}

}  // namespace

TForm2* Forms::about() {
    return madeOnFirstUse(Form2, *this, [](TForm1* f1) { return new TForm2(f1); });
}

TForm3* Forms::quitConfirmation() {
    return madeOnFirstUse(Form3, *this, [](TForm1* f1) { return new TForm3(f1); });
}

TForm4* Forms::options() {
    return madeOnFirstUse(Form4, *this, [](TForm1* f1) { return new TForm4(f1); });
}

TForm8* Forms::deleteAllConfirmation() {
    return madeOnFirstUse(Form8, *this, [](TForm1* f1) { return new TForm8(f1); });
}

// Dereferences propertiesHost when the form is built, so the main form must have set it before the
// first call.
TClipItemDetail* Forms::clipDetail() {
    return madeOnFirstUse(ClipItemDetail, *this,
                          [](TForm1* f1) { return new TClipItemDetail(f1, *f1->propertiesHost); });
}

// The callbacks capture the main form's pointer and may run long after this returns, so that form
// must outlive the search form. The database is looked up at each call, so a connection replaced
// later is the one used.
TForm9* Forms::search() {
    return madeOnFirstUse(Form9, *this, [](TForm1* f1) {
        return new TForm9(f1, FindHost{[f1] { return f1->ClipDatabase.get(); }, f1->SearchResults,
                                       [f1](std::int32_t n) { f1->showSearched(n); },
                                       [f1] { f1->bsSkinStringGrid1->refresh(); }});
    });
}

TForm10* Forms::deleteAllSearchedConfirmation() {
    return madeOnFirstUse(Form10, *this, [](TForm1* f1) { return new TForm10(f1); });
}

TClipItemDetailFind* Forms::searchedClipDetail() {
    return madeOnFirstUse(ClipItemDetailFind, *this,
                          [](TForm1* f1) { return new TClipItemDetailFind(f1, *f1->propertiesHost); });
}

}  // namespace norvessa
