// The master palette: colours of any number of images gathered into one process-wide octree and
// reduced to one palette of up to 256 colours.
#pragma once

#include <cstdint>
#include <vector>

namespace engine {

class CDibImage;

// What the palette commands see of the master palette.
struct MasterPalette {
    int requestedColors = 256;
    // Built palette, three bytes per colour: blue, green, red.
    std::vector<std::uint8_t> colors;
    int colorCount = 0;
    bool treeExists = false;
    // Colours were added since the last build: the Build command is enabled only while this is set.
    bool added = false;
    // The tree's current depth limit and number of live nodes.
    int depthLimit = 0;
    long liveNodes = 0;
};

const MasterPalette& GetMasterPalette();

// Nodes beyond which the deepest level of the tree is folded into its parents.
constexpr long kMasterPaletteNodeLimit = 266817;

// Starts a fresh tree for colours (1..256, anything else means 256); 0 when memory is short.
int InitMasterPalette(int colours);
// Classifies every pixel of a 24-bit image, creating the tree for 256 colours when there is none;
// 0 when the image is not 24-bit or a node cannot be allocated (what was classified stays).
int AddToMasterPalette(CDibImage* image);
// Reduces the tree to the requested colours and replaces the built palette; 0 without a tree or
// when the palette cannot be allocated.
int BuildMasterPalette();
// Frees the tree and the built palette.
void ClearMasterPalette();
// Replaces the built palette by `count` colours of three bytes (blue, green, red); the count is
// held to 0..256 and the colour array grows or shrinks to it.
void SetMasterPaletteColors(const std::uint8_t* bgr, int count);

} // namespace engine
