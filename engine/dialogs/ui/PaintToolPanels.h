// The option panels of the seven brush tools: air brush, paint brush, eraser, blur/sharpen/
// smudge, dodge/burn, clone and pixel pencil. Each writes its tool's section, from which the
// tool reads its options when a stroke starts.
#pragma once

#include "engine/dialogs/ui/ToolPanel.h"

#include <utility>
#include <vector>

class QLabel;
class QSlider;

namespace engine {

// What the seven share: the "Brush:" label with its picker, the opacity slider edit and, with
// quick paint on, the brush, mode and opacity controls hidden and the next ones moved left.
class CPaintToolPanel : public CBoundToolPanel {
    Q_OBJECT
public:
    CPaintToolPanel(unsigned dialogId, const char* section, unsigned tipId, unsigned pickerId, QWidget* parent = nullptr);
    ~CPaintToolPanel() override;

    // The window holds a panel for the whole session while quick paint may end (the colour bar
    // closed): the hidden brush, mode and opacity controls come back, and the other way round.
    void FollowQuickPaint() override;

protected:
    // The label, the picker's place, then the mode combo (when the tool has a mode) and opacity.
    void BuildBrushControls(bool withMode);
    void InitControls() override;
    // The picker's key back to its first brush, and the picker shown again.
    void ResetPicker();
    // The controls that move left in quick-paint mode, first the one that takes the label's place.
    virtual std::vector<QWidget*> QuickPaintMoved() const { return {}; }
    // The seven brush panels make room in quick-paint mode; panels of other tools keep theirs.
    virtual bool HidesInQuickPaint() const { return true; }
    void OnPanelDestroying() override;

private:
    void LayOut(bool quick);

    unsigned pickerId_;
    QRect pickerBox_;
    QWidget* picker_ = nullptr;
    bool quickLayout_ = false;
    // Where the moved controls stood before quick paint moved them.
    std::vector<std::pair<QWidget*, QPoint>> homes_;
};

class CAirBrushOptions : public CPaintToolPanel {
    Q_OBJECT
public:
    explicit CAirBrushOptions(QWidget* parent = nullptr);

protected:
    void BuildControls() override;
    void InitControls() override;
    bool OnResetToolOptions() override;
    void ShowExtra() override;
    void TakeExtra() override;
    std::vector<QWidget*> QuickPaintMoved() const override;

private:
    void OnRateEdited();
    QSlider* rateBar_ = nullptr;
};

class CBrushOptions : public CPaintToolPanel {
    Q_OBJECT
public:
    explicit CBrushOptions(QWidget* parent = nullptr);

protected:
    void BuildControls() override;
    void InitControls() override;
    bool OnResetToolOptions() override;
    void OnOK() override { TakeValues(); }
    std::vector<QWidget*> QuickPaintMoved() const override;

private:
    QLabel* pixelsLabel_ = nullptr;
};

class CEraserOptions : public CPaintToolPanel {
    Q_OBJECT
public:
    explicit CEraserOptions(QWidget* parent = nullptr);

protected:
    void BuildControls() override;
    bool OnResetToolOptions() override;
};

class CBlurSharpenOptions : public CPaintToolPanel {
    Q_OBJECT
public:
    explicit CBlurSharpenOptions(QWidget* parent = nullptr);

protected:
    void BuildControls() override;
    bool OnResetToolOptions() override;
    // Commands 980, 981 and 982: blur, sharpen and smudge.
    void OnPanelCommand(unsigned id) override;
};

class CDodgeBurnOptions : public CPaintToolPanel {
    Q_OBJECT
public:
    explicit CDodgeBurnOptions(QWidget* parent = nullptr);

protected:
    void BuildControls() override;
    bool OnResetToolOptions() override;
    void ShowExtra() override;
    void TakeExtra() override;
    // Commands 980 and 982: dodge and burn.
    void OnPanelCommand(unsigned id) override;

private:
    void OnModeClicked(unsigned id);
};

class CCloneOptions : public CPaintToolPanel {
    Q_OBJECT
public:
    explicit CCloneOptions(QWidget* parent = nullptr);

protected:
    void BuildControls() override;
    bool OnResetToolOptions() override;
};

class CPencilOptions : public CPaintToolPanel {
    Q_OBJECT
public:
    explicit CPencilOptions(QWidget* parent = nullptr);

protected:
    void BuildControls() override;
    bool OnResetToolOptions() override;
};

} // namespace engine
