// Step 6 of an export: the photos copied into a folder of the user's, renamed on request.
#pragma once

#include "app/wizard/ui/COutputPage.h"

namespace app {

class CToPage : public COutputPage {
    Q_OBJECT
public:
    CToPage();

protected:
    void OnRunCompleted() override;
};

} // namespace app
