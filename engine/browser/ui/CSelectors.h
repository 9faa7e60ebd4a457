// The brush and pattern pickers of the editor's panels and dialogs: a button showing the current
// cell with an arrow that drops down a grid of all cells. A pick becomes the editor's current
// brush or pattern and is stored in the profile, where the tools and effects read it.
#pragma once

#include "platform/gdi.h"
#include "platform/messages.h"
#include "platform/ui/changenews.h"
#include "platform/ui/selectorpopup.h"

#include <QImage>
#include <QWidget>

#include <functional>

namespace engine {

constexpr platform::UINT WM_CELLPICKED = 1144;
constexpr platform::UINT WM_CELLCONTEXTMENU = 1168;
constexpr unsigned ID_CHANGE_PATTERN = 8867;
constexpr unsigned ID_RESET_ALL_PATTERNS = 8868;
constexpr unsigned IDC_BRUSH_SELECTOR = 10873;
constexpr unsigned IDC_PATTERN_SELECTOR = 10897;

// The strips of the pickers' cells: the 30 built-in brushes and the pattern list's pictures side
// by side; null images when they cannot be had.
QImage CreateBrushStripBitmap();
QImage CreatePatternStripBitmap();

// What both pickers share: the face, the drop-down and a pick.
class CSelectorBase : public QWidget {
    Q_OBJECT
public:
    // False for a cell count below 1 (the strip is shared out among the cells) and when the
    // drop-down cannot be made.
    bool CreateSelector(const QRect& rect, int columns, int rows, const QImage& strip, int cellCount, QWidget* parent,
        unsigned id, const QString& names);

    platform::CSelectorPopup* Popup() const { return popup_; }
    unsigned ControlId() const { return id_; }
    int Current() const { return current_; }
    bool IsPressed() const { return pressed_; }
    bool IsDropped() const { return dropped_; }
    bool IsHot() const { return hot_; }
    const QImage& Strip() const { return strip_; }

    // WM_CELLPICKED: the picked value and cell; a value of 0 or more is applied.
    void OnCellPicked(int value, int cell);
    // The process-wide current index shown again.
    void RefreshCurrent();

protected:
    explicit CSelectorBase(QWidget* parent);

    virtual int processIndex() const = 0;
    virtual void applyPick(int value) = 0;
    // Where the drop-down opens, in screen coordinates.
    virtual QPoint popupPlace() const;
    virtual void onFacePressed() { }
    virtual void onFaceReleased() { }

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

    platform::CSelectorPopup* popup_ = nullptr;
    QImage strip_;
    QSize cell_;
    unsigned id_ = 0;
    int current_ = 0;
    int currentCell_ = 0;
    bool pressed_ = false;
    bool dropped_ = false;
    bool hot_ = false;
    bool facePress_ = false;
    // Shown in place of a cell when there is no strip: the foreground colour when the picker was made.
    platform::COLORREF foreground_ = 0;
};

class CBrushSelector : public CSelectorBase {
    Q_OBJECT
public:
    explicit CBrushSelector(QWidget* parent = nullptr);
    // Takes the brush stored for this control's id (5 when there is none) as the current brush.
    bool Create(const QRect& rect, int columns, int rows, const QImage& strip, int cellCount, QWidget* parent,
        unsigned id, const QString& names = {});

protected:
    int processIndex() const override;
    void applyPick(int value) override;
    // Below and left-aligned, but kept on the screen.
    QPoint popupPlace() const override;
    void onFacePressed() override;
    void onFaceReleased() override;

private:
    void endCustomBrush();
};

// The one place every pattern picker hears that the pattern list changed (a pattern replaced, or
// all reset), so that each shows the new pictures and names.
platform::ChangeNews& PatternListNews();

class CPatternSelector : public CSelectorBase {
    Q_OBJECT
public:
    explicit CPatternSelector(QWidget* parent = nullptr);
    bool Create(const QRect& rect, int columns, int rows, const QImage& strip, int cellCount, QWidget* parent,
        unsigned id, const QString& names);

    // WM_CELLCONTEXTMENU: the pattern menu for the cell at the screen point.
    void OnCellContextMenu(int cell, QPoint screen);
    void ChangePattern();
    void ResetAllPatterns();
    // WM_REFRESHLIST: a new strip and names from the pattern list.
    void OnRefreshList();
    int ContextCell() const { return contextCell_; }

    // How the pattern menu asks the user (tests answer for it): the chosen command or 0.
    using MenuChooser = std::function<unsigned(QWidget* owner, QPoint screen)>;
    static MenuChooser SetMenuChooser(MenuChooser chooser);

protected:
    int processIndex() const override;
    void applyPick(int value) override;

private:
    int contextCell_ = 0;
};

} // namespace engine
