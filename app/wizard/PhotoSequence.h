// The order of a project's photos: moving dragged photos to a drop place, and the output limits
// of Step 1 (most photos, most total size) checked against the framed files.
#pragma once

#include "app/shell/projectsettings.h"

#include <string>
#include <vector>

namespace app {

// Moves the photos at the selected indexes (ascending, list order) to the drop place in
// `photos`. One photo dropped on a later one lands just before it; several photos keep their
// order and go before the photo they were dropped on. A drop place of -1 appends them. An index
// out of range leaves `photos` as it was.
void MovePhotos(std::vector<ProcessedPhoto*>& photos, const std::vector<int>& selected, int dropTarget);

// Empty when the photos fit the project's limits, else the text that tells the user what is
// over: too many photos, or a total size of the framed files (missing files count nothing) above
// the limit, naming how many photos from the first fit.
std::string CheckOutputLimits(const ProjectSettings& project, const std::vector<ProcessedPhoto*>& photos);

} // namespace app
