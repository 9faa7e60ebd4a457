// Texts and buttons of the photo document's dialogs by their ids.
#include "app/document/ui/DialogControls.h"

#include "app/res/resource.h"
#include "app/res/strings.h"

#include <QPushButton>

namespace app {

QString ResourceText(unsigned id)
{
    return QString::fromStdString(AppStringTable().Get(id));
}

QPushButton* MakeButton(const QString& label, int id, QWidget* parent)
{
    auto* button = new QPushButton(label, parent);
    button->setObjectName(QString::number(id));
    return button;
}

} // namespace app
