#pragma once

#include <string>

#include "platform/System.h"

namespace norvessa {

// The standard error box in the program's skin: the application's name as its
// caption, the message and "OK". It stays above the main window (a window kept
// above all others), takes the keyboard focus, and Enter or Escape closes it.
class SkinErrorBox : public ErrorBox {
  public:
    void show(const std::string& text) override;
};

}  // namespace norvessa
