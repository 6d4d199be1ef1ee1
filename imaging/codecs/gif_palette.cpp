// The GIF writer's palettes: exact, fixed and adaptive (an octree colour
// quantizer), and the nearest-entry search for colours outside the palette.
#include <cstring>
#include <limits>

#include "imaging/codecs/gif_encode.h"
#include "imaging/codecs/sorted_list.h"

namespace gif_write {

namespace {

// Builds the colour tables for the GIF writer and matches colours against them. The exact palette
// is a sorted list grown by insertion, the fixed one is computed, and the adaptive one comes from
// an octree that takes colours one by one and folds its deepest nodes whenever it has too many
// leaves. The palette builders put kTransparentSlot last on request, so a search for real colours
// must stop one entry earlier. Colours carry red in the lowest byte, and the shifts here select a
// channel.
constexpr int kRed = 0, kGreen = 8, kBlue = 16;
inline int Channel(std::int32_t colour, int shift) {
    return (colour >> shift) & 0xFF;
}

// The octree: every node splits its colour box at the midpoints; children
// below depth 6 are leaves.
class Octree {
   public:
    static constexpr int kMaxDepth = 6;

    explicit Octree(std::size_t wantedLeaves) : wanted_(wantedLeaves) {
        nodes_.reserve(50);
        root_ = NewNode(1, false);
        // The lists are indexed by the depth of a node's parent. The root has no parent and is
        // never listed, so Reduce cannot fold it.
        for (auto& head : reducible_) head = -1;
    }

    // Adds one colour; false when the tree cannot be brought back to the
    // wanted count of leaves.
    bool Add(std::int32_t colour) {
        // A run of one colour goes straight to its leaf without walking the tree.
        std::int32_t leaf = colour == lastColour_ ? lastLeaf_ : -1;
        if (leaf < 0) leaf = Descend(colour);
        // The reference is taken only after Descend, since creating nodes may move the whole
        // vector.
        Node& n = nodes_[leaf];
        if (n.count == 0) ++leaves_;
        n.red += static_cast<std::uint64_t>(Channel(colour, kRed));
        n.green += static_cast<std::uint64_t>(Channel(colour, kGreen));
        n.blue += static_cast<std::uint64_t>(Channel(colour, kBlue));
        ++n.count;
        lastColour_ = colour;
        lastLeaf_ = leaf;
        // A loop is needed because folding a node with a single child removes one leaf and adds
        // one, leaving the count unchanged. Three children folded at 257 leaves bring it to 255.
        while (leaves_ > wanted_) {
            if (!Reduce()) return false;
            // The remembered leaf may just have been folded away and its place put on the free
            // list, so it must be forgotten.
            lastLeaf_ = -1;
            lastColour_ = -1;
        }
        return true;
    }

    // The leaves' average colours, in node storage order.
    void Colours(std::vector<std::int32_t>& out) const {
        // Storage order is not colour order, so this palette cannot be searched as a sorted list.
        // The averages are cut down to whole numbers, and places on the free list are passed over.
        for (const Node& n : nodes_) {
            if (!n.used || !n.leaf || n.count == 0) continue;
            const auto r = static_cast<std::int32_t>(n.red / n.count);
            const auto g = static_cast<std::int32_t>(n.green / n.count);
            const auto b = static_cast<std::int32_t>(n.blue / n.count);
            out.push_back(r | g << 8 | b << 16);
        }
    }

   private:
    struct Node {
        std::uint64_t red = 0, green = 0, blue = 0;
        std::uint64_t count = 0;
        std::int32_t child[8];
        std::int32_t next = -1;  // in a reducible list, or the free list
        std::uint8_t depth = 0;
        bool leaf = false;
        bool used = false;
    };

    // low/2 + high/2 rounded, halves to the even neighbour.
    static int Midpoint(int low, int high) {
        // The bounds 0 and 255 sum to 255; half is 127, which is odd, so the result is 128. The
        // bounds 128 and 255 give 192 in the same way.
        const int sum = low + high;
        const int half = sum / 2;
        if (sum % 2 == 0) return half;
        return half % 2 == 0 ? half : half + 1;
    }

    std::int32_t NewNode(std::uint8_t depth, bool leaf) {
        std::int32_t i;
        if (free_ >= 0) {
            i = free_;
            // The link to the next free place has to be read before the node is reset below, which
            // erases it.
            free_ = nodes_[i].next;
        } else {
            // Grows by about a tenth rather than by the library's own factor, so 50 nodes become
            // room for 56. Growth moves the nodes, so callers must hold indices, not references,
            // across this call.
            if (nodes_.size() == nodes_.capacity())
                nodes_.reserve(nodes_.size() + nodes_.size() / 10 + 1);
            nodes_.emplace_back();
            i = static_cast<std::int32_t>(nodes_.size() - 1);
        }
        Node& n = nodes_[i];
        n = Node{};
        for (auto& c : n.child) c = -1;
        n.depth = depth;
        n.leaf = leaf;
        n.used = true;
        return i;
    }

    // Walks from the root to the leaf whose box holds the colour, creating missing nodes on the
    // way. Red 200, green 100, blue 50 takes child 1 at the root, as only red exceeds 128. The
    // next midpoints are 192, 64 and 64, so red and green exceed theirs and child 3 follows. A
    // node folded by Reduce is a leaf and ends the walk early.
    std::int32_t Descend(std::int32_t colour) {
        int low[3] = {0, 0, 0};
        int high[3] = {255, 255, 255};
        const int value[3] = {Channel(colour, kRed), Channel(colour, kGreen),
                              Channel(colour, kBlue)};
        std::int32_t at = root_;
        while (!nodes_[at].leaf) {
            int slot = 0;
            for (int c = 0; c < 3; ++c) {
                const int mid = Midpoint(low[c], high[c]);
                // A value equal to the midpoint belongs to the lower half.
                if (value[c] > mid) {
                    slot |= 1 << c;
                    low[c] = mid;
                } else {
                    high[c] = mid;
                }
            }
            std::int32_t child = nodes_[at].child[slot];
            if (child < 0) {
                const std::uint8_t depth = nodes_[at].depth;
                child = NewNode(static_cast<std::uint8_t>(depth + 1), depth >= kMaxDepth);
                nodes_[at].child[slot] = child;
                if (!nodes_[child].leaf) {
                    // New inner nodes go to the head of their list, which makes the latest one the
                    // first to be folded.
                    nodes_[child].next = reducible_[depth];
                    reducible_[depth] = child;
                }
            }
            at = child;
        }
        return at;
    }

    // Folds the children of the most recently listed node of the deepest
    // list into it.
    bool Reduce() {
        int depth = kMaxDepth;
        while (depth >= 1 && reducible_[depth] < 0) --depth;
        if (depth < 1) return false;
        // All lists below this one are empty, so every child of this node is a leaf and its sums
        // can be added directly. No node is created during the fold, so the references stay valid.
        const std::int32_t at = reducible_[depth];
        reducible_[depth] = nodes_[at].next;
        Node& n = nodes_[at];
        for (std::int32_t& c : n.child) {
            if (c < 0) continue;
            Node& ch = nodes_[c];
            n.red += ch.red;
            n.green += ch.green;
            n.blue += ch.blue;
            n.count += ch.count;
            if (ch.count != 0) --leaves_;
            ch.used = false;
            ch.next = free_;
            free_ = c;
            // Clearing the link matters because the child's place may soon be reused for an
            // unrelated node.
            c = -1;
        }
        n.leaf = true;
        n.next = -1;
        ++leaves_;
        return true;
    }

    std::vector<Node> nodes_;
    std::int32_t root_ = -1;
    std::int32_t free_ = -1;
    std::int32_t reducible_[kMaxDepth + 1];
    std::size_t leaves_ = 0;
    std::size_t wanted_;
    std::int32_t lastColour_ = -1;
    std::int32_t lastLeaf_ = -1;
};

}  // namespace

bool ExactPalette(std::span<const std::int32_t> grid, bool transparency,
                  std::vector<std::int32_t>& palette) {
    const std::size_t room = transparency ? 255 : 256;
    std::int32_t values[256];
    std::int32_t count = 0;
    // Skips the search for runs of one colour. The starting value is harmless, since transparent
    // pixels are passed over anyway.
    std::int32_t last = kTransparent;
    for (const std::int32_t v : grid) {
        if (v == kTransparent || v == last) continue;
        last = v;
        bool notFound = false;
        const std::int32_t pos = sorted_list::FindSortedPosition(values, v, count, notFound);
        if (!notFound) continue;
        // Checked before the insertion so that the shift cannot run past the 256 values. On
        // failure `palette` is left as it was.
        if (static_cast<std::size_t>(count) == room) return false;
        // `pos` is the 1-based place where the value belongs. Adding 20 to 10, 30 gives pos 2: one
        // value moves from index 1 to 2, and 20 is written at index 1.
        std::memmove(values + pos, values + pos - 1, static_cast<std::size_t>(count - pos + 1) * 4);
        values[pos - 1] = v;
        ++count;
    }
    palette.assign(values, values + count);
    // The slot is the largest 32-bit signed value, so the list remains ascending with it at the
    // end.
    if (transparency) palette.push_back(kTransparentSlot);
    return true;
}

void FixedPalette(bool transparency, std::vector<std::int32_t>& palette) {
    palette.clear();
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) palette.push_back(r * 51 | g * 51 << 8 | b * 51 << 16);
    // 31 greys join the 216 cube colours, 247 in all or 248 with the slot.
    for (int v = 8; v <= 248; v += 8) palette.push_back(v | v << 8 | v << 16);
    if (transparency) palette.push_back(kTransparentSlot);
}

bool AdaptivePalette(std::span<const std::int32_t> grid, bool transparency,
                     std::vector<std::int32_t>& palette) {
    Octree tree(transparency ? 255 : 256);
    for (const std::int32_t v : grid) {
        // A failure returns before `palette` is touched.
        if (v != kTransparent && !tree.Add(v)) return false;
    }
    palette.clear();
    tree.Colours(palette);
    if (transparency) palette.push_back(kTransparentSlot);
    return true;
}

// `count` must leave out the transparent slot: its channels all read as 255, so it would compete
// as white. The largest distance is 3 * 255 * 255 = 195075, well within an int. With a count of 0
// the result is 0.
std::uint32_t NearestIndex(std::span<const std::int32_t> palette, std::size_t count,
                           std::int32_t colour) {
    const int r = Channel(colour, kRed), g = Channel(colour, kGreen), b = Channel(colour, kBlue);
    std::uint32_t best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < count && i < palette.size(); ++i) {
        const int dr = Channel(palette[i], kRed) - r;
        const int dg = Channel(palette[i], kGreen) - g;
        const int db = Channel(palette[i], kBlue) - b;
        const int d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the first of equally near entries.
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<std::uint32_t>(i);
            if (d == 0) break;
        }
    }
    return best;
}

// Gives the smallest width whose power of two holds n entries: 5 entries need 3 bits. It never
// goes below 2, the least code size GIF's LZW allows, even for a single colour.
std::uint8_t BitsPerPixel(std::size_t n) {
    if (n < 5) return 2;
    if (n < 9) return 3;
    if (n < 17) return 4;
    if (n < 33) return 5;
    if (n < 65) return 6;
    if (n < 129) return 7;
    return 8;
}

}  // namespace gif_write
