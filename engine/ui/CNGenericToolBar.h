// The editor's toolbars: their own wrapping and measuring of the buttons (rows two pixels taller
// than the buttons), a border and gripper around a shifted client area, and three display modes
// shared by every toolbar: images only, images with labels, labels only.
#pragma once

#include "engine/ui/BarLayout.h"

#include <QSize>
#include <QStringList>
#include <QToolBar>

class QAction;

#include <cstdint>
#include <vector>

namespace engine {

// Display-mode commands.
constexpr unsigned ID_TOOLBAR_IMAGES = 52700;
constexpr unsigned ID_TOOLBAR_IMAGES_TEXT = 52701;
constexpr unsigned ID_TOOLBAR_TEXT = 52702;
constexpr unsigned ID_TOOLBAR_REFRESH = 52703;

// A button as the layout sees it.
struct ToolBarButton {
    static constexpr std::uint8_t kSeparator = 0x01;
    static constexpr std::uint8_t kCheck = 0x02;
    static constexpr std::uint8_t kHidden = 0x08;
    static constexpr std::uint8_t kWrap = 0x20;

    int command = 0;
    std::uint8_t style = 0;
    std::uint8_t state = 0;
    // A separator's own width; for a button sized to its label its own width, 0 for the common one.
    int width = 0;

    bool separator() const { return style & kSeparator; }
    bool hidden() const { return state & kHidden; }
    bool wraps() const { return state & kWrap; }
};

// Sets the wrap points for rows at most `width` wide; the number of rows.
int WrapToolBar(std::vector<ToolBarButton>& buttons, QSize button, int width);
// The size the buttons take with their wrap points as they stand.
QSize SizeOfWrappedButtons(const std::vector<ToolBarButton>& buttons, QSize button);
// Wraps the buttons to fit a width (or, vertical, a height) of `length`; their size.
QSize FitToolBar(std::vector<ToolBarButton>& buttons, QSize button, int length, bool vertical);

// What the layout of a bar depends on besides its buttons.
struct ToolBarLayoutState {
    bool fixedSize = false;
    bool dynamic = true;
    bool floating = false;
    bool dockedTopOrBottom = true;
    int mruWidth = kBarUnbounded;
    QSize insideMargins { 0, 0 };
    QSize minimum { 0, 0 };
};

// The bar's size for a layout mode; with LM_COMMIT a floating dynamic bar keeps the width.
QSize CalcToolBarLayout(
    std::vector<ToolBarButton>& buttons, QSize button, unsigned mode, int length, ToolBarLayoutState& state);
QSize CalcToolBarDynamicLayout(
    std::vector<ToolBarButton>& buttons, QSize button, int length, unsigned mode, ToolBarLayoutState& state);
QSize CalcToolBarFixedLayout(
    std::vector<ToolBarButton>& buttons, QSize button, bool stretch, bool horizontal, ToolBarLayoutState& state);

class CNGenericToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit CNGenericToolBar(QWidget* parent = nullptr);
    ~CNGenericToolBar() override;

    // The display-mode commands; false for any other id.
    bool OnCommand(unsigned id);
    void RefreshButtons();

    bool m_bHasImages = true;
    bool m_bAlwaysText = false;
    // Button i shows labels[labelIndexes[i]] while labels are on.
    std::vector<int> m_labelIndexes;
    QStringList labels;

    static bool showImages();
    static bool showText();
    // Every toolbar that mode changes reach, in creation order.
    static const std::vector<CNGenericToolBar*>& toolbars();
    // Back to the start (both flags off), for a new editor session.
    static void ResetModes();

    int refreshCount() const { return refreshes_; }

    // The buttons as the layout sees them, one per action in order.
    std::vector<ToolBarButton> LayoutButtons() const;
    // The common button size becomes the widest and the tallest button's.
    void RecalcButtonSize();
    // The width a floating bar last wrapped its buttons at.
    int mruWidth() const { return mruWidth_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void actionEvent(QActionEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShiftClientArea();
    ToolBarLayoutState LayoutState() const;
    // Wraps the buttons for the bar as it stands (docked or floating) and moves them there.
    void LayOutButtons();
    void PlaceButtons(const std::vector<ToolBarButton>& buttons);
    int refreshes_ = 0;
    QSize buttonSize_ { 23, 22 };
    int mruWidth_ = kBarUnbounded;
    bool placing_ = false;
};

} // namespace engine
