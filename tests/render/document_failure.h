// Checking that an order document fails as a whole: a field or layout
// failure with a message, and no bytes.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "render/render_error.h"
#include "text/field.h"

namespace kirna::render::testing {

struct FailureCase {
  const char* name;
  text::Json data;
};
inline void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

template <class Generate>
void expect_fails_as_a_whole(Generate&& generate, const text::Json& data) {
  try {
    const std::string out = generate(data);
    ADD_FAILURE() << "rendered " << out.size() << " bytes";
  } catch (const text::FieldError& e) {
    EXPECT_STRNE(e.what(), "");
  } catch (const RenderError& e) {
    EXPECT_STRNE(e.what(), "");
  }
}

}  // namespace kirna::render::testing
