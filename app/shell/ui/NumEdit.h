// An edit holding one floating-point number with a range and a step, the up-down control
// that steps it, and the up-down pair that steps a whole number in a plain edit.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <cfloat>
#include <cstdint>
#include <string>

class QToolButton;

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

class CNumEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CNumEdit(QWidget* parent = nullptr);

    // value + steps x step, kept inside the range, shown.
    virtual void StepValue(int steps);
    virtual float GetStep() const { return m_step; }
    virtual void SetStep(float step) { m_step = step; }
    virtual void GetRange(float& minimum, float& maximum) const
    {
        minimum = m_min;
        maximum = m_max;
    }
    virtual void SetRange(float minimum, float maximum)
    {
        m_min = minimum;
        m_max = maximum;
    }
    virtual int GetShowErrors() const { return m_showErrors; }
    virtual void SetShowErrors(int show) { m_showErrors = show; }
    // 0 valid, 1 out of range, 2 not a number, 3 a lone sign; with show-errors set, 1 and 2
    // also show their error box.
    virtual int CheckText(const QString& text) const;
    virtual int CheckText() const { return CheckText(text()); }
    // False (and nothing else) outside the range.
    virtual bool SetValue(float value);
    // The minimum when the text does not check out.
    virtual float GetValue() const;
    // The display format for the value ("%.2f"); lets the shown decimals grow to the value's.
    virtual QString BuildFormat(float value);

    int GetDecimalPlaces() const { return m_decimalPlaces; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::uint8_t m_decimalPlaces = 0;
    int m_showErrors = 0;
    float m_step = 1.0f;
    float m_min = -FLT_MAX;
    float m_max = FLT_MAX;
};

// Up and down arrows that step a CNumEdit buddy by its step instead of an integer position.
class CNumSpinCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CNumSpinCtrl(QWidget* parent = nullptr);

    virtual void SetStep(float step);
    virtual float GetStep() const;
    // A numeric buddy is set to 0.
    virtual void SetBuddy(QWidget* buddy);
    virtual QWidget* GetBuddy() const { return m_buddy; }
    virtual void GetRange(float& minimum, float& maximum) const;
    virtual void SetRange(float minimum, float maximum);
    virtual float GetPos() const;
    virtual void SetPos(float value);

    // The internal up-down position (0..1000) that only serves to make steps.
    int Position() const { return m_position; }
    // One move of the arrows by delta (positive up).
    void DeltaPos(int delta);

private:
    CNumEdit* numericBuddy() const;

    QPointer<QWidget> m_buddy;
    int m_position = 0;
    QToolButton* m_up;
    QToolButton* m_down;
};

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
