// The failure of a renderer that cannot lay out its data. The message is the
// failure text that endpoints put into replies and log lines.
#pragma once

#include <stdexcept>

namespace kirna::render {

class RenderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace kirna::render
