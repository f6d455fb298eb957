// The live log's text area: read-only, asks for room for a given number of
// lines but shrinks on short screens.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QPlainTextEdit>

namespace kirna::shell {

class LogView : public QPlainTextEdit {
 public:
  LogView(int lines, const QFont& font) : lines_(lines) {
    setFont(font);
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Read-only text still takes the keyboard focus, so the log can be
    // scrolled and read line by line without a mouse.
    setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  }

  QSize sizeHint() const override {
    const QSize base = QPlainTextEdit::sizeHint();
    return {base.width(), QFontMetrics(font()).lineSpacing() * lines_ + 2 * frameWidth() + 8};
  }
  QSize minimumSizeHint() const override {
    const QSize base = QPlainTextEdit::minimumSizeHint();
    return {base.width(), QFontMetrics(font()).lineSpacing() * 4 + 2 * frameWidth() + 8};
  }

 private:
  int lines_;
};

}  // namespace kirna::shell
