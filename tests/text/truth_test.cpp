/*
 * Pins down the emptiness rule that is_empty and truth share on Json values, and how member looks
 * up keys in objects. Each case checks truth as the exact negation of is_empty, so a change to one
 * must keep the other in step.
 */
#include <limits>

#include <gtest/gtest.h>

#include "text/field.h"

namespace kirna::text {
namespace {

TEST(IsEmpty, EmptyAndNonEmptyValues) {
  struct Case {
    Json value;
    bool empty;
  };
  // Zero of every numeric kind counts as empty, including unsigned and negative zero, while NaN
  // does not; a string is empty only with no characters at all, so a blank or "0" is not.
  const std::vector<Case> cases = {
      {"", true}, {0, true}, {0u, true}, {0.0, true}, {-0.0, true}, {false, true},
      {nullptr, true}, {Json::array(), true}, {Json::object(), true},
      {" ", false}, {"0", false}, {"false", false}, {1, false}, {-1, false},
      {0.4, false}, {true, false}, {Json::array({0}), false},
      {Json::object({{"a", nullptr}}), false},
      {std::numeric_limits<double>::quiet_NaN(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_empty(c.value), c.empty) << c.value.dump();
    EXPECT_EQ(truth(c.value), !c.empty) << c.value.dump();
  }
}

TEST(Member, FindsOnlyPresentMembersOfObjects) {
  const Json body = Json::parse(R"({"qty": 2, "promo_name": null})");
  ASSERT_NE(member(body, "qty"), nullptr);
  EXPECT_EQ(*member(body, "qty"), 2);
  // Present with null is not the same as absent.
  ASSERT_NE(member(body, "promo_name"), nullptr);
  EXPECT_TRUE(member(body, "promo_name")->is_null());
  EXPECT_EQ(member(body, "harga"), nullptr);
  // Any value that is not an object gives nullptr, even a string equal to the key.
  EXPECT_EQ(member(Json::array({1, 2}), "qty"), nullptr);
  EXPECT_EQ(member(Json("qty"), "qty"), nullptr);
  EXPECT_EQ(member(Json(), "qty"), nullptr);
}

}  // namespace
}  // namespace kirna::text
