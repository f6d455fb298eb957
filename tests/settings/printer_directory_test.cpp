// The printer directory and the resolution of a client's printer value.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "settings/config.h"
#include "settings/printer_directory.h"
#include "settings/printer_table.h"
#include "settings_fixture.h"
#include "support/fake_spooler.h"

namespace kirna::settings {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The receipt printer is EPSON TM at 42 characters and the invoice printer is LX-310 at 136. Four
// restaurant rows set up name and alias clashes, and a fake spooler lists three system printers.
class PrinterDirectoryTest : public testing::SettingsDirTest {
 protected:
  void SetUp() override {
    SettingsDirTest::SetUp();
    CFG.set(&Settings::PRINTER_STRUK, std::string("EPSON TM"));
    CFG.set(&Settings::WIDTH_STRUK, std::int64_t{42});
    CFG.set(&Settings::PRINTER_INVOICE, std::string("LX-310"));
    CFG.set(&Settings::WIDTH_INVOICE, std::int64_t{136});
    set_resto_printers({
        {"dapur", "Kitchen Q", 32, true},
        {"bar", "EPSON TM", 48, false},   // shares the receipt printer's name, switched off
        {"grill", "Grill Q", 40, false},  // only a disabled row has this name
        {"lx-310", "Pass Q", 56, true},   // an alias equal to the invoice printer's name
    });
    // A raw pointer is kept so tests can change the fake after set_spooler takes ownership. It
    // stays valid only while that spooler is installed.
    auto fake = std::make_unique<testing::FakeSpooler>();
    spooler_ = fake.get();
    spooler_->printers = {"EPSON TM", "OFFICE HP", "Kitchen Q"};
    platform::set_spooler(std::move(fake));
  }

  testing::FakeSpooler* spooler_ = nullptr;
};

struct ResolveCase {
  const char* name;
  json wanted;
  // An empty expected means resolve_printer must find nothing.
  std::optional<ordered_json> expected;
};

class ResolveTest : public PrinterDirectoryTest, public ::testing::WithParamInterface<ResolveCase> {};

TEST_P(ResolveTest, FindsTheEntry) {
  const std::optional<PrinterEntry> got = resolve_printer(GetParam().wanted);
  ASSERT_EQ(got.has_value(), GetParam().expected.has_value());
  if (got) {
    // Comparing through to_json checks every field of the entry.
    EXPECT_EQ(to_json(*got), *GetParam().expected);
  }
}

// The JSON form of a directory entry: id repeats the alias, connectionType is WINDOWS, and
// connection is "Windows · " followed by the queue name.
ordered_json entry(const char* alias, const char* name, bool enabled, int mm, int cpl) {
  return ordered_json{{"id", alias},
                      {"alias", alias},
                      {"name", name},
                      {"enabled", enabled},
                      {"connectionType", "WINDOWS"},
                      {"connection", std::string("Windows \u00B7 ") + name},
                      {"paperWidthMm", mm},
                      {"charsPerLine", cpl}};
}

// kasir is built from PrinterStruk and WidthStruk, and 42 characters lists as 80 mm.
const ordered_json kKasir = entry("kasir", "EPSON TM", true, 80, 42);
// A row of 32 characters lists as 58 mm, while the rows of 40 to 56 characters list as 80 mm.
const ordered_json kDapur = entry("dapur", "Kitchen Q", true, 58, 32);
const ordered_json kBar = entry("bar", "EPSON TM", false, 80, 48);
const ordered_json kGrill = entry("grill", "Grill Q", false, 80, 40);
const ordered_json kPass = entry("lx-310", "Pass Q", true, 80, 56);
// invoice is built from PrinterInvoice and WidthInvoice, and its paper width is 210 mm.
const ordered_json kInvoice = entry("invoice", "LX-310", true, 210, 136);

// Null, blank text, 0, false and an empty array all mean kasir. Aliases are matched trimmed and in
// any case, and before names, so LX-310 finds the lx-310 row, not the invoice printer. A name
// shared by several rows prefers an enabled one. A name only the spooler knows gives a bare entry
// spelled as the system spells it.
INSTANTIATE_TEST_SUITE_P(
    Values, ResolveTest,
    ::testing::Values(
        ResolveCase{"null_means_kasir", nullptr, kKasir},
        ResolveCase{"empty_text_means_kasir", "", kKasir},
        ResolveCase{"blanks_mean_kasir", "  \t ", kKasir},
        ResolveCase{"zero_means_kasir", 0, kKasir},
        ResolveCase{"false_means_kasir", false, kKasir},
        ResolveCase{"empty_array_means_kasir", json::array(), kKasir},
        ResolveCase{"alias_in_capitals_with_blanks", " DAPUR ", kDapur},
        ResolveCase{"kasir_in_capitals", "KASIR", kKasir},
        ResolveCase{"invoice", "invoice", kInvoice},
        ResolveCase{"disabled_alias", "bar", kBar},
        ResolveCase{"name_of_kasir_and_disabled_row_gives_enabled", "epson tm", kKasir},
        ResolveCase{"name_of_disabled_row_only", "GRILL q", kGrill},
        ResolveCase{"alias_before_name", "LX-310", kPass},
        ResolveCase{"name_of_restaurant_row", "kitchen q", kDapur},
        ResolveCase{"system_printer_as_the_system_spells_it", "office hp",
                    ordered_json{{"alias", ""}, {"name", "OFFICE HP"}, {"enabled", true}, {"charsPerLine", 42}}},
        ResolveCase{"unknown", "nowhere", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The order is kasir, then the restaurant rows as set (disabled rows included), then invoice.
TEST_F(PrinterDirectoryTest, ListsKasirRowsThenInvoice) {
  std::vector<ordered_json> listed;
  for (const PrinterEntry& e : alias_printers()) listed.push_back(to_json(e));
  EXPECT_EQ(listed, (std::vector<ordered_json>{kKasir, kDapur, kBar, kGrill, kPass, kInvoice}));
  // ordered_json keeps insertion order, so the dump fixes the key order, and the middle dot is
  // written as UTF-8.
  EXPECT_EQ(ordered_json(kKasir).dump(),
            "{\"id\":\"kasir\",\"alias\":\"kasir\",\"name\":\"EPSON TM\",\"enabled\":true,\"connectionType\":"
            "\"WINDOWS\",\"connection\":\"Windows \xC2\xB7 EPSON TM\",\"paperWidthMm\":80,\"charsPerLine\":42}");
}

TEST_F(PrinterDirectoryTest, WithoutReceiptPrinterListsRowsThenInvoice) {
  // Without a receipt printer there is no kasir entry, and the empty values that meant kasir now
  // find nothing.
  CFG.set(&Settings::PRINTER_STRUK, std::string());
  set_resto_printers({{"dapur", "Kitchen Q", 32, true}, {"bar", "Bar Q", 48, false}});

  std::vector<std::string> aliases;
  for (const PrinterEntry& e : alias_printers()) aliases.push_back(e.alias);
  EXPECT_EQ(aliases, (std::vector<std::string>{"dapur", "bar", "invoice"}));

  EXPECT_EQ(resolve_printer(""), std::nullopt);
  EXPECT_EQ(resolve_printer(json(nullptr)), std::nullopt);
}

TEST_F(PrinterDirectoryTest, InvoiceWithoutInvoicePrinterIsUnknown) {
  CFG.set(&Settings::PRINTER_INVOICE, std::string());
  EXPECT_EQ(resolve_printer("invoice"), std::nullopt);
}

TEST_F(PrinterDirectoryTest, SystemListFailureOrAbsenceIsNoMatch) {
  // A failing or absent spooler only loses the system-printer fallback, and lookups in the
  // directory still answer.
  spooler_->enum_fails = true;
  EXPECT_EQ(resolve_printer("office hp"), std::nullopt);
  EXPECT_EQ(to_json(*resolve_printer("dapur")), kDapur);  // the directory still answers

  platform::set_spooler(nullptr);
  EXPECT_EQ(resolve_printer("office hp"), std::nullopt);
  EXPECT_EQ(to_json(*resolve_printer("kasir")), kKasir);
}

TEST_F(PrinterDirectoryTest, ValueThatIsNotTextIsAnError) {
  // Any other number, true, a non-empty array and an object throw invalid_argument, while 0, false
  // and the empty array count as kasir.
  for (const json& wanted : {json(5), json(true), json::array({"dapur"}), json{{"alias", "dapur"}}}) {
    EXPECT_THROW(resolve_printer(wanted), std::invalid_argument) << wanted.dump();
  }
}

// While one thread keeps swapping between two tables, a reader listing entries must see one whole
// table each time, never rows from both.
TEST_F(PrinterDirectoryTest, ReaderSeesOldOrNewTableNeverAMixture) {
  const PrinterTable a = {{"dapur", "A1", 32, true}, {"bar", "A2", 32, true}, {"teh", "A3", 32, true}};
  const PrinterTable b = {{"pesanan", "B1", 64, false}, {"kopi", "B2", 64, false}};
  set_resto_printers(a);
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    for (int i = 0; !stop.load(); ++i) set_resto_printers(i % 2 ? a : b);
  });
  int mixtures = 0;
  for (int i = 0; i < 3000; ++i) {
    std::vector<std::string> names;
    for (const PrinterEntry& e : alias_printers()) names.push_back(e.name);
    // kasir first, invoice last, and between them all of A or all of B.
    const std::vector<std::string> with_a = {"EPSON TM", "A1", "A2", "A3", "LX-310"};
    const std::vector<std::string> with_b = {"EPSON TM", "B1", "B2", "LX-310"};
    // Anything other than exactly A or exactly B between kasir and invoice counts as a mixture.
    if (names != with_a && names != with_b) ++mixtures;
  }
  stop.store(true);
  swapper.join();
  EXPECT_EQ(mixtures, 0);
}

struct WidthCase {
  std::int64_t width_struk;
  std::int64_t paper_mm;
};

class KasirPaperWidthTest : public PrinterDirectoryTest, public ::testing::WithParamInterface<WidthCase> {};

// The kasir paper width follows WidthStruk: 24 and 32 give 58 mm, 33, 42 and 48 give 80 mm, and 0
// also gives 80 mm rather than the narrow paper.
TEST_P(KasirPaperWidthTest, FollowsCharactersPerLine) {
  CFG.set(&Settings::WIDTH_STRUK, GetParam().width_struk);
  const PrinterEntry kasir = alias_printers().front();
  EXPECT_EQ(kasir.paper_width_mm, GetParam().paper_mm);
  EXPECT_EQ(kasir.chars_per_line, GetParam().width_struk);
  EXPECT_EQ(cpl_to_mm(GetParam().width_struk), GetParam().paper_mm);
}

INSTANTIATE_TEST_SUITE_P(Widths, KasirPaperWidthTest,
                         ::testing::Values(WidthCase{32, 58}, WidthCase{33, 80}, WidthCase{42, 80}, WidthCase{48, 80},
                                           WidthCase{24, 58}, WidthCase{0, 80}));

}  // namespace
}  // namespace kirna::settings
