// Read-only drop-down choices that still show a value they do not offer:
// a printer saved in the settings that is gone from the spooler, or a width
// typed into config.ini by hand. Such a value sits in the list as an extra
// entry while it is shown and leaves the list once the user picks another.
//
// Thread-safety: GUI thread only.
#pragma once

#include <QString>
#include <QStringList>

class QComboBox;

namespace kirna::shell {

// A read-only (not editable) choice offering `values`, named for objects and
// for assistive technology.
QComboBox* make_choice(const QStringList& values, const QString& object_name, const QString& accessible_name);

// Offers `values` from now on; the shown value stays as it is.
void offer_values(QComboBox& box, const QStringList& values);

// Shows `value`, offered or not; an empty value shows nothing.
void show_value(QComboBox& box, const QString& value);

// What the choice shows ("" when nothing).
QString shown_value(const QComboBox& box);

}  // namespace kirna::shell
