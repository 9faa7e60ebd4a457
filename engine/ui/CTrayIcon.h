// The editor's notification-area icon, its two splash windows, and the screen test its dialogs
// use before restoring a saved position.
#pragma once

#include "platform/screen.h"

#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace engine {

using platform::IsPointOnScreen;

constexpr unsigned kTrayIconId = 900;
constexpr int kTrayTipLength = 127;
// Mouse messages the icon reports.
constexpr unsigned kTrayRightButtonUp = 517;
constexpr unsigned kTrayDoubleClick = 515;
// The message the icon's owner gets for the icon's mouse messages (icon id, mouse message).
constexpr unsigned kTrayNotifyMessage = 1024;
// The tray menu's commands.
constexpr unsigned ID_TRAY_RESTORE = 41026;
constexpr unsigned ID_TRAY_MAXIMIZE = 41046;
constexpr unsigned ID_TRAY_ABOUT = 57664;
constexpr unsigned ID_TRAY_EXIT = 41027;

class CTrayIcon : public QObject {
    Q_OBJECT
public:
    CTrayIcon();
    ~CTrayIcon() override;

    // The window that receives the menu's commands.
    void SetNotificationWnd(QWidget* window) { notify_ = window; }

    // A string id gives the tip and the icon; 0 removes the icon.
    int SetIcon(unsigned resourceId);
    // Shows or changes the icon, or (a null icon) removes it; the tip is cut to 127 characters.
    // 1 when done (and when there is nothing to remove), 0 when the desktop has no tray.
    int SetIcon(const QIcon& icon, const QString& tip);
    // 1 when handled: a right-button release opens the menu, a double click runs its first item.
    int OnTrayNotification(unsigned id, unsigned message);

    bool visible() const { return shown_; }
    QString tip() const { return tip_; }
    QMenu* openMenu() const { return menu_.get(); }

    // The tray menu (menu 900), its first item the default.
    static std::unique_ptr<QMenu> LoadTrayMenu();
    // Whether the desktop has a notification area; tests put their own answer in.
    static std::function<bool()>& trayAvailable();

signals:
    // A command for the notification window, as a menu choice sends it.
    void command(unsigned id);
    // The menu is about to open: its owner sets its items' texts and states.
    void menuOpening(QMenu* menu);

private:
    QPointer<QWidget> notify_;
    QSystemTrayIcon* tray_ = nullptr;
    std::unique_ptr<QMenu> menu_;
    QString tip_;
    bool shown_ = false;
};

// A bitmap that shows until its timer runs out.
class CSplashWnd : public QWidget {
    Q_OBJECT
public:
    // Shows the picture at its own size for `milliseconds`, then goes (0: until closed).
    CSplashWnd(const QPixmap& picture, int milliseconds, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QPixmap picture_;
    int timer_ = 0;
};

// A bitmap with a line of text that can fade out when it hides.
class CSplashScreenEx : public QWidget {
    Q_OBJECT
public:
    static constexpr unsigned kFadeOut = 0x2;

    CSplashScreenEx(const QPixmap& picture, QWidget* parent = nullptr);

    void SetText(const QString& text, const QRect& rect, int alignment, const QColor& colour);
    void SetStyle(unsigned style) { style_ = style; }
    // Hides after `milliseconds`.
    void ShowFor(int milliseconds);
    // With the fade style the picture fades over 200 ms, drawn by the window itself; then the
    // window goes.
    void Hide();

    double opacity() const { return opacity_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QPixmap picture_;
    QString text_;
    QRect textRect_;
    int alignment_ = Qt::AlignCenter;
    QColor textColour_ = Qt::black;
    unsigned style_ = 0;
    double opacity_ = 1.0;
    int timer_ = 0;
    int fadeTimer_ = 0;
    qint64 fadeStart_ = 0;
};

} // namespace engine
