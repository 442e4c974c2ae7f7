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

// The windows of a normal start, created once in this order and living until
// the process ends. Windows refer to each other through this table; the main
// window is created first, so while it is being created the others are null.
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
};

}  // namespace norvessa
