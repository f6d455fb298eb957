// An accumulating ESC/POS command builder for one printer profile. It holds
// the bytes of one document in memory; one builder per document, not shared
// between threads.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "render/image.h"

namespace kirna::render {

// What the builder needs to know about a printer.
struct PrinterProfile {
  std::string_view name;
  int dots_per_line;          // printable width of the paper, in dots
  int font_a_columns;         // characters per line in Font A
  int vertical_motion_units;  // per inch; ESC 3 counts in these
  int image_dpi_vertical;     // vertical density of a 24-dot double-density image
};

// Epson TM-T88V on 80 mm paper: 512 dots at 180 dpi, Font A 42 columns,
// vertical motion unit 1/360 inch.
inline constexpr PrinterProfile TM_T88V{"TM-T88V", 512, 42, 360, 180};

// Fixed sequences that documents write through EscPos::raw.
namespace escpos {
inline constexpr std::string_view ALIGN_LEFT{"\x1b\x61\x00", 3};    // ESC a 0
inline constexpr std::string_view ALIGN_CENTRE{"\x1b\x61\x01", 3};  // ESC a 1
inline constexpr std::string_view ALIGN_RIGHT{"\x1b\x61\x02", 3};   // ESC a 2
inline constexpr std::string_view SIZE_NORMAL{"\x1d\x21\x00", 3};   // GS ! 0
inline constexpr std::string_view SIZE_DOUBLE_WIDTH{"\x1d\x21\x10", 3};  // GS ! 0x10
inline constexpr std::string_view SIZE_DOUBLE{"\x1d\x21\x11", 3};   // GS ! 0x11
inline constexpr std::string_view BOLD_ON{"\x1b\x45\x01", 3};       // ESC E 1
inline constexpr std::string_view BOLD_OFF{"\x1b\x45\x00", 3};      // ESC E 0
}  // namespace escpos

class EscPos {
 public:
  explicit EscPos(const PrinterProfile& profile = TM_T88V) : profile_(profile) {}

  const PrinterProfile& profile() const { return profile_; }
  void reserve(std::size_t bytes) { out_.reserve(bytes); }

  // ESC @. The printer forgets the character table it had, and so do we.
  void initialise();

  // ESC p 0 25 250: drawer kick-out connector pin 2, 50 ms on, 500 ms off.
  void drawer_pulse_pin2();

  // Bytes appended unchanged.
  void raw(std::string_view bytes) { out_.append(bytes); }

  // UTF-8 text. ASCII passes unchanged (LF stays 0A). Other characters are
  // written in Windows-1252 (character table 16, selected by ESC t 16 the
  // first time a byte outside ASCII is written after initialise); characters
  // that table cannot hold become "?".
  void text(std::string_view utf8);

  // The image as ESC * 33 (24-dot double density) column bands, a dot where
  // MonoImage has one. Line spacing is set to one band height (ESC 3 48 on
  // the TM-T88V) so bands touch, and reset to the default (ESC 2) after.
  // Throws RenderError when the image is wider than the paper.
  void bit_image_column(const MonoImage& image);

  // Feeds three lines (ESC d 3) to bring the last line past the cutter,
  // then a full cut (GS V 0).
  void cut();

  const std::string& output() const& { return out_; }
  std::string output() && { return std::move(out_); }

 private:
  PrinterProfile profile_;
  std::string out_;
  bool cp1252_selected_ = false;
};

}  // namespace kirna::render
