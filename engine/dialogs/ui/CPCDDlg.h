// The Photo CD size question: which of the seven sizes of a Kodak Photo CD picture to read.
#pragma once

#include "platform/ui/pcddlg.h"

namespace engine {

// Dialog 397 "Kodak Photo CD": the shared Photo CD size dialog under the engine's number and
// caption. DoModal gives 1 (OK) with the chosen size in m_selectedIndex, or 2 (Cancel); OK on
// 64Base, which no image pack holds, keeps the dialog open with a message.
class CPCDDlg : public platform::CPCDDlg {
    Q_OBJECT
public:
    explicit CPCDDlg(QWidget* parent = nullptr);
};

} // namespace engine
