// The view: asks for the wizard once the frame exists and keeps the wizard at its size.
#include "app/shell/ui/CTessalineView.h"

#include "app/res/resource.h"
#include "app/shell/messages.h"
#include "app/shell/ui/CMainFrame.h"
#include "app/shell/ui/HostedWizard.h"
#include "app/shell/ui/WindowMessage.h"

#include <QResizeEvent>

namespace app {

CTessalineView::CTessalineView(CMainFrame* frame) : QWidget(frame), frame_(frame)
{
    setObjectName(QString::number(res::AFX_IDW_PANE_FIRST));
}

void CTessalineView::OnInitialUpdate()
{
    PostWindowMessage(frame_, UM_DEFERRED_CREATE, reinterpret_cast<platform::WPARAM>(this), 0);
}

void CTessalineView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitWizard(event->size().width(), event->size().height());
}

bool CTessalineView::event(QEvent* event)
{
    // The wizard's least size follows its page: a wide page makes it wider than the view, and
    // the next, narrower page lets it take the view's size again.
    if (event->type() == QEvent::LayoutRequest)
        fitWizard(width(), height());
    return QWidget::event(event);
}

void CTessalineView::fitWizard(int width, int height)
{
    // Narrow sizes leave the wizard as it was, so its pages are never squeezed.
    HostedWizard* wizard = frame_->hostedWizard();
    if (width >= 300 && width > 1 && height > 1 && wizard && wizard->geometry() != QRect(0, 0, width, height)) {
        wizard->setGeometry(0, 0, width, height);
        wizard->update();
    }
}

} // namespace app
