// A Qt application switches the process to the user's locale, where the
// decimal mark may be a comma (Indonesian, German). Number reading and
// writing must not follow it. The fixture builds a tiny locale that has only
// a comma decimal mark, so the test does not depend on installed locales.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "text/field.h"
#include "text/money.h"

namespace kirna::text {
namespace {

namespace fs = std::filesystem;

class CommaLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kirna-locale-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::ofstream(dir_ / "comma.def") << "LC_NUMERIC\ndecimal_point \",\"\n"
                                         "thousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n";
    // -c: the other categories are missing on purpose.
    const std::string cmd = "localedef -c -i '" + (dir_ / "comma.def").string() +
                            "' -f ANSI_X3.4-1968 '" + (dir_ / "xx_XX").string() +
                            "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == -1 || !fs::exists(dir_ / "xx_XX" / "LC_NUMERIC")) {
      GTEST_SKIP() << "localedef could not build a test locale";
    }
    const char* old_path = std::getenv("LOCPATH");
    if (old_path) old_locpath_ = old_path;
    had_locpath_ = old_path != nullptr;
    setenv("LOCPATH", dir_.c_str(), 1);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "xx_XX"), nullptr);
    switched_ = true;
    char probe[16];
    std::snprintf(probe, sizeof probe, "%g", 1.5);
    ASSERT_STREQ(probe, "1,5") << "the test locale is not in effect";
  }

  void TearDown() override {
    if (switched_) std::setlocale(LC_NUMERIC, "C");
    if (had_locpath_) {
      setenv("LOCPATH", old_locpath_.c_str(), 1);
    } else {
      unsetenv("LOCPATH");
    }
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }

 private:
  fs::path dir_;
  std::string old_locpath_;
  bool had_locpath_ = false;
  bool switched_ = false;
};

TEST_F(CommaLocaleTest, NumbersAreReadAndWrittenWithAFullStop) {
  EXPECT_EQ(number_text(1.5), "1.5");
  EXPECT_EQ(number_text(1234567), "1.23457e+06");
  EXPECT_EQ(field_text(Json(2.5)), "2.5");
  EXPECT_EQ(field_number(Json("1.5")), 1.5);
  EXPECT_THROW(field_number(Json("1,5")), FieldError);
  EXPECT_EQ(fmt_rupiah(Json("1234.5")), "1.234");
  EXPECT_EQ(fmt_rupiah(Json(1234567.5)), "1.234.568");
}

}  // namespace
}  // namespace kirna::text
