// The style layer and round-corner dialogs: a few whole numbers and a colour, read from the
// dialog's profile section when it is built and written back on OK. They hold no image.
#pragma once

#include "engine/dialogs/ui/EffectDialogKit.h"
#include "engine/document/StyleDialogs.h"

#include <vector>

class QCheckBox;
class QGridLayout;

namespace platform {
class CIntSpinButton;
}

namespace engine::effects {

constexpr unsigned IDD_DROP_SHADOW = 30319;
constexpr unsigned IDD_FUZZY_BORDER = 30320;
constexpr unsigned IDD_GLOW = 30321;
constexpr unsigned IDD_DECORATIVE_BORDER = 30322;
constexpr unsigned IDD_ROUND_CORNERS = 30324;
constexpr unsigned IDC_DECORATIVE_PATTERN = 10897;

// Rows of a whole number each: a label, an edit with its valid range and an up-down with its
// own range. OK takes the values only when every row reads back valid.
class CValueRowsDlg : public QDialog {
public:
    explicit CValueRowsDlg(QWidget* parent);
    int DoModal();

protected:
    QLineEdit* AddRow(const QString& label, int editId, int spinId, int* value, int low, int high, int spinLow,
        int spinHigh);
    // Adds a widget across the grid's next row, with a label in front when one is given.
    void AddWidgetRow(QWidget* widget, const QString& label = {}, int labelId = 0);
    // Shows the values in the edits.
    void WriteValues();
    // Reads every row; nothing changes unless all are valid.
    bool ReadValues(bool prompt);
    void FinishLayout();
    void accept() override;
    // After the values were taken on OK: the profile written.
    virtual void Save() = 0;

private:
    struct Row {
        QLineEdit* edit;
        int* value;
        int low, high;
    };
    std::vector<Row> rows_;
    QGridLayout* grid_;
};

class CFuzzyBorderDlg : public CValueRowsDlg {
public:
    CFuzzyBorderDlg(QWidget* parent, engine::CFuzzyBorderDlg& values);

protected:
    void Save() override;

private:
    engine::CFuzzyBorderDlg& values_;
};

// The border's pattern is the engine's current one, which the picker beside "Pattern:" shows
// and changes.
class CDecorativeBorderDlg : public CValueRowsDlg {
public:
    CDecorativeBorderDlg(QWidget* parent, engine::CDecorativeBorderDlg& values);
    // Null when the pattern pictures could not be had.
    QWidget* PatternPicker() const { return picker_; }

protected:
    void Save() override;

private:
    engine::CDecorativeBorderDlg& values_;
    QWidget* picker_ = nullptr;
};

class CDropShadowDlg : public CValueRowsDlg {
public:
    CDropShadowDlg(QWidget* parent, engine::CDropShadowDlg& values);

protected:
    void Save() override;

private:
    engine::CDropShadowDlg& values_;
    QCheckBox* allow_;
};

class CGlowDlg : public CValueRowsDlg {
public:
    CGlowDlg(QWidget* parent, engine::CGlowDlg& values);

protected:
    void Save() override;

private:
    engine::CGlowDlg& values_;
};

class CRoundCornersDlg : public CValueRowsDlg {
public:
    CRoundCornersDlg(QWidget* parent, engine::CRoundCornersDlg& values);

protected:
    void Save() override;

private:
    engine::CRoundCornersDlg& values_;
};

} // namespace engine::effects
