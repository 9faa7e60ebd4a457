// The style dialogs' profile sections: read when a dialog is built (values outside a field's
// range are brought inside it), written whole on OK.
#pragma once

#include "engine/document/StyleDialogs.h"

namespace engine {

// Glow and Neon keep their values apart.
const char* GlowSection(int mode);

void LoadStyleValues(CFuzzyBorderDlg& values);
void LoadStyleValues(CDecorativeBorderDlg& values);
void LoadStyleValues(CDropShadowDlg& values);
void LoadStyleValues(CGlowDlg& values); // by its mode
void LoadStyleValues(CRoundCornersDlg& values);

void SaveStyleValues(const CFuzzyBorderDlg& values);
void SaveStyleValues(const CDecorativeBorderDlg& values);
void SaveStyleValues(const CDropShadowDlg& values);
void SaveStyleValues(const CGlowDlg& values);
void SaveStyleValues(const CRoundCornersDlg& values);

} // namespace engine
