// The editor's notification-area icon and splash windows.
#include "engine/ui/CTrayIcon.h"

#include "engine/core/Utilities.h"

#include <QCursor>
#include <QDateTime>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTimerEvent>

namespace engine {

namespace {

// The editor's small icon: a framed picture.
QIcon EditorIcon()
{
    QPixmap icon(16, 16);
    icon.fill(Qt::transparent);
    QPainter dc(&icon);
    dc.fillRect(1, 2, 14, 12, QColor(40, 90, 170));
    dc.fillRect(3, 8, 10, 4, QColor(60, 150, 80));
    dc.setPen(Qt::white);
    dc.drawRect(1, 2, 13, 11);
    return QIcon(icon);
}

} // namespace

std::function<bool()>& CTrayIcon::trayAvailable()
{
    static std::function<bool()> available = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    return available;
}

CTrayIcon::CTrayIcon()
    : tip_(QString::fromStdString(LoadResCString(kTrayIconId)).left(kTrayTipLength))
{
}

CTrayIcon::~CTrayIcon()
{
    SetIcon(QIcon(), QString());
}

std::unique_ptr<QMenu> CTrayIcon::LoadTrayMenu()
{
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QString::number(kTrayIconId));
    auto add = [&](const char* text, unsigned id) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::number(id));
        action->setData(id);
    };
    add("&Restore Image Quillory", ID_TRAY_RESTORE);
    add("&Maximize Image Quillory", ID_TRAY_MAXIMIZE);
    menu->addSeparator();
    add("&About Image Quillory", ID_TRAY_ABOUT);
    add("E&xit Image Quillory", ID_TRAY_EXIT);
    return menu;
}

int CTrayIcon::SetIcon(unsigned resourceId)
{
    if (resourceId == 0)
        return SetIcon(QIcon(), QString());
    return SetIcon(EditorIcon(), QString::fromStdString(LoadResCString(resourceId)));
}

int CTrayIcon::SetIcon(const QIcon& icon, const QString& tip)
{
    if (icon.isNull()) {
        if (!shown_)
            return 1;
        delete tray_;
        tray_ = nullptr;
        shown_ = false;
        return 1;
    }
    if (!tip.isNull())
        tip_ = tip.left(kTrayTipLength);
    // Without a notification area the icon could never be clicked to bring the editor back.
    if (!trayAvailable()()) {
        delete tray_;
        tray_ = nullptr;
        shown_ = false;
        return 0;
    }
    if (!tray_) {
        tray_ = new QSystemTrayIcon(this);
        // The desktop's notification area reports a click as Trigger, and many (those that speak
        // D-Bus) never report a double click; where one is reported, its first click already came
        // as Trigger. So the click is the icon's double click, and a double click adds nothing:
        // answering both would show the window and hide it again.
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Context)
                OnTrayNotification(kTrayIconId, kTrayRightButtonUp);
            else if (reason == QSystemTrayIcon::Trigger)
                OnTrayNotification(kTrayIconId, kTrayDoubleClick);
        });
    }
    tray_->setIcon(icon);
    tray_->setToolTip(tip_);
    tray_->show();
    shown_ = true;
    return 1;
}

int CTrayIcon::OnTrayNotification(unsigned id, unsigned message)
{
    if (id != kTrayIconId || (message != kTrayRightButtonUp && message != kTrayDoubleClick))
        return 0;
    std::unique_ptr<QMenu> menu = LoadTrayMenu();
    QAction* first = menu->actions().value(0);
    if (!first)
        return 0;
    if (message == kTrayRightButtonUp) {
        menu->setDefaultAction(first);
        if (notify_)
            notify_->activateWindow();
        connect(
            menu.get(), &QMenu::triggered, this, [this](QAction* action) { emit command(action->data().toUInt()); });
        emit menuOpening(menu.get());
        // Opened without a loop of its own; the menu lives until the next one replaces it.
        menu->popup(QCursor::pos());
        menu_ = std::move(menu);
    } else {
        emit command(first->data().toUInt());
    }
    return 1;
}

CSplashWnd::CSplashWnd(const QPixmap& picture, int milliseconds, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
    , picture_(picture)
{
    setAttribute(Qt::WA_DeleteOnClose);
    resize(picture.size());
    if (milliseconds > 0)
        timer_ = startTimer(milliseconds);
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter(this).drawPixmap(0, 0, picture_);
}

void CSplashWnd::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timer_)
        return QWidget::timerEvent(event);
    killTimer(timer_);
    timer_ = 0;
    close();
}

CSplashScreenEx::CSplashScreenEx(const QPixmap& picture, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
    , picture_(picture)
{
    setAttribute(Qt::WA_DeleteOnClose);
    resize(picture.size());
}

void CSplashScreenEx::SetText(const QString& text, const QRect& rect, int alignment, const QColor& colour)
{
    text_ = text;
    textRect_ = rect;
    alignment_ = alignment;
    textColour_ = colour;
    update();
}

void CSplashScreenEx::ShowFor(int milliseconds)
{
    show();
    timer_ = startTimer(milliseconds);
}

void CSplashScreenEx::Hide()
{
    if (timer_) {
        killTimer(timer_);
        timer_ = 0;
    }
    if (!(style_ & kFadeOut) || !isVisible()) {
        close();
        return;
    }
    fadeStart_ = QDateTime::currentMSecsSinceEpoch();
    if (!fadeTimer_)
        fadeTimer_ = startTimer(16);
}

void CSplashScreenEx::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    // Fading: the picture goes over to the plain window colour.
    dc.fillRect(rect(), palette().color(QPalette::Window));
    dc.setOpacity(opacity_);
    dc.drawPixmap(0, 0, picture_);
    dc.setPen(textColour_);
    dc.drawText(textRect_, alignment_, text_);
}

void CSplashScreenEx::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == timer_) {
        Hide();
        return;
    }
    if (event->timerId() != fadeTimer_)
        return QWidget::timerEvent(event);
    const qint64 elapsed = QDateTime::currentMSecsSinceEpoch() - fadeStart_;
    opacity_ = std::max(0.0, 1.0 - elapsed / 200.0);
    repaint();
    if (opacity_ <= 0) {
        killTimer(fadeTimer_);
        fadeTimer_ = 0;
        close();
    }
}

} // namespace engine
