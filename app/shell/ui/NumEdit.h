// The numeric edit and spin as the main program names them, the framework check of whole
// numbers in edits, and the up-down pair that steps a whole number in a plain edit.
#pragma once

#include "platform/ui/numedit.h"

#include <QLineEdit>
#include <QWidget>

#include <string>

namespace app {

// The framework's check of a whole number typed into an edit: a number inside the range gives
// true and the value; otherwise the user is told what is wanted, named after the edit's label
// ("Columns: enter an integer between 6 and 1000."), the edit gets the focus back with its text
// selected, and the value stays.
bool ReadIntegerEdit(QLineEdit* edit, int minimum, int maximum, int& value);

// The field an edit stands for, as the label whose buddy it is shows it ("&Columns:" gives
// "Columns"); empty when no label in its window names it.
std::string FieldNameOf(const QWidget* edit);
// A message about a field's value that starts with the field's name: "Columns" and "Please enter
// an integer." give "Columns: enter an integer."; without a name the message as it stands.
std::string FieldMessage(const std::string& field, const std::string& message);

using platform::CNumEdit;
using platform::CNumSpinCtrl;

// An up-down pair that steps the integer in its buddy edit within a range.
class CIntSpinButton : public QWidget {
    Q_OBJECT
public:
    CIntSpinButton(QLineEdit* buddy, QWidget* parent);
    void SetRange(int minimum, int maximum);
    // Shows the value in the buddy.
    void SetPos(int value);

private:
    void step(int delta);
    QLineEdit* m_buddy;
    int m_min = 0;
    int m_max = 100;
};

} // namespace app
