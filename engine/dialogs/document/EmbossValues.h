// The Emboss and Bump Map dialog's profile values, one section for each mode: read when the
// dialog is built (values outside their ranges brought inside), written on OK.
#pragma once

#include "engine/document/FilterDialogs.h"

namespace engine {

void LoadEmbossValues(CEmbossDlg& values); // by its mode
void SaveEmbossValues(const CEmbossDlg& values);

} // namespace engine
