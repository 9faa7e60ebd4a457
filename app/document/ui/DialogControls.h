// Small pieces the photo document's dialogs share: texts and buttons by their ids, whole-number
// arrows for an edit and the framework's whole-number check of an edit.
#pragma once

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

// The edit's whole number when it is one inside the range; otherwise the framework's message,
// the edit gets the focus back and false.
bool ReadIntegerEdit(QLineEdit* edit, int minimum, int maximum, int& out);

} // namespace app
