// Octree colour classifier of the master palette, with error-driven reduction and no dithering.
#include "engine/core/MasterPalette.h"

#include "engine/core/Dib.h"
#include "engine/core/DibImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <new>

namespace engine {

namespace {

// Builds one palette from the pixels of several images by sorting colours into nested cubes, each
// split into eight by one bit of red, green and blue. Each pixel walks down from the root, adding
// its distance from the cube centre to the nodes it passes and its colour to the node where it
// stops. Building folds the nodes with the least error into their parents until few enough colours
// remain, then takes the means. The public functions share one tree and one state record, so the
// order is start, add, build; adding starts a tree itself when there is none.
constexpr int kNodesPerBlock = 1536;
constexpr int kDeepestLevel = 8;
// Squared distance of a byte from the middle of the range, for each of three components.
constexpr double kRootErrorPerPixel = 3 * 127.5 * 127.5;

// The count and sums cover only pixels held by this node itself, while error also grows with
// pixels that pass through to deeper nodes.
struct OctreeNode {
    double pixelCount = 0;
    double sumRed = 0, sumGreen = 0, sumBlue = 0;
    double error = 0;
    int paletteIndex = 0;
    std::uint8_t childNumber = 0;
    std::uint8_t level = 0;
    std::uint8_t childMask = 0;
    OctreeNode* parent = nullptr;
    OctreeNode* children[8] = {};
};

// Nodes live in fixed blocks that never move, so node pointers stay valid as the block list grows.
// A merged node is only unlinked; its slot is freed with the whole tree.
class Octree {
public:
    explicit Octree(int depth) : depthLimit_(depth)
    {
        for (int d = -255; d <= 255; ++d)
            squares_[d + 255] = static_cast<double>(d) * d;
        root_ = NewNode(nullptr, 0, 0);
    }

    bool Valid() const { return root_ != nullptr; }
    int DepthLimit() const { return depthLimit_; }
    long LiveNodes() const { return liveNodes_; }

    // Classifies the image's rows, top first; false when a node cannot be allocated.
    bool Classify(const std::uint8_t* lastStoredRow, std::ptrdiff_t rowStep, int width, int height)
    {
        // Gives the root the largest possible error for every pixel, since ClassifyPixel adds none
        // to it. Reduce uses this as the upper start when it looks for the smallest error.
        root_->error += static_cast<double>(width) * height * kRootErrorPerPixel;
        const std::uint8_t* row = lastStoredRow;
        for (int y = 0; y < height; ++y, row += rowStep) {
            // Tested once per row, so one row may overshoot the limit. A full tree of depth 6 has
            // 299593 nodes and can exceed it; one of depth 5 has at most 37449.
            if (liveNodes_ > kMasterPaletteNodeLimit && depthLimit_ > 1) {
                PruneLevel(root_, depthLimit_);
                --depthLimit_;
            }
            const std::uint8_t* p = row;
            for (int x = 0; x < width; ++x, p += 3)
                if (!ClassifyPixel(p[2], p[1], p[0]))
                    return false;
        }
        return true;
    }

    void Reduce(int wanted)
    {
        double next = 0;
        while (wanted < colours_) {
            // Each pass merges up to the smallest error that survived the pass before, so it
            // removes at least one more node. The first pass uses 0. Equal errors go together, so
            // the result may hold fewer colours than wanted.
            threshold_ = next;
            next = root_->error;
            colours_ = 0;
            ReduceNode(root_, next);
        }
    }

    // The mean colour of every node that holds pixels, children before their parent.
    void DefinePalette(std::vector<std::uint8_t>& bgr, int& count)
    {
        count = 0;
        DefineNode(root_, bgr, count);
    }

private:
    OctreeNode* NewNode(OctreeNode* parent, int childNumber, int level)
    {
        if (blocks_.empty() || used_ == kNodesPerBlock) {
            std::unique_ptr<OctreeNode[]> block(new (std::nothrow) OctreeNode[kNodesPerBlock]);
            if (!block)
                return nullptr;
            blocks_.push_back(std::move(block));
            used_ = 0;
        }
        OctreeNode* node = &blocks_.back()[used_++];
        // The root is its own parent, which is how Merge recognises it.
        node->parent = parent ? parent : node;
        node->childNumber = static_cast<std::uint8_t>(childNumber);
        node->level = static_cast<std::uint8_t>(level);
        ++liveNodes_;
        return node;
    }

    bool ClassifyPixel(int red, int green, int blue)
    {
        OctreeNode* node = root_;
        double centreRed = 127.5, centreGreen = 127.5, centreBlue = 127.5;
        for (int level = 1; level <= depthLimit_; ++level) {
            // Half the side of the child cube. For red 200 the centre goes from 127.5 to 191.5,
            // 223.5 and then 207.5, as its top bits are 1, 1, 0.
            double half = 128.0 / (1 << level);
            int shift = kDeepestLevel - level;
            int r = (red >> shift) & 1, g = (green >> shift) & 1, b = (blue >> shift) & 1;
            int k = (r << 2) | (g << 1) | b;
            centreRed += r ? half : -half;
            centreGreen += g ? half : -half;
            centreBlue += b ? half : -half;
            OctreeNode* child = node->children[k];
            if (!child) {
                child = NewNode(node, k, level);
                if (!child)
                    return false;
                node->children[k] = child;
                node->childMask = static_cast<std::uint8_t>(node->childMask | (1 << k));
                if (level == depthLimit_)
                    ++colours_;
            }
            if (level < kDeepestLevel)
                child->error += Square(blue - centreBlue) + Square(green - centreGreen) + Square(red - centreRed);
            node = child;
        }
        node->pixelCount += 1;
        node->sumRed += red;
        node->sumGreen += green;
        node->sumBlue += blue;
        return true;
    }

    // The fraction is dropped before the lookup: -23.5 becomes -23, index 232, giving 529. The
    // offset of 255 maps -255..255 onto the table.
    double Square(double difference) const { return squares_[static_cast<int>(std::trunc(difference)) + 255]; }

    // Folds a node and everything under it into its parent; the root stays.
    void Merge(OctreeNode* node)
    {
        for (OctreeNode* child : node->children)
            if (child)
                Merge(child);
        OctreeNode* parent = node->parent;
        if (parent == node)
            return;
        // Only the count and sums move up; the parent's error already includes these pixels from
        // their walk through it.
        parent->pixelCount += node->pixelCount;
        parent->sumRed += node->sumRed;
        parent->sumGreen += node->sumGreen;
        parent->sumBlue += node->sumBlue;
        parent->childMask = static_cast<std::uint8_t>(parent->childMask & ~(1 << node->childNumber));
        parent->children[node->childNumber] = nullptr;
        --liveNodes_;
    }

    void PruneLevel(OctreeNode* node, int level)
    {
        for (OctreeNode* child : node->children) {
            if (!child)
                continue;
            if (child->level == level)
                Merge(child);
            else
                PruneLevel(child, level);
        }
    }

    // Children go first, so pixels they fold into this node are present when it is counted.
    // Survivors are counted afresh and the smallest surviving error is left in next for the
    // following pass.
    void ReduceNode(OctreeNode* node, double& next)
    {
        for (OctreeNode* child : node->children)
            if (child)
                ReduceNode(child, next);
        if (node != root_ && node->error <= threshold_) {
            Merge(node);
            return;
        }
        if (node->pixelCount > 0)
            ++colours_;
        if (node->error < next)
            next = node->error;
    }

    void DefineNode(OctreeNode* node, std::vector<std::uint8_t>& bgr, int& count)
    {
        for (OctreeNode* child : node->children)
            if (child)
                DefineNode(child, bgr, count);
        double n = node->pixelCount;
        if (n <= 0)
            return;
        node->paletteIndex = count++;
        // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives 12 / 4 = 3.
        bgr.push_back(static_cast<std::uint8_t>(std::trunc((n / 2 + node->sumBlue) / n)));
        bgr.push_back(static_cast<std::uint8_t>(std::trunc((n / 2 + node->sumGreen) / n)));
        bgr.push_back(static_cast<std::uint8_t>(std::trunc((n / 2 + node->sumRed) / n)));
    }

    int depthLimit_;
    OctreeNode* root_ = nullptr;
    long liveNodes_ = 0;
    int colours_ = 0;
    std::array<double, 511> squares_ {};
    std::vector<std::unique_ptr<OctreeNode[]>> blocks_;
    int used_ = 0;
    double threshold_ = 0;
};

MasterPalette g_master;
std::unique_ptr<Octree> g_tree;

// Copies the tree's figures into the public record; call it after any change to the tree.
void publishTree()
{
    g_master.depthLimit = g_tree ? g_tree->DepthLimit() : 0;
    g_master.liveNodes = g_tree ? g_tree->LiveNodes() : 0;
}

} // namespace

const MasterPalette& GetMasterPalette()
{
    return g_master;
}

int InitMasterPalette(int colours)
{
    if (colours < 1 || colours > 256)
        colours = 256;
    int divisions = 0;
    for (int c = colours; c > 0; c /= 4)
        ++divisions;
    // One level more than the number of divisions by four: 256 colours give depth 6, 16 give 4,
    // and 1 gives 2.
    int depth = std::clamp(1 + divisions, 2, kDeepestLevel);
    // The old tree goes before the new one is made, so a failure leaves no tree at all. The built
    // palette is kept.
    g_tree.reset();
    g_master.treeExists = false;
    try {
        g_tree = std::make_unique<Octree>(depth);
    } catch (const std::bad_alloc&) {
        g_tree.reset();
    }
    if (g_tree && !g_tree->Valid())
        g_tree.reset();
    publishTree();
    if (!g_tree)
        return 0;
    g_master.requestedColors = colours;
    g_master.treeExists = true;
    return 1;
}

int AddToMasterPalette(CDibImage* image)
{
    if (!image || !image->dib || image->bitsPerPixel != 24 || !image->PixelsAddressable())
        return 0;
    if (!g_tree && !InitMasterPalette(256))
        return 0;
    platform::GlobalLockGuard lock(image->dib);
    if (!lock)
        return 0;
    const void* header = lock.data();
    int width = DibWidth(header), height = DibHeight(header);
    auto stride = static_cast<std::ptrdiff_t>(DibStride(header));
    // Rows are stored bottom first, so the walk starts at the last stored row and steps backwards:
    // with height 3 and stride 12, at bytes 24, 12, 0.
    const std::uint8_t* top = FindDibBits(header) + stride * (height - 1);
    bool classified = g_tree->Classify(top, -stride, width, height);
    // Done even after a failed classification, because the pixels already counted stay in the
    // tree.
    publishTree();
    g_master.added = true;
    return classified ? 1 : 0;
}

int BuildMasterPalette()
{
    if (!g_tree)
        return 0;
    // This changes the tree for good; images added later continue from the reduced tree.
    g_tree->Reduce(g_master.requestedColors);
    std::vector<std::uint8_t> colors;
    int count = 0;
    try {
        // After Reduce there are at most this many colours, so the pushes below need no further
        // allocation. A failure here leaves the previous palette in place.
        colors.reserve(static_cast<std::size_t>(g_master.requestedColors) * 3);
        g_tree->DefinePalette(colors, count);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    g_master.colors = std::move(colors);
    g_master.colorCount = count;
    g_master.added = false;
    publishTree();
    return 1;
}

void ClearMasterPalette()
{
    g_tree.reset();
    g_master.colors.clear();
    g_master.colors.shrink_to_fit();
    g_master.colorCount = 0;
    g_master.treeExists = false;
    g_master.added = false;
    publishTree();
}

void SetMasterPaletteColors(const std::uint8_t* bgr, int count)
{
    // Bounds the count before it sizes the copy; bgr must hold three bytes for each remaining
    // colour. The tree is untouched, so a later build replaces these colours.
    count = std::clamp(count, 0, 256);
    g_master.colors.assign(bgr, bgr + static_cast<std::size_t>(count) * 3);
    g_master.colorCount = count;
}

} // namespace engine
