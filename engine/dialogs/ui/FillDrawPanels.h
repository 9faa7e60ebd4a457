// The option panels of the fill, gradient, shape-drawing, colour-pick and red-eye tools. Besides
// their sections, the fill, draw and red-eye panels keep the shared values their tools read.
#pragma once

#include "engine/dialogs/ui/PaintToolPanels.h"

#include <string>

namespace engine {

class CFillOptions : public CBoundToolPanel {
    Q_OBJECT
public:
    explicit CFillOptions(QWidget* parent = nullptr);

protected:
    void BuildControls() override;
    void InitControls() override;
    bool OnResetToolOptions() override;
    void OnValueChanged(const std::string& key) override;
    void OnRefreshList() override;

private:
    void ShareValues();
    QRect pickerBox_;
    QWidget* picker_ = nullptr;
};

class CGradientOptions : public CBoundToolPanel {
    Q_OBJECT
public:
    explicit CGradientOptions(QWidget* parent = nullptr);

protected:
    void BuildControls() override;
    bool OnResetToolOptions() override;
};

class CDrawOptions : public CPaintToolPanel {
    Q_OBJECT
public:
    explicit CDrawOptions(QWidget* parent = nullptr);

    // The picture and the enabled controls follow the current shape (0 line, 1 rectangle,
    // 2 rounded rectangle, 3 ellipse, 4 curve; another value leaves the controls).
    void UpdateShapeControls();

protected:
    void BuildControls() override;
    void InitControls() override;
    bool OnResetToolOptions() override;
    void OnValueChanged(const std::string& key) override;
    void OnRoundRatioChanged(double ratio) override;
    bool HidesInQuickPaint() const override { return false; }
};

class CColorPickOptions : public CBoundToolPanel {
    Q_OBJECT
public:
    explicit CColorPickOptions(QWidget* parent = nullptr);

protected:
    void BuildControls() override;
    bool OnResetToolOptions() override;
};

class CRedEyeOptions : public CBoundToolPanel {
    Q_OBJECT
public:
    explicit CRedEyeOptions(QWidget* parent = nullptr);

protected:
    void BuildControls() override;
    void InitControls() override;
    bool OnResetToolOptions() override;
    void OnValueChanged(const std::string& key) override;
    void TakeExtra() override;
    void ShowExtra() override;
    void OnPanelCommand(unsigned id) override;
};

} // namespace engine
