// Reading the print settings text (baca_pengaturan) and filtering what a PDF
// note request may pass on to either engine.
#include "pdf/pdf_options.h"
#include "pdf/settings_filter.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kirna::pdf {
namespace {

// Each row pairs a settings text with the orientasi, skala and kertas that baca_pengaturan must
// read from it.
struct SettingsCase {
  const char* text;
  std::optional<Orientasi> orientasi;
  Skala skala;
  std::optional<std::string> kertas;
};

// Words are trimmed and lower-cased before matching. A later word of the same kind wins:
// "noscale,fit" gives fit and "landscape,portrait" gives portrait. An unknown paper such as b5 is
// skipped, so "paper=a4,paper=letter,paper=b5" ends on letter. With no scaling word skala is
// shrink, and words like duplex leave all three fields untouched.
TEST(BacaPengaturan, ReadsOrientationScalingAndPaper) {
  const std::vector<SettingsCase> cases{
      {"", std::nullopt, Skala::shrink, std::nullopt},
      {" Landscape , PAPER=A4 ", Orientasi::landscape, Skala::shrink, "a4"},
      {"fit,noscale", std::nullopt, Skala::noscale, std::nullopt},
      {"noscale,fit", std::nullopt, Skala::fit, std::nullopt},
      {"noscale,SHRINK", std::nullopt, Skala::shrink, std::nullopt},
      {"paper=b5,duplex", std::nullopt, Skala::shrink, std::nullopt},
      {"landscape,portrait", Orientasi::portrait, Skala::shrink, std::nullopt},
      {"paper=a4,paper=letter,paper=b5", std::nullopt, Skala::shrink, "letter"},
      // Not quite the words: ignored rather than guessed at.
      {"paper= a4,paper=,paper,landscapes,fit;noscale,a4", std::nullopt, Skala::shrink, std::nullopt},
      {",,\tportrait\n,,", Orientasi::portrait, Skala::shrink, std::nullopt},
      // Unicode blanks around a word (no-break space, ideographic space).
      {"\xC2\xA0" "fit\xE3\x80\x80,paper=Statement", std::nullopt, Skala::fit, "statement"},
  };
  for (const SettingsCase& c : cases) {
    // One test walks every case, so the input text is attached to any failure to show which row
    // broke.
    SCOPED_TRACE(c.text);
    const PdfOptions options = baca_pengaturan(c.text);
    EXPECT_EQ(options.orientasi, c.orientasi);
    EXPECT_EQ(options.skala, c.skala);
    EXPECT_EQ(options.kertas, c.kertas);
  }
}

TEST(BacaPengaturan, EveryPaperNameSelectsItsCode) {
  // The codes are the table's values as given and are checked one by one, not derived.
  const std::vector<std::pair<std::string, short>> papers{
      {"letter", 1}, {"tabloid", 3}, {"legal", 5}, {"statement", 6}, {"a3", 8},
      {"a4", 9},     {"a5", 11},     {"a2", 66},   {"a6", 70},
  };
  for (const auto& [name, code] : papers) {
    // Each name must survive the round trip from "paper=" text to kertas before its code is looked
    // up.
    const PdfOptions options = baca_pengaturan("paper=" + name);
    ASSERT_EQ(options.kertas, name);
    EXPECT_EQ(kode_kertas(*options.kertas), code) << name;
  }
  EXPECT_EQ(kode_kertas("b5"), std::nullopt);
  EXPECT_EQ(kode_kertas("A4"), std::nullopt);  // the table holds lower-case names only
}

// Empty pieces are kept, so an empty text still yields one empty token and a trailing comma yields
// a last empty one.
TEST(SettingsTokens, SplitsAtEveryComma) {
  EXPECT_EQ(settings_tokens(""), std::vector<std::string>{""});
  EXPECT_EQ(settings_tokens(" A , ,b,"), (std::vector<std::string>{"a", "", "b", ""}));
}

// Only recognised words survive, normalised and in input order with duplicates kept. An unknown
// paper, a quoted word or a word with trailing text is dropped whole.
TEST(FilterPrintSettings, KeepsSumatraWordsInOrder) {
  struct Case {
    const char* text;
    const char* kept;
  };
  const std::vector<Case> cases{
      {"", ""},
      {" Landscape , PAPER=A4 , booklet , paper=b5 ", "landscape,paper=a4"},
      {"fit,fit,duplexlong,DuplexShort,simplex,duplex,color,monochrome,noscale,shrink,portrait",
       "fit,fit,duplexlong,duplexshort,simplex,duplex,color,monochrome,noscale,shrink,portrait"},
      {"paper=a2,paper=a3,paper=a5,paper=a6,paper=legal,paper=letter,paper=tabloid,paper=statement",
       "paper=a2,paper=a3,paper=a5,paper=a6,paper=legal,paper=letter,paper=tabloid,paper=statement"},
      {",,paper=,paper= a4,\"fit\",fit -silent,2x", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(filter_print_settings(c.text), c.kept) << c.text;
}

}  // namespace
}  // namespace kirna::pdf
