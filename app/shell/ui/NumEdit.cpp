// The framework check of whole numbers in edits and the whole-number up-down pair.
#include "app/shell/ui/NumEdit.h"

#include "app/image/resstring.h"
#include "app/res/resource.h"
#include "platform/numbertext.h"
#include "platform/msgbox.h"

#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace app {

using platform::CheckIntegerText;
using platform::kNumberValid;
using platform::NumberTextCheck;
using platform::ReadLeadingInt;

std::string FieldNameOf(const QWidget* edit)
{
    if (!edit)
        return {};
    for (const QLabel* label : edit->window()->findChildren<QLabel*>()) {
        if (label->buddy() != edit)
            continue;
        QString name = label->text();
        // "&&" shows one '&'; a single one marks the access key and is not shown.
        name.replace("&&", QChar(0x1)).remove('&').replace(QChar(0x1), "&");
        name = name.trimmed();
        if (name.endsWith(':'))
            name.chop(1);
        return name.trimmed().toStdString();
    }
    return {};
}

std::string FieldMessage(const std::string& field, const std::string& message)
{
    if (field.empty())
        return message;
    std::string rest = message.rfind("Please ", 0) == 0 ? message.substr(7) : message;
    if (!rest.empty() && rest[0] >= 'A' && rest[0] <= 'Z')
        rest[0] = static_cast<char>(rest[0] - 'A' + 'a');
    return field + ": " + rest;
}

bool ReadIntegerEdit(QLineEdit* edit, int minimum, int maximum, int& value)
{
    const std::string typed = edit->text().toStdString();
    const NumberTextCheck check = CheckIntegerText(typed, minimum, maximum);
    if (check == kNumberValid) {
        value = ReadLeadingInt(typed);
        return true;
    }
    // Empty, letters or out of range: the user is told in each case what the field takes, since
    // a bare "enter an integer" leaves them guessing which one.
    platform::MessageBox(FieldMessage(FieldNameOf(edit), QString::fromStdString(LoadResString(res::AFX_IDP_PARSE_INT_RANGE))
                                                             .replace("%1", QString::number(minimum))
                                                             .replace("%2", QString::number(maximum))
                                                             .toStdString()));
    edit->setFocus();
    edit->selectAll();
    return false;
}

} // namespace app
