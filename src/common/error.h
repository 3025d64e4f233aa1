#pragma once

#include <stdexcept>

namespace quillbar {

// Every failure the program reports to a user travels as this exception: readers, parsers, the
// renderer and the layout engine throw it with a message fit to show or print.
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace quillbar
