// The engine's own tool tip: a top-most pop-up fed with the owner's mouse and key events, shown
// below the cursor after a delay, with texts of two parts that a click on the tip switches.
#pragma once

#include "platform/gdi.h"
#include "platform/messages.h"
#include "platform/strings.h"

#include <QFont>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace engine {

class CPopupTipWnd;

constexpr int TTN_NEEDTEXTA = -520;
// As a tool's text: ask the owner each time the tip is shown.
inline const char* const LPSTR_TEXTCALLBACK = reinterpret_cast<const char*>(-1);
constexpr platform::COLORREF CLR_DEFAULT = 0xFF000000;

struct NMHDR {
    QWidget* hwndFrom;
    platform::UINT idFrom;
    int code;
};

// What the owner fills when asked for a tool's text: a text of its own, its 80-character buffer,
// or (with hinst set) a string-resource id in lpszText to be loaded from that table.
struct TOOLTIPTEXTA {
    NMHDR hdr;
    const char* lpszText;
    char szText[80];
    const platform::StringTable* hinst;
    platform::UINT uFlags;
};

// Where the tip's timers run and where it finds the cursor and the screen; tests put a clock of
// their own in its place.
class TipClock {
public:
    virtual ~TipClock() = default;
    // Timer `id` calls tip.OnTimer(id) every `ms` until killed; starting it again restarts it.
    virtual void Start(CPopupTipWnd& tip, int id, unsigned ms) = 0;
    virtual void Kill(int id) = 0;
    virtual QPoint CursorPos() const = 0;
    virtual QSize ScreenSize() const = 0;
};

struct TipTool {
    QPointer<QWidget> window;
    platform::UINT id = 0;
    QRect rect; // in the owner's client coordinates
    bool textFromOwner = false;
    std::string text;
    int textWidth = 0;
    platform::COLORREF textColour = CLR_DEFAULT;
    platform::COLORREF backColour = CLR_DEFAULT;
    long param = 0;
};

class CPopupTipWnd : public QWidget {
    Q_OBJECT
public:
    CPopupTipWnd();
    ~CPopupTipWnd() override;

    // Makes the hidden tip window owned by the owner and starts relaying the events of the owner
    // and its children to RelayEvent.
    bool Create(QWidget* owner);
    // Text LPSTR_TEXTCALLBACK asks the owner; without a rectangle the tool's whole window is the
    // hot area; a given rectangle is in the tool window's coordinates.
    bool AddTool(QWidget* tool, const char* text, const QRect* rect, platform::UINT id);
    void RelayEvent(QObject* target, QEvent* event);
    bool SetFont(const QFont* font, bool redraw);
    static QFont GetStatusFont();
    virtual QRect CalcTextRect(const std::string& text, int width) const;
    virtual QRect CalcTipRect(QPoint point, const TipTool& tool, QRect textRect) const;
    void OnTimer(int id);

    // Null for the tip's own timers and the real cursor and screen.
    void SetClock(TipClock* clock);

    const TipTool* CurrentTool() const { return m_current; }
    bool IsHidden() const { return m_hidden; }
    bool SecondPart() const { return m_secondPart; }
    bool TwoPartText() const { return m_twoPart; }
    // The text the tip shows now (with the spaces of a two-part text's arrow).
    std::string ShownText() const { return m_shownText; }

signals:
    // The owner fills the record; connect directly.
    void NeedText(platform::UINT toolId, engine::TOOLTIPTEXTA* record);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    TipTool* toolAt(QPoint ownerPoint);
    TipTool* toolUnderCursor();
    bool cursorOverTip(QPoint screenPoint) const;
    void start(TipTool* tool);
    void hideTip();
    void showAt(QPoint point, bool secondPart);
    std::string composeText();
    TipClock& clock() const;

    QPointer<QWidget> m_owner;
    int m_margins[4] = { 2, 2, 3, 3 };
    int m_defaultTextWidth = 0;
    QPoint m_offset { 0, 20 };
    bool m_systemFont = true;
    TipTool* m_current = nullptr;
    unsigned m_tick = 500;
    unsigned m_autoPop = 10000;
    unsigned m_shownTime = 0;
    unsigned m_initialDelay = 500;
    bool m_enabled = true;
    bool m_hidden = false;
    bool m_twoPart = false;
    bool m_secondPart = false;
    platform::COLORREF m_defaultBack = CLR_DEFAULT;
    platform::COLORREF m_defaultText = CLR_DEFAULT;
    std::vector<std::unique_ptr<TipTool>> m_tools;
    std::string m_shownText;
    std::unique_ptr<TipClock> m_ownClock;
    TipClock* m_clock = nullptr;
};

} // namespace engine
