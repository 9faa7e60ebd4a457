// The side-panel tab strip: a band of trapezoid tabs hanging from a top line, with scroll buttons
// at its left end, tool tips, in-place renaming, and moving or copying tabs by dragging. The
// object holds the tabs and creates its window only in Create, so a strip that is merely
// constructed (as the hidden editor frame's is) makes no widget.
#pragma once

#include "platform/gdi.h"

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QPolygon>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QTimer;
class QWidget;

namespace engine {

// Control styles.
constexpr unsigned TBTS_EQUALWIDTH = 0x01;
constexpr unsigned TBTS_FOURBUTTONS = 0x02;
constexpr unsigned TBTS_AUTOHIDEBUTTONS = 0x04;
constexpr unsigned TBTS_TOOLTIPS = 0x08;
constexpr unsigned TBTS_MULTIMARK = 0x10;
constexpr unsigned TBTS_EDITLABELS = 0x20;
constexpr unsigned TBTS_DRAGMOVE = 0x40;
constexpr unsigned TBTS_DRAGCOPY = 0x80;

// Notification codes.
constexpr unsigned TBTN_CLICK = 1;
constexpr unsigned TBTN_RCLICK = 2;
constexpr unsigned TBTN_SELCHANGE = 3;
constexpr unsigned TBTN_MARKCHANGE = 4;
constexpr unsigned TBTN_MOVED = 5;
constexpr unsigned TBTN_COPIED = 6;
constexpr unsigned TBTN_ENDLABELEDIT = 7;
constexpr unsigned TBTN_OUTOFMEMORY = 8;

// Hit codes besides tab indexes.
constexpr int TBHT_FIRST = -1;
constexpr int TBHT_PREVIOUS = -2;
constexpr int TBHT_NEXT = -3;
constexpr int TBHT_LAST = -4;
constexpr int TBHT_NOWHERE = -5;

// Error results.
constexpr int TBERR_NOMEMORY = -1;
constexpr int TBERR_RANGE = -2;
constexpr int TBERR_NOEDIT = -3;
constexpr int TBERR_NOMULTIMARK = -4;
constexpr int TBERR_NOTSELECTED = -5;
constexpr int TBERR_EDITING = -6;
constexpr int TBERR_TOOLONG = -7;
constexpr int TBERR_NOTOOLTIPS = -8;
constexpr int TBERR_TOOLTIPWINDOW = -9;

constexpr int kMaxInsertedCaption = 29;
constexpr int kMaxRenamedCaption = 30;

#pragma pack(push, 1)
struct NMTOOLBOXTAB {
    QObject* hwndFrom;
    unsigned idFrom;
    unsigned code;
    int index;
    char caption[30];
    std::uint32_t itemData;
    platform::RECT textRect;
    int x, y;
    int selected;
    int marked;
};
#pragma pack(pop)

struct ToolBoxTabItem {
    QString caption;
    std::uint32_t itemData = 0;
    platform::RECT tabRect {};
    platform::RECT textRect {};
    QPolygon region; // six points, winding fill
    std::uint8_t shape = 0;
    bool selected = false;
    bool marked = false;
    bool markChanged = false;
    QString toolTip; // follows its tab
};

class ToolBoxTabWindow;
class RenameFilter;

class CToolBoxTabCtrl : public QObject {
    Q_OBJECT
public:
    CToolBoxTabCtrl();
    ~CToolBoxTabCtrl() override;

    bool Create(unsigned style, const QRect& rect, QWidget* parent, unsigned id);
    QWidget* window() const;

    int InsertItem(int index, const QString& caption, std::uint32_t itemData);
    int DeleteItem(int index);
    int GetItemData(int index, std::uint32_t& value) const;
    int SetItemData(int index, std::uint32_t value);
    int SetItemToolTip(int index, const QString& text);
    int SelectItem(int index) { return SetCurSel(index, false, false); }
    int SetCurSel(int index, bool byUser, bool ctrl);
    int UnselectItem(int index, int flag);
    int MoveItem(int from, int to, bool notify);
    int CopyItem(int from, int to, bool notify);
    int EditLabel(int index, bool byMouse);
    int HitTest(int x, int y) const;
    void SetFont(const QFont& font, bool redraw);
    void SetDragCursors(const QCursor& move, const QCursor& copy);
    bool ModifyStyle(unsigned remove, unsigned add);
    void UpdateLayout(int request, int index);
    int UpdateMarks(int index, bool byUser, bool ctrl);

    int GetItemCount() const { return static_cast<int>(tabs_.size()); }
    int GetCurSel() const { return m_nSelected; }
    int buttonState(int button) const { return m_nButtonState[button]; }
    const ToolBoxTabItem& item(int index) const { return *tabs_[index]; }
    QLineEdit* renameBox() const;
    QString buttonToolTip(int hit) const { return buttonTips_[-hit - 1]; }

    // The unique caption a copy of `caption` gets among the present tabs.
    QString UniqueCopyCaption(const QString& caption) const;
    // The four 8 x 7 arrow glyphs (first, previous, next, last) side by side, one bit a pixel,
    // 0 a glyph pixel.
    static QImage ArrowGlyphs();

signals:
    // Every user action; a non-zero *reply refuses a rename.
    void notify(const engine::NMTOOLBOXTAB& info, int* reply);

private:
    friend class ToolBoxTabWindow;
    friend class RenameFilter;

    int clientWidth() const;
    int clientHeight() const;
    int buttonAreaWidth() const;
    int MeasureTabs();
    void PositionTabs(int x0);
    void RebuildRegion(ToolBoxTabItem& tab) const;
    void PositionLabelEditor(int x0, int index);
    // Places an open rename box over the tab it renames again.
    void followRename();
    int Notify(unsigned code, int index, int x = 0, int y = 0);
    int PressAt(int hit, int x, int y);
    void Step(int hit);
    void OnTimer(int id);
    void OnMouseMove(int x, int y, bool leftDown);
    void OnMouseLeave();
    void OnLButtonUp();
    void OnDoubleClick(int x, int y);
    void Paint(QPainter& dc);
    void DrawTab(QPainter& dc, const ToolBoxTabItem& tab, const QFont& font) const;
    void DrawArrowGlyph(QPainter& dc, int x, int y, int glyph, int colourIndex) const;
    // The rename box's end: commit (after the owner agreed) or cancel.
    bool AskEndRename();
    void CommitRename();
    void CancelRename();
    void CloseRenameBox(const QString& caption);
    bool FilterRenameEvent(QObject* watched, QEvent* event);
    void repaint();
    void ReadTheme();

    enum class DragCursor { None, Move, Copy };

    std::optional<QCursor> moveCursor_, copyCursor_;
    QFont normalFont_, boldFont_;
    int m_nSelected = -1;
    int m_nFirstVisible = 0;
    int m_nDropIndex = 0;
    std::array<int, 4> m_nButtonState { 0, 0, 0, 0 }; // first, previous, next, last
    int m_nPressed = TBHT_NOWHERE;
    std::int64_t m_dwLastStep = 0;
    std::array<QColor, 4> glyphColours_ {};
    QImage arrowGlyphs_;
    std::array<QString, 4> buttonTips_;
    bool toolTipsCreated_ = false;
    int m_nLastReported = -1;
    std::vector<std::unique_ptr<ToolBoxTabItem>> tabs_;
    unsigned style_ = 0;
    unsigned id_ = 0;
    DragCursor dragCursor_ = DragCursor::None;
    QPointer<ToolBoxTabWindow> window_;
    QPointer<QLineEdit> renameBox_;
    int renameIndex_ = -1;
    QString renameOldCaption_;
    // Ctrl as the latest mouse or key event of the strip found it.
    bool ctrl_ = false;

public:
    int pressed() const { return m_nPressed; }
    int dropIndex() const { return m_nDropIndex; }
};

} // namespace engine
