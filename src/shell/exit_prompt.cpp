/*
 * Asks the user before the agent ends. When a PIN is set, it shows a modal dialog that masks the
 * entry, and the trimmed entry must equal the PIN exactly. Without a PIN, it shows a yes/no
 * warning whose default button is No. confirm_exit drives both paths, and pin_matches holds the
 * comparison so it can be called on its own.
 */
#include "shell/exit_prompt.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace kirna::shell {

namespace {

// The PIN entry: every typed character shows as "*".
class PinDialog : public QDialog {
 public:
  explicit PinDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("pin_dialog");
    setWindowTitle(kExitTitle);
    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel("Masukkan PIN untuk menutup Print Agent:");
    entry_ = new QLineEdit;
    entry_->setEchoMode(QLineEdit::Password);
    // 42 is the character code of '*', so the entry masks with asterisks and not with the
    // platform's own bullet.
    entry_->setStyleSheet("QLineEdit { lineedit-password-character: 42; }");
    entry_->setAccessibleName("PIN");
    prompt->setBuddy(entry_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(prompt);
    layout->addWidget(entry_);
    layout->addWidget(buttons);
    // Focus goes to the entry before exec, so typing starts in the PIN field at once.
    entry_->setFocus();
  }

  QString entered() const { return entry_->text(); }

 private:
  QLineEdit* entry_;
};

}  // namespace

bool pin_matches(const QString& entered, const std::string& pin) {
  // Only the entered text is trimmed, not the stored PIN. The comparison works on the UTF-8 bytes,
  // so letter case must match: " 1234 " matches "1234", but "abc" does not match "ABC".
  return entered.trimmed().toStdString() == pin;
}

bool confirm_exit(QWidget* parent, const std::string& pin) {
  // An empty PIN means no PIN is set, so control drops to the yes/no warning below.
  if (!pin.empty()) {
    PinDialog dialog(parent);
    // Cancel, Escape or closing the dialog keeps the agent running, and no error box is shown.
    if (dialog.exec() != QDialog::Accepted) return false;
    if (!pin_matches(dialog.entered(), pin)) {
      QMessageBox::critical(parent, kExitTitle, "PIN salah.");
      return false;
    }
    return true;
  }
  QMessageBox box(QMessageBox::Warning, kExitTitle,
                  "Selama Print Agent tertutup, struk dan invoice TIDAK akan tercetak.\n\n"
                  "Yakin menutup Print Agent?",
                  QMessageBox::Yes | QMessageBox::No, parent);
  // Enter alone does not end the agent.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

}  // namespace kirna::shell
