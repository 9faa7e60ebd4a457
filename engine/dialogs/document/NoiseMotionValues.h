// The Add Noise and Motion Blur dialogs' profile values: read when a dialog is built (values
// outside their ranges brought inside), written on OK.
#pragma once

#include "engine/document/FilterDialogs.h"

#include <string>

namespace engine {

void LoadNoiseValues(CAddNoiseDlg& values);
void SaveNoiseValues(const CAddNoiseDlg& values);
void LoadMotionValues(CMotionBlurDlg& values);
void SaveMotionValues(const CMotionBlurDlg& values);

// The stored form of an angle: two decimals, left-aligned in six characters ("45.00 ").
std::string FormatMotionAngle(double angle);
// An angle read back: 0 for anything that is not a finite number, else limited to a turn
// either way.
double ParseMotionAngle(const std::string& text);

} // namespace engine
