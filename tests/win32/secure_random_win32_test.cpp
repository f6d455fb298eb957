// BCryptGenRandom behind secure_random_bytes.
#include "platform/secure_random.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace kirna::platform {
namespace {

TEST(Win32SecureRandom, GivesExactlyTheBytesAskedFor) {
  for (std::size_t count : {0u, 1u, 18u, 4096u}) {
    EXPECT_EQ(secure_random_bytes(count).size(), count);
  }
}

// An API token is 18 random bytes: draws must never repeat.
TEST(Win32SecureRandom, EighteenByteDrawsDiffer) {
  std::set<std::string> draws;
  for (int i = 0; i < 200; ++i) draws.insert(secure_random_bytes(18));
  EXPECT_EQ(draws.size(), 200u);
}

// 64 KiB of random bytes hold every byte value (the odds of one missing are
// about 1e-109); an unfilled buffer or a narrowed source does not.
TEST(Win32SecureRandom, LargeDrawCoversEveryByteValue) {
  const std::string bytes = secure_random_bytes(1 << 16);
  std::array<int, 256> seen{};
  for (unsigned char b : bytes) ++seen[b];
  for (int value = 0; value < 256; ++value) EXPECT_GT(seen[value], 0) << value;
}

}  // namespace
}  // namespace kirna::platform
