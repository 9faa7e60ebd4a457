// Small controls of the dialogs: a hyperlink text, a self-coloured status text and a slider
// painted in one base colour.
#pragma once

#include "platform/gdi.h"

#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSlider>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace app {

// Static styles the controls read (the low byte is the static's type).
constexpr unsigned SS_LEFT = 0x0;
constexpr unsigned SS_CENTER = 0x1;
constexpr unsigned SS_RIGHT = 0x2;
constexpr unsigned SS_ICON = 0x3;
constexpr unsigned SS_BLACKFRAME = 0x7;
constexpr unsigned SS_NOTIFY = 0x100;
constexpr unsigned SS_CENTERIMAGE = 0x200;
constexpr unsigned SS_TYPEMASK = 0xFF;

QColor ToQColor(platform::COLORREF color);

// A text that works as a hyperlink: underlined, blue, purple once a click has opened its target.
class CStaticLink : public QLabel {
    Q_OBJECT
public:
    explicit CStaticLink(QWidget* parent = nullptr);

    // The desktop's opener; tests put their own in. Returns the previous one.
    using Opener = std::function<bool(const std::string& target)>;
    static Opener SetOpener(Opener opener);

    void SetStyle(unsigned style) { m_style = style; }
    // The static's style gained SS_NOTIFY on its first colouring.
    bool HasNotify() const { return m_style & SS_NOTIFY; }
    void SetLink(const std::string& target) { m_link = target; }
    bool IsVisited() const { return m_bVisited; }
    // Opens the target as a click does.
    void OnClicked();
    // The link's colour now; on a background too dark for it the text is drawn lighter, in the
    // same hue, so that it reads.
    platform::COLORREF CurrentColor() const { return m_bVisited ? m_colorVisited : m_colorUnvisited; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    platform::COLORREF m_colorUnvisited;
    platform::COLORREF m_colorVisited;
    bool m_bVisited = false;
    std::string m_link;
    unsigned m_style = SS_LEFT;
};

// A text in its own colours and font that repaints at once when its text changes.
class CXColorStatic : public QWidget {
    Q_OBJECT
public:
    explicit CXColorStatic(QWidget* parent = nullptr);

    void SetStyle(unsigned style) { m_style = style; }
    // Sets the text and paints it before returning, so it shows while the caller keeps working.
    void SetWindowText(const QString& text);
    QString GetWindowText() const { return m_text; }
    void SetBackgroundColor(platform::COLORREF color, bool redraw = true);
    void SetTextColor(platform::COLORREF color, bool redraw = true);
    platform::COLORREF GetBackgroundColor() const { return m_background; }
    void SetIcon(const QIcon& icon) { m_icon = icon; }
    void SetImageList(std::vector<QPixmap> images, int index)
    {
        m_imageList = std::move(images);
        m_imageIndex = index;
    }
    void SetMargins(int left, int top)
    {
        m_leftMargin = left;
        m_topMargin = top;
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void redrawNow();

    QString m_text;
    platform::COLORREF m_textColor;
    platform::COLORREF m_background;
    int m_imageIndex = 0;
    int m_leftMargin = 0;
    int m_topMargin = 0;
    QIcon m_icon;
    std::vector<QPixmap> m_imageList;
    unsigned m_style = SS_LEFT;
};

// A slider painted in one base colour and shades of it, with a square at each end of the scale.
class CCustomDrawSliderCtrl : public QSlider {
    Q_OBJECT
public:
    explicit CCustomDrawSliderCtrl(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

    void SetColor(platform::COLORREF base);
    platform::COLORREF GetBaseColor() const { return m_crPrimary; }
    platform::COLORREF GetThumbBorderColor() const { return m_crHilite; }
    platform::COLORREF GetLightColor() const { return m_crMidShadow; }
    platform::COLORREF GetShadowColor() const { return m_crShadow; }
    platform::COLORREF GetDarkColor() const { return m_crDarkerShadow; }
    // The squares at the start and end of the scale, in client coordinates (inclusive corners
    // as left, top, right, bottom).
    QRect StartSquare() const;
    QRect EndSquare() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    platform::COLORREF m_crPrimary = 0;
    platform::COLORREF m_crHilite = 0;
    platform::COLORREF m_crMidShadow = 0;
    platform::COLORREF m_crShadow = 0;
    platform::COLORREF m_crDarkerShadow = 0;
    QBrush m_normalBrush;
    QBrush m_focusBrush;
};

} // namespace app
