#pragma once

#include <string>

#include "platform/System.h"

namespace norvessa {

// The standard error box in the program's skin: the application's name as its
// caption, the message and "OK". It stays above the main window (a window kept
// above all others), takes the keyboard focus, and Enter or Escape closes it.
// A box told (tell) is the same without blocking any window or taking the
// focus. One box at a time for one kind of failure, of either sort.
class SkinErrorBox : public ErrorBox {
  public:
    void show(const std::string& text) override;
    void tell(const std::string& text) override;
};

}  // namespace norvessa
