// The controls of the engine's dialogs and panels that the main program's windows are made of
// too: numeric edit and spin, slider edit, percentage bar. The engine's slider edit opens its
// pop-up from its button, not under the mouse.
#pragma once

#include "platform/ui/numedit.h"
#include "platform/ui/percentagectrl.h"
#include "platform/ui/slideredit.h"

namespace engine {

using platform::CNumEdit;
using platform::CNumSpinCtrl;

using platform::WM_SLIDERCLOSED;
using platform::WM_SLIDERVALUECHANGED;
using platform::wcSliderPopup;

class wcSliderButton : public platform::wcSliderButton {
public:
    explicit wcSliderButton(QWidget* parent = nullptr, bool buttonAtLeft = false)
        : platform::wcSliderButton(parent, buttonAtLeft)
    {
        SetPopupAnchor(PopupAnchor::Button);
    }
};

using platform::CPercentageCtrl;
using platform::PercentageData;
using platform::PercentageTextColour;

} // namespace engine
