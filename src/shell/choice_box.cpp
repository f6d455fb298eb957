#include "shell/choice_box.h"

#include <QComboBox>

namespace kirna::shell {

namespace {

// Marks the entry that shows a value the list does not offer.
constexpr int kNotOfferedRole = Qt::UserRole + 1;

void drop_not_offered(QComboBox& box, int keep) {
  for (int i = box.count() - 1; i >= 0; --i) {
    if (i != keep && box.itemData(i, kNotOfferedRole).toBool()) box.removeItem(i);
  }
}

}  // namespace

QComboBox* make_choice(const QStringList& values, const QString& object_name, const QString& accessible_name) {
  auto* box = new QComboBox;
  box->setEditable(false);
  box->setObjectName(object_name);
  box->setAccessibleName(accessible_name);
  box->addItems(values);
  box->setCurrentIndex(-1);
  // Once the user picks an offered value, a value the list never offered
  // has nothing more to show.
  QObject::connect(box, &QComboBox::activated, box, [box](int index) {
    if (!box->itemData(index, kNotOfferedRole).toBool()) drop_not_offered(*box, -1);
  });
  return box;
}

void offer_values(QComboBox& box, const QStringList& values) {
  const QString shown = shown_value(box);
  const QSignalBlocker quiet(box);
  box.clear();
  box.addItems(values);
  show_value(box, shown);
}

void show_value(QComboBox& box, const QString& value) {
  const QSignalBlocker quiet(box);
  drop_not_offered(box, -1);
  if (value.isEmpty()) {
    box.setCurrentIndex(-1);
    return;
  }
  int index = box.findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index < 0) {
    box.addItem(value);
    index = box.count() - 1;
    box.setItemData(index, true, kNotOfferedRole);
  }
  box.setCurrentIndex(index);
}

QString shown_value(const QComboBox& box) { return box.currentIndex() < 0 ? QString() : box.currentText(); }

}  // namespace kirna::shell
