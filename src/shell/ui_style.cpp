/*
 * Builds the window's fonts from a named face when the font database lists it, else from a Qt
 * system font of the same kind.
 */
#include "shell/ui_style.h"

#include <QFontDatabase>

namespace kirna::shell {

namespace {

QFont font_or_fallback(const QString& family, QFontDatabase::SystemFont fallback, int points) {
  // The family must match a listed name exactly.
  QFont font = QFontDatabase::families().contains(family) ? QFont(family) : QFontDatabase::systemFont(fallback);
  font.setPointSize(points);
  return font;
}

}  // namespace

QFont ui_font(int points, bool bold) {
  QFont font = font_or_fallback("Segoe UI", QFontDatabase::GeneralFont, points);
  font.setBold(bold);
  return font;
}

QFont log_font(int points) {
  QFont font = font_or_fallback("Consolas", QFontDatabase::FixedFont, points);
  font.setStyleHint(QFont::Monospace);
  return font;
}

}  // namespace kirna::shell
