// The percentage bar as the main program uses it: its parent also hears of drags as the
// registered window messages PERCENTAGE_CHANGED and PERCENTAGE_DROP.
#pragma once

#include "platform/messages.h"
#include "platform/ui/percentagectrl.h"

namespace app {

using platform::kPercentClipLabels;
using platform::kPercentReadOnly;
using platform::kPercentShortenLabels;
using platform::kPercentVertical;
using platform::kPercentVerticalText;
using platform::PercentageData;
using platform::PercentageTextColour;

class CPercentageCtrl : public platform::CPercentageCtrl {
    Q_OBJECT
public:
    explicit CPercentageCtrl(QWidget* parent = nullptr);

private:
    void tellParent(platform::UINT message, int dragIndex);
};

} // namespace app
