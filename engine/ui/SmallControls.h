// Small controls of the engine's control library: a two-colour static text, a hyperlink, the
// large flat button of a places bar, and the loader of the desktop's visual style.
#pragma once

#include "engine/core/ui/DibPaint.h"
#include "platform/gdi.h"

#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace engine {

// Static text in one of two colours of its own, on a transparent background.
class CStaticColor : public QLabel {
    Q_OBJECT
public:
    explicit CStaticColor(QWidget* parent = nullptr);

    platform::COLORREF m_crNormal;
    platform::COLORREF m_crAlternate;
    bool m_bUseAlternate = false;
    std::string m_strText; // for the owner

    platform::COLORREF CurrentColor() const { return m_bUseAlternate ? m_crAlternate : m_crNormal; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Only web and mail links are handed to the desktop: anything else (a file, a program, text
// that a shell would expand, an option for the opener) opens nothing.
bool IsOpenableLink(const std::string& link);

// A static control that opens its link (or, without one, its own text) on a click.
class CStaticLink : public QLabel {
    Q_OBJECT
public:
    explicit CStaticLink(QWidget* parent = nullptr);

    std::string m_link;
    bool m_bVisited = false;

    // What opens a link; xdg-open with the link as its only argument unless a test replaces it.
    std::function<bool(const std::string&)> opener;

    // The click: opens the link, or beeps and stays unvisited when it cannot.
    void OnClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// A large flat button: a 32 x 32 icon over a caption, lit under the mouse, marked once chosen.
class CFlatImageButton : public QWidget {
    Q_OBJECT
public:
    explicit CFlatImageButton(QWidget* parent = nullptr);

    // The target of the command is the parent's parent; the icon comes from the list.
    bool Create(const std::string& caption, const QRect& rect, QWidget* parent, unsigned id,
        const std::vector<QPixmap>* images, int image);
    void SetSelected(bool selected);

    QWidget* m_pTarget = nullptr;
    bool m_bSelected = false;
    int m_nImage = 0;
    std::string m_strCaption;
    unsigned m_nID = 0;
    bool m_bHover = false;
    bool m_bPressed = false;
    // The owner switches the button on after Create.
    bool m_bEnabled = false;

signals:
    // The button's command, queued to its target as a posted command is.
    void command(unsigned id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const std::vector<QPixmap>* images_ = nullptr;
};

// The desktop's visual styles. Linux has no visual-style module that these queries could read,
// so no theme ever opens and every drawing that asks falls back to the classic look.
class CThemeLoader {
public:
    CThemeLoader() = default;
    virtual ~CThemeLoader() { Close(); }

    void Close() { CloseTheme(); }
    bool Open(QWidget* window, const std::wstring& classList);
    void CloseTheme() { themeOpen_ = false; }
    bool IsOpen() const { return themeOpen_; }

    bool GetThemeColor(int part, int state, int property, platform::COLORREF* out) const;
    bool GetThemeEnumValue(int part, int state, int property, int* out) const;
    bool GetThemeInt(int part, int state, int property, int* out) const;
    bool GetThemeMargins(int part, int state, int property, int out[4]) const;
    bool GetThemeFilename(int part, int state, int property, wchar_t* buffer, int length) const;
    // Null: there is no theme file to take the bitmap from.
    QPixmap LoadThemeBitmap(const std::wstring& name) const;

    // The resource name a theme image file name is kept under in a style file: every '\' and
    // every '.' becomes '_'.
    static std::string ThemeBitmapResourceName(const std::wstring& name);

private:
    bool themeOpen_ = false;
};

} // namespace engine
