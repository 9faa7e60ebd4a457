// The main program's percentage bar: drags reported to the parent as window messages too.
#include "app/shell/ui/PercentageCtrl.h"

#include "app/shell/messages.h"
#include "app/shell/ui/WindowMessage.h"

#include <QCoreApplication>

namespace app {

CPercentageCtrl::CPercentageCtrl(QWidget* parent)
    : platform::CPercentageCtrl(parent)
{
    connect(this, &CPercentageCtrl::percentageChanged, this, [this](int index) { tellParent(PERCENTAGE_CHANGED, index); });
    connect(this, &CPercentageCtrl::percentageDrop, this, [this](int index) { tellParent(PERCENTAGE_DROP, index); });
}

void CPercentageCtrl::tellParent(platform::UINT message, int dragIndex)
{
    if (QWidget* owner = parentWidget()) {
        WindowMessageEvent event(message, reinterpret_cast<platform::WPARAM>(this), dragIndex);
        QCoreApplication::sendEvent(owner, &event);
    }
}

} // namespace app
