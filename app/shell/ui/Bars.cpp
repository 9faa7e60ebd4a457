// The main frame's outlook bar and caption bar.
#include "app/shell/ui/Bars.h"

#include "app/res/resource.h"

#include <QHBoxLayout>

namespace app {

CMyOutlookBar::CMyOutlookBar(QWidget* parent) : QToolBox(parent)
{
    setObjectName(QString::number(res::ID_VIEW_OUTLOOKBAR));
    setProperty("bar", "outlook");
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
