#pragma once

#include <stdexcept>
#include <string>

namespace norvessa {

// The program's one error type: it carries the text the user is shown. A handler
// that raises it ends there; the application's notify() shows the text in a
// message box and the program runs on.
class AppError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace norvessa
