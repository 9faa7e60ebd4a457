// Reordering photos and checking the output limits.
#include "app/wizard/PhotoSequence.h"

#include "app/wizard/FormatFileSize.h"
#include "app/wizard/ProcessedPhoto.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace app {

void MovePhotos(std::vector<ProcessedPhoto*>& photos, const std::vector<int>& selected, int dropTarget)
{
    const int count = int(photos.size());
    // A dropTarget of -1 passes because it means append; anything else must be an existing index.
    if (selected.empty() || dropTarget < -1 || dropTarget >= count)
        return;
    // Every index is checked before the first erase, so a bad one leaves the list untouched.
    for (int index : selected)
        if (index < 0 || index >= count)
            return;
    std::vector<ProcessedPhoto*> moved;
    int removedBelowTarget = 0;
    // Relies on strictly ascending indexes without duplicates, since k counts the removals that
    // came before.
    for (std::size_t k = 0; k < selected.size(); ++k) {
        // Each earlier removal has shifted the later ones down by one.
        const int index = selected[k] - int(k);
        moved.push_back(photos[std::size_t(index)]);
        photos.erase(photos.begin() + index);
        if (dropTarget != -1 && selected[k] < dropTarget)
            ++removedBelowTarget;
    }
    // The target slid down by the photos removed before it: with A B C D E, selected {1, 3} and
    // target 4, A C E remains and B D goes in at 4 - 2 = 2, giving A C B D E.
    const auto at = dropTarget == -1 ? photos.end() : photos.begin() + (dropTarget - removedBelowTarget);
    photos.insert(at, moved.begin(), moved.end());
}

std::string CheckOutputLimits(const ProjectSettings& project, const std::vector<ProcessedPhoto*>& photos)
{
    char text[512];
    const unsigned n = unsigned(photos.size());
    // A limit of zero or less means no limit; the count is tested first, before any file is
    // touched.
    if (project.limitNumber > 0 && unsigned(project.limitNumber) < n) {
        std::snprintf(text, sizeof text, "You have %u photos (over the limit - %u).", n, unsigned(project.limitNumber));
        return text;
    }
    if (project.limitSize <= 0)
        return {};
    const int shift = project.limitUnit == 2 ? 30 : project.limitUnit == 1 ? 20 : 10;
    // Widened before shifting, as 4 << 30 would not fit a 32-bit int.
    const std::uint64_t limit = std::uint64_t(project.limitSize) << shift;
    std::uint64_t total = 0;
    unsigned fitting = n;
    for (unsigned i = 0; i < n; ++i) {
        std::error_code error;
        const std::uintmax_t size = photos[i] ? std::filesystem::file_size(photos[i]->outputPath, error) : 0;
        // On failure file_size returns the largest value, which must stay out of the sum.
        if (!error)
            total += size;
        // Set once, at the first photo that crosses the limit: sizes 4, 4, 4 against 10 give 2.
        // The loop runs on because the message needs the full total.
        if (total > limit && fitting == n)
            fitting = i;
    }
    if (total <= limit)
        return {};
    std::snprintf(text, sizeof text,
        "The total size of your photos is %s (over the limit - %s). Please use only %u photos for this project.",
        FormatFileSize(total).c_str(), FormatFileSize(limit).c_str(), fitting);
    return text;
}

} // namespace app
