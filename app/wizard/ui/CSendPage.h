// Step 6 of sending photos: the photos, renamed on request, attached to a new e-mail.
#pragma once

#include "app/wizard/ui/COutputPage.h"

namespace app {

class CSendPage : public COutputPage {
    Q_OBJECT
public:
    CSendPage();

protected:
    void OnRunCompleted() override;
};

} // namespace app
