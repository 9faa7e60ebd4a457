// Small pieces the photo document's dialogs share: texts and buttons by their ids (the
// whole-number arrows and check of an edit are CIntSpinButton and ReadIntegerEdit).
#pragma once

#include "app/shell/ui/NumEdit.h"

#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace app {

// A text of the string table.
QString ResourceText(unsigned id);
// A push button named by its control id.
QPushButton* MakeButton(const QString& label, int id, QWidget* parent);

} // namespace app
