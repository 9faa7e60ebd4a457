// The option panels of the selection tools: rectangle, ellipse and rounded-rectangle marquees,
// the lasso family, path creation and fuzzy select. All carry the four buttons of the selection
// combine mode that every selection tool shares.
#pragma once

#include "engine/dialogs/ui/ToolPanel.h"
#include "engine/ui/CImageObjectView.h"

#include <array>

class QToolButton;

namespace engine {

// The picture of a combine-mode button: 0 add, 1 subtract, 2 replace, 3 intersect.
QIcon SelectionModeIcon(int mode);
// The button ids of the four modes, by mode.
constexpr std::array<unsigned, 4> kSelectionModeButtons { 1314, 8753, 8751, 8752 };

class CSelectionToolPanel : public CBoundToolPanel {
    Q_OBJECT
public:
    // shared: the view's values of the tool that follow the panel's feather and antialias, null
    // when the tool reads the profile.
    CSelectionToolPanel(unsigned dialogId, const char* section, unsigned tipId, ResetItems reset,
        CImageObjectView::SelectionToolOptions* shared, QWidget* parent = nullptr);

    // Whether a mode button is shown pushed.
    bool ModeButtonPushed(int mode) const;

protected:
    // The four mode buttons, then the feather slider edit.
    void BuildModeAndFeather();
    // The mode buttons set the shared mode and show it.
    void OnPanelCommand(unsigned id) override;
    bool OnRefreshToolOptions() override;
    // Every reset ends here: replace, shown pushed.
    void EndReset();
    // The marquees' reset: feather (and antialias), replace, then "equal" 0.
    void ResetMarquee();
    // The feather and antialias members into the view's values of the tool.
    void ShareValues();
    // Feather 0 and antialias 1 (where the panel has it): shown, shared and written in that order.
    void ResetFeatherAndAntialias();
    void InitControls() override;
    void OnValueChanged(const std::string& key) override;

private:
    CImageObjectView::SelectionToolOptions* shared_;
    std::array<QToolButton*, 4> modeButtons_ {};
};

// The selection values the view's marquees and lasso read while they work.
class CRectSelectOptions : public CSelectionToolPanel {
    Q_OBJECT
public:
    explicit CRectSelectOptions(QWidget* parent = nullptr);

protected:
    void BuildControls() override;
    bool OnResetToolOptions() override;
};

class CEllipseSelectOptions : public CSelectionToolPanel {
    Q_OBJECT
public:
    explicit CEllipseSelectOptions(QWidget* parent = nullptr);

protected:
    void BuildControls() override;
    bool OnResetToolOptions() override;
};

class CRoundRectSelectOptions : public CSelectionToolPanel {
    Q_OBJECT
public:
    explicit CRoundRectSelectOptions(QWidget* parent = nullptr);

protected:
    void BuildControls() override;
    void InitControls() override;
    bool OnResetToolOptions() override;
    void OnRoundRatioChanged(double ratio) override;
};

class CPolySelectOptions : public CSelectionToolPanel {
    Q_OBJECT
public:
    explicit CPolySelectOptions(QWidget* parent = nullptr);
    // The help tip answers with this string: the polygon, lasso or scissor tool's.
    void SetTipString(unsigned id) { SetTipId(id); }

protected:
    void BuildControls() override;
    bool OnResetToolOptions() override;
};

class CPathOptions : public CSelectionToolPanel {
    Q_OBJECT
public:
    explicit CPathOptions(QWidget* parent = nullptr);

protected:
    void BuildControls() override;
    bool OnResetToolOptions() override;
};

class CFuzzySelectOptions : public CSelectionToolPanel {
    Q_OBJECT
public:
    explicit CFuzzySelectOptions(QWidget* parent = nullptr);

protected:
    void BuildControls() override;
    bool OnResetToolOptions() override;
};

} // namespace engine
