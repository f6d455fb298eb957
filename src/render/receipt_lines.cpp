/*
 * Builds the fixed-width text lines of a receipt: key-value lines, amount lines and item amount
 * lines. Padding is counted in code points through length, so a multi-byte character takes one
 * column. Each function either returns its line or sends it to the builder with any size, bold or
 * alignment bytes around it.
 */
#include "render/receipt_lines.h"

#include "text/columns.h"
#include "text/money.h"

namespace kirna::render {

namespace {

std::int64_t length(std::string_view utf8) { return static_cast<std::int64_t>(text::code_points(utf8)); }

void blanks(std::string& line, std::int64_t count) {
  if (count > 0) line.append(static_cast<std::size_t>(count), ' ');
}

}  // namespace

std::string kv(std::string_view k, std::string_view v, std::int64_t width) {
  std::string line;
  line.reserve(k.size() + v.size() + (width > 0 ? static_cast<std::size_t>(width) : 0) + 1);
  line.append(k);
  // Width 42 with a key of 8 and a value of 10 code points gives 23 blanks; a negative count adds
  // none.
  blanks(line, width - length(k) - length(v) - 1);
  line.append(v);
  line.push_back('\n');
  return line;
}

void print_line(EscPos& printer, std::int64_t width, std::string_view lbl, double val, bool bold, int size) {
  const std::string value = text::fmt_rupiah(val);
  const std::int64_t usable = size == 1 ? width / 2 : width;
  std::string line;
  line.reserve(lbl.size() + value.size() + (usable > 0 ? static_cast<std::size_t>(usable) : 0) + 2);
  line.append(lbl);
  const std::int64_t gap = usable - length(lbl) - length(value);
  // At least one blank keeps the label and the amount apart when together they overflow the usable
  // width.
  blanks(line, gap < 1 ? 1 : gap);
  line.append(value);
  line.push_back('\n');

  if (size == 1) {
    printer.raw(escpos::SIZE_DOUBLE);
    printer.text(line);
    printer.raw(escpos::SIZE_NORMAL);
  } else if (bold) {
    printer.raw(escpos::BOLD_ON);
    printer.text(line);
    printer.raw(escpos::BOLD_OFF);
  } else {
    printer.text(line);
  }
}

void item_amount_line(EscPos& printer, std::int64_t width, std::string_view left, std::string_view right) {
  const std::int64_t gap = width - length(left) - length(right);
  std::string line;
  line.reserve(left.size() + right.size() + (gap > 0 ? static_cast<std::size_t>(gap) : 0) + 1);
  line.append(left);
  // Width 32 with parts of 20 and 12 leaves a gap of 0, so the amount moves to its own
  // right-aligned line and the alignment then returns to left.
  if (gap >= 1) {
    blanks(line, gap);
    line.append(right);
    line.push_back('\n');
    printer.text(line);
    return;
  }
  line.push_back('\n');
  printer.text(line);
  printer.raw(escpos::ALIGN_RIGHT);
  line.assign(right);
  line.push_back('\n');
  printer.text(line);
  printer.raw(escpos::ALIGN_LEFT);
}

}  // namespace kirna::render
