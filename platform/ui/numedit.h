// An edit holding one floating-point number with a range and a step, and the up-down control
// that steps it. Both programs' dialogs use these; each program knows the operations by its own
// names, so the class answers to both.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <cfloat>
#include <cstdint>

class QToolButton;

namespace platform {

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
    // also show their error box. Not-a-number and infinite values are never valid.
    virtual int CheckText(const QString& text) const;
    virtual int CheckText() const { return CheckText(text()); }
    // False (and nothing else) outside the range, and for not-a-number or an infinity.
    virtual bool SetValue(float value);
    // The minimum when the text does not check out.
    virtual float GetValue() const;
    // The display format for the value ("%.2f"); lets the shown decimals grow to the value's.
    virtual QString BuildFormat(float value);

    // The engine's names of the same operations.
    void ChangeAmount(int steps) { StepValue(steps); }
    float GetDelta() const { return GetStep(); }
    void SetDelta(float step) { SetStep(step); }
    int GetVerbose() const { return GetShowErrors(); }
    void SetVerbose(int verbose) { SetShowErrors(verbose); }
    int IsValid(const QString& text) const { return CheckText(text); }
    int IsValid() const { return CheckText(); }
    QString ConstructFormat(float value) { return BuildFormat(value); }

    int GetDecimalPlaces() const { return m_decimalPlaces; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A text the user put in other than by typing (pasting, dropping) that is no number in the
    // range gives way to the last number the edit held.
    void followEditedText(const QString& text);

    std::uint8_t m_decimalPlaces = 0;
    int m_showErrors = 0;
    bool m_typing = false;
    bool m_hasLastValid = false;
    float m_lastValid = 0.0f;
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

    void SetDelta(float step) { SetStep(step); }
    float GetDelta() const { return GetStep(); }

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

} // namespace platform
