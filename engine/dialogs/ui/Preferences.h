// The Preferences sheet: the editor's general, display, undo, grid, ruler and default-comment
// settings on four pages.
#pragma once

#include "engine/ui/PropertySheet.h"
#include "platform/gdi.h"

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace engine {

// The option values that only the General page keeps.
struct GeneralOptions {
    int singleExpand = 0;
    int oneInstance = 0;
};
GeneralOptions& GetGeneralOptions();

class CShowOptions : public CPropertyPage {
    Q_OBJECT
public:
    explicit CShowOptions(QWidget* parent = nullptr);
    void OnInitDialog() override;
    bool OnKillActive() override;
    void OnOK() override;
    void OnBrowse();
    void OnReset();

private:
    QCheckBox* Check(int id, const char* text, bool hidden = false);

    QLineEdit* folder_;
    QLineEdit* filters_;
    QSpinBox* minutes_;
};

class CImageOptionPage : public CPropertyPage {
    Q_OBJECT
public:
    explicit CImageOptionPage(QWidget* parent = nullptr);
    void OnInitDialog() override;
    void OnOK() override;

    platform::COLORREF gridColour1;
    platform::COLORREF gridColour2;

private:
    QRadioButton* dither_[2] {};
    QRadioButton* undoMode_[2] {};
    QComboBox* palette_;
    QComboBox* interpolation_;
    QComboBox* displayMode_;
    QSpinBox* undoLevels_;
    QPushButton* colour1_;
    QPushButton* colour2_;
};

class CImageOptionPage2 : public CPropertyPage {
    Q_OBJECT
public:
    explicit CImageOptionPage2(QWidget* parent = nullptr);
    void OnInitDialog() override;
    void OnOK() override;

    platform::COLORREF gridColour;

private:
    QComboBox* style_;
    QComboBox* gridUnit_;
    QComboBox* rulerUnit_;
    QDoubleSpinBox* lineSize_;
    QPushButton* colour_;
};

class CShowCommentDlg : public CPropertyPage {
    Q_OBJECT
public:
    explicit CShowCommentDlg(QWidget* parent = nullptr);
    void OnOK() override;

private:
    QPlainTextEdit* comment_;
};

// The Preferences command: the four pages in a modal sheet without an Apply button.
void RunPreferences(QWidget* owner);

} // namespace engine
