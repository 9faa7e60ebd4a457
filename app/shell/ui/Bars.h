// The main frame's outlook bar of project types and its caption bar.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QToolBox>
#include <QToolButton>

namespace app {

// The navigation bar on the left; one page of large shortcut buttons.
class CMyOutlookBar : public QToolBox {
    Q_OBJECT
public:
    explicit CMyOutlookBar(QWidget* parent = nullptr);
    // The name the bar goes by among the frame's panes.
    static QString PaneName() { return QStringLiteral("Outlook Bar"); }
    // With animation on, a page the user opens fades in instead of appearing at once.
    void EnableAnimation(bool on) { animation_ = on; }
    bool IsAnimationEnabled() const { return animation_; }

private:
    void animatePage(int index);

    bool animation_ = true;
};

// The bar across the top of the client area naming the current project type: a button with
// a drop-down arrow on the left, the type's small icon on the right.
class CCaptionBar : public QFrame {
    Q_OBJECT
public:
    explicit CCaptionBar(QWidget* parent = nullptr);
    // Puts the text and command on the button and the icon on the right; redraws at once.
    void SetShortcut(const QString& text, unsigned commandId, const QPixmap& icon);
    QString buttonText() const { return button_->text(); }
    unsigned commandId() const { return commandId_; }
    void SetButtonEnabled(bool on) { button_->setEnabled(on); }

signals:
    void commandPressed(unsigned commandId);

private:
    QToolButton* button_;
    QLabel* icon_;
    unsigned commandId_ = 0;
};

} // namespace app
