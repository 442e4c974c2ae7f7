#pragma once

namespace norvessa {

class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TForm8;
class TForm9;
class TForm10;
class TClipItemDetail;
class TClipItemDetailFind;
class SkinForm;

// The windows of a normal start, living until the process ends. Windows refer to
// each other through this table; the main window is created first, so while it
// is being created the others are null.
struct Forms {
    TForm1* Form1 = nullptr;
    TForm2* Form2 = nullptr;
    TForm3* Form3 = nullptr;
    TForm4* Form4 = nullptr;
    TForm8* Form8 = nullptr;
    TClipItemDetail* ClipItemDetail = nullptr;
    TForm9* Form9 = nullptr;
    TForm10* Form10 = nullptr;
    TClipItemDetailFind* ClipItemDetailFind = nullptr;

    // The other windows are made on first use, owned by the main window: none of
    // them is on the screen at start, and building them all would hold up the
    // main window's first paint. Without this (tests that set up only the windows
    // they use) the accessors hand out the fields as they are.
    bool makeOnFirstUse = false;

    TForm2* about();
    TForm3* quitConfirmation();
    TForm4* options();
    TForm8* deleteAllConfirmation();
    TClipItemDetail* clipDetail();
    TForm9* search();
    TForm10* deleteAllSearchedConfirmation();
    TClipItemDetailFind* searchedClipDetail();
};

}  // namespace norvessa
