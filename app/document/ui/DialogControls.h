// Small pieces the photo document's dialogs share: texts and buttons by their ids, whole-number
// arrows for an edit (the whole-number check of an edit is the number edit's).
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

// Up and down arrows that step the whole number in their buddy edit inside a range.
class IntegerSpin : public QWidget {
public:
    IntegerSpin(QLineEdit* buddy, QWidget* parent);
    void SetRange(int minimum, int maximum);
    void Step(int delta);

private:
    QLineEdit* m_buddy;
    int m_min = 0, m_max = 100;
};

} // namespace app
