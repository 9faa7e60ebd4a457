// The main frame's outlook bar and caption bar.
#include "app/shell/ui/Bars.h"

#include "app/res/resource.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPropertyAnimation>

namespace app {

CMyOutlookBar::CMyOutlookBar(QWidget* parent) : QToolBox(parent)
{
    setObjectName(QString::number(res::ID_VIEW_OUTLOOKBAR));
    setProperty("bar", "outlook");
    connect(this, &QToolBox::currentChanged, this, &CMyOutlookBar::animatePage);
}

void CMyOutlookBar::animatePage(int index)
{
    QWidget* page = widget(index);
    // A page added before the bar is on screen has nothing to fade in from.
    if (!animation_ || !page || !isVisible())
        return;
    // The effect goes when the fade ends, so a shown page draws as plainly as any other.
    auto* fade = new QGraphicsOpacityEffect(page);
    page->setGraphicsEffect(fade);
    auto* animation = new QPropertyAnimation(fade, "opacity", page);
    animation->setObjectName("pageAnimation");
    animation->setDuration(200);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    connect(animation, &QPropertyAnimation::finished, page, [page] { page->setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

CCaptionBar::CCaptionBar(QWidget* parent) : QFrame(parent), button_(new QToolButton(this)), icon_(new QLabel(this))
{
    setObjectName(QString::number(res::ID_VIEW_CAPTION_BAR));
    setProperty("bar", "caption");
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Plain);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    button_->setObjectName("captionButton");
    button_->setArrowType(Qt::DownArrow);
    button_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button_->setAutoRaise(true);
    layout->addWidget(button_);
    layout->addStretch(1);
    icon_->setObjectName("captionIcon");
    layout->addWidget(icon_);
    connect(button_, &QToolButton::clicked, this, [this] { emit commandPressed(commandId_); });
}

void CCaptionBar::SetShortcut(const QString& text, unsigned commandId, const QPixmap& icon)
{
    commandId_ = commandId;
    button_->setText(text);
    icon_->setPixmap(icon);
    repaint();
}

} // namespace app
