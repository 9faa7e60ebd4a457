// The numeric edit and spin as the main program names them, the framework check of whole
// numbers in edits, and the up-down pair that steps a whole number in a plain edit.
#pragma once

#include "platform/ui/numedit.h"

#include <QLineEdit>
#include <QWidget>

#include <string>

namespace app {

// The framework's check of a whole number typed into an edit: a number inside the range gives
// true and the value; otherwise (empty, letters or out of range) the user is told what is wanted
// with its range, named after the edit's label ("Columns: enter an integer between 6 and 1000."),
// the edit gets the focus back with its text selected, and the value stays.
bool ReadIntegerEdit(QLineEdit* edit, int minimum, int maximum, int& value);

// The field an edit stands for, as the label whose buddy it is shows it ("&Columns:" gives
// "Columns"); empty when no label in its window names it.
std::string FieldNameOf(const QWidget* edit);
// A message about a field's value that starts with the field's name: "Columns" and "Please enter
// an integer." give "Columns: enter an integer."; without a name the message as it stands.
std::string FieldMessage(const std::string& field, const std::string& message);

using platform::CNumEdit;
using platform::CNumSpinCtrl;

using platform::CIntSpinButton;

} // namespace app
