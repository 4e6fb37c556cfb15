// The portal pass's search over cells: which places a camera reaches, the rectangle each is
// seen through and which TransPlace objects are seen, with a cost bounded by the number of
// cells times the size of the place graph, however many routes there are.
//
// A route is a chain of portals (links without an entity narrow nothing). Going through a
// portal X from a route standing in rectangle R clips R to X, and the route stops unless
// RectIntersect(X, R) holds; on one axis, with R = [a, b] and X = [c, d], it goes on when
// c < b and a <= d, and stands in [max(a, c), min(b, d)] after. Written out over the whole
// chain (the screen [0, 1] first), a route passes on an axis when every portal i and every
// earlier one j (the screen too) have c_i < d_j and c_j <= d_i. That is the same as asking for
// a point lying in every portal's interval once the portals are moved right by an amount too
// small to see, growing along the route: then an earlier portal's left edge on a later one's
// right edge overlaps, a later one's left edge on an earlier one's right edge does not, and
// intervals that pairwise overlap share a point. The point is a screen position p plus a
// multiple k of that small amount; what the route's i-th portal sees is p + (k - i) of it:
//   - in the open cell between two edge values: it lies in a portal when the cell does;
//   - at an edge value v: while i < k it is just right of v (in [c, d] when c <= v < d), at
//     i = k on v (c <= v <= d), and after that just left of v (c < v <= d).
// So on each axis a route's point is one of the cells, or an edge value that is first "just
// right of it" (R), then once "on it", then "just left of it" (L) for ever. Laid out as
// v0:L, v0:R, cell(v0, v1), v1:L, v1:R, ... a portal [v_s, v_e] holds the run from v_s:R to
// v_e:L, and it may also take a point from v:R to v:L (the step on v) for any s <= v <= e.
// What a route can still pass is then always one run per axis (a CellBox), and a place is
// reached by a route exactly when some point reaches it through portals that each hold it.
//
// The rectangle a route is seen through is the span of the screen positions of its points, so
// a place's clip rectangle is the span of the points that reach it; a TransPlace object is
// seen when a point reaching its place goes on through its rectangle as through one more
// portal. With a depth limit, each point reaches each place at the fewest links it can.
//
// The search goes over bands of rows (an edge value's L and R rows and the cell above it;
// only R turns into L, within the band) and, within a band, over places and links with one bit
// per column, breadth first by depth.
#include "portals/PortalsManager.h"

#include "host/CKPlace.h"

#include <algorithm>
#include <climits>

namespace {

int IndexOf(const std::vector<float>& values, float v)
{
    return static_cast<int>(std::lower_bound(values.begin(), values.end(), v) - values.begin());
}

void SortValues(std::vector<float>& values)
{
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

// The bits [lo, hi] of word w.
uint64_t RangeMask(int w, int lo, int hi)
{
    int base = w * 64;
    if (hi < base || lo > base + 63 || lo > hi)
        return 0;
    uint64_t mask = ~0ull;
    if (lo > base)
        mask &= ~0ull << (lo - base);
    if (hi < base + 63)
        mask &= ~0ull >> (63 - (hi - base));
    return mask;
}

// One axis of CellStep: the run [lo, hi] through the portal [v_s, v_e].
bool StepRun(int& lo, int& hi, int s, int e)
{
    int first = std::max(lo, 3 * s + 1);
    int lastKept = std::min(hi, 3 * e);
    int lastTaken = std::min(hi, 3 * e + 1);
    if (first > lastTaken)
        return false;
    lo = first % 3 == 1 ? first - 1 : first; // an R point on v_s steps on it, and is L after
    hi = lastKept;
    return true;
}

// The lowest or highest edge value of a cell index.
float LowValue(const std::vector<float>& values, int index) { return values[index / 3]; }
float HighValue(const std::vector<float>& values, int index)
{
    return index % 3 == 2 ? values[index / 3 + 1] : values[index / 3];
}

} // namespace

void PortalsManager::BuildCellSpace()
{
    if (CellCameraStamp == CameraStamp)
        return;
    CellCameraStamp = CameraStamp;
    CellXs.assign({0.0f, 1.0f});
    CellYs.assign({0.0f, 1.0f});
    for (LinkNode& link : Links)
        if (link.To >= 0 && link.Portal && LinkInView(link)) {
            CellXs.insert(CellXs.end(), {link.Rect.left, link.Rect.right});
            CellYs.insert(CellYs.end(), {link.Rect.top, link.Rect.bottom});
        }
    for (size_t t = 0; t < Trans.size(); ++t)
        if (const TransNode& node = TransInView(static_cast<int>(t)); node.InView) {
            CellXs.insert(CellXs.end(), {node.Rect.left, node.Rect.right});
            CellYs.insert(CellYs.end(), {node.Rect.top, node.Rect.bottom});
        }
    SortValues(CellXs);
    SortValues(CellYs);
    LinkCells.assign(Links.size(), CellEdges());
    for (size_t k = 0; k < Links.size(); ++k)
        if (Links[k].To >= 0 && Links[k].Portal && Links[k].Open)
            LinkCells[k] = CellEdgesOf(Links[k].Rect);
    TransCells.assign(Trans.size(), CellEdges());
    for (size_t t = 0; t < Trans.size(); ++t)
        if (Trans[t].InView)
            TransCells[t] = CellEdgesOf(Trans[t].Rect);

    // One word more than the columns need: the step from R to L reads the next word.
    CellWords = static_cast<int>(3 * CellXs.size()) / 64 + 2;
    CellRMask.assign(CellWords, 0);
    for (int i = 1; i < CellWords * 64; i += 3)
        CellRMask[i / 64] |= 1ull << (i % 64);
    CellOut.assign(3 * static_cast<size_t>(CellWords), 0);
    // The rows are laid out anew: every bit goes, and every slot is clean.
    std::fill(CellBits.begin(), CellBits.end(), 0);
    std::fill(CellSlotWords.begin(), CellSlotWords.end(), SlotWords());
    SlotOfPlace.assign(Places.size(), -1);
    SlotPlaces.clear();
    CellInNext.assign(Places.size(), 0);
    CellMinX.assign(Places.size(), INT_MAX);
    CellMaxX.assign(Places.size(), -1);
    CellMinY.assign(Places.size(), INT_MAX);
    CellMaxY.assign(Places.size(), -1);
}

PortalsManager::CellEdges PortalsManager::CellEdgesOf(const MkRect& rect) const
{
    return {IndexOf(CellXs, rect.left), IndexOf(CellYs, rect.top), IndexOf(CellXs, rect.right),
            IndexOf(CellYs, rect.bottom)};
}

PortalsManager::CellBox PortalsManager::CellStep(const CellBox& box, const CellEdges& edges)
{
    CellBox next = box;
    if (edges.Left < 0 || !StepRun(next.X0, next.X1, edges.Left, edges.Right) ||
        !StepRun(next.Y0, next.Y1, edges.Top, edges.Bottom))
        return CellBox();
    return next;
}

// Every point before the first portal, through the screen.
PortalsManager::CellBox PortalsManager::ScreenCells() const
{
    CellBox all;
    all.X0 = all.Y0 = 0;
    all.X1 = 3 * static_cast<int>(CellXs.size()) - 1;
    all.Y1 = 3 * static_cast<int>(CellYs.size()) - 1;
    CellEdges screen = CellEdgesOf(MkRect(0.0f, 0.0f, 1.0f, 1.0f));
    return CellStep(all, screen);
}

PortalsManager::CellBox PortalsManager::RouteCells(int link) const
{
    CellBox box = ScreenCells();
    for (size_t i = 1; i < Stack.size(); ++i) {
        const Frame& parent = Stack[i - 1];
        int taken = Places[parent.Place].FirstLink + parent.NextLink - 1;
        if (Links[taken].Portal)
            box = CellStep(box, LinkCells[taken]);
    }
    if (Links[link].Portal)
        box = CellStep(box, LinkCells[link]);
    return box;
}

// A slot of bits for the place in this band: clean, its storage cleared of what an earlier
// band or search left there (only the words written, which the slot keeps track of).
int PortalsManager::CellSlot(int place)
{
    if (SlotOfPlace[place] >= 0)
        return SlotOfPlace[place];
    int slot = static_cast<int>(SlotPlaces.size());
    const size_t words = static_cast<size_t>(CellWords);
    if (CellBits.size() < (slot + 1) * 9 * words)
        CellBits.resize((slot + 1) * 9 * words);
    if (CellSlotWords.size() < static_cast<size_t>(slot + 1))
        CellSlotWords.resize(slot + 1);
    SlotWords& used = CellSlotWords[slot];
    if (!used.Written.IsEmpty())
        for (int r = 0; r < 9; ++r) {
            uint64_t* row = &CellBits[(9 * slot + r) * words];
            std::fill(row + used.Written.Lo, row + used.Written.Hi + 1, 0);
        }
    used = SlotWords();
    SlotOfPlace[place] = slot;
    SlotPlaces.push_back(place);
    return slot;
}

bool PortalsManager::CellArrive(int place, int band, bool stopAtNew)
{
    PlaceNode& node = Places[place];
    if (stopAtNew && IsNewPlace(node))
        return true;
    const int slot = SlotOfPlace[place];
    const WordRange arriving = CellSlotWords[slot].Arriving;
    const uint64_t* bits = &CellBits[(9 * static_cast<size_t>(slot) + 3) * CellWords];
    if (!stopAtNew) {
        node.Reachable = true;
        for (int r = 0; r < 3; ++r) {
            const uint64_t* row = bits + r * CellWords;
            int lo = INT_MAX, hi = -1;
            for (int w = arriving.Lo; w <= arriving.Hi; ++w)
                if (row[w]) {
                    lo = w * 64 + __builtin_ctzll(row[w]);
                    break;
                }
            if (lo == INT_MAX)
                continue;
            for (int w = arriving.Hi; w >= arriving.Lo; --w)
                if (row[w]) {
                    hi = w * 64 + 63 - __builtin_clzll(row[w]);
                    break;
                }
            CellMinX[place] = std::min(CellMinX[place], lo);
            CellMaxX[place] = std::max(CellMaxX[place], hi);
            CellMinY[place] = std::min(CellMinY[place], 3 * band + r);
            CellMaxY[place] = std::max(CellMaxY[place], 3 * band + r);
        }
    }
    // A TransPlace object is seen as through one more portal: a point just right of its left
    // edge value (R) still steps onto it.
    for (int i = node.FirstTrans; i < node.FirstTrans + node.TransCount; ++i) {
        int t = TransOfPlace[i];
        const CellEdges& edges = TransCells[t];
        if (edges.Left < 0)
            continue;
        int x0 = 3 * edges.Left + 1, x1 = 3 * edges.Right + 1;
        int y0 = 3 * edges.Top + 1, y1 = 3 * edges.Bottom + 1;
        bool seen = false;
        for (int r = 0; r < 3 && !seen; ++r) {
            int row = 3 * band + r;
            if (row < y0 || row > y1)
                continue;
            for (int w = std::max(arriving.Lo, x0 / 64); w <= std::min(arriving.Hi, x1 / 64) && !seen; ++w)
                seen = (bits[r * CellWords + w] & RangeMask(w, x0, x1)) != 0;
        }
        if (!seen)
            continue;
        if (stopAtNew && IsNewTrans(t))
            return true;
        Trans[t].Reachable = Trans[t].Reachable || !stopAtNew;
    }
    return false;
}

void PortalsManager::CellExpand(int place, int band, bool avoidPath)
{
    const PlaceNode& node = Places[place];
    const size_t words = static_cast<size_t>(CellWords);
    const int slot = SlotOfPlace[place];
    for (int k = node.FirstLink; k < node.FirstLink + node.LinkCount; ++k) {
        const LinkNode& link = Links[k];
        if (link.To < 0 || (avoidPath && Places[link.To].OnPath) || (link.Portal && LinkCells[k].Left < 0))
            continue;
        const WordRange arriving = CellSlotWords[slot].Arriving;
        int to = link.To;
        int toSlot = CellSlot(to); // before taking pointers: it may grow the bits
        const uint64_t* in = &CellBits[(9 * static_cast<size_t>(slot) + 3) * words];
        uint64_t* out = CellOut.data();
        // The words what passes can lie in: those arriving, and for a portal, within its columns
        // (a point stepping onto the portal's left edge goes one bit lower, into the word below).
        int lo = arriving.Lo, hi = arriving.Hi;
        if (!link.Portal) {
            for (int r = 0; r < 3; ++r) // an opening without an entity passes every point
                std::copy(in + r * words + lo, in + r * words + hi + 1, out + r * words + lo);
        } else {
            const CellEdges& e = LinkCells[k];
            // Rows: band's L (the edge value, after the step on it), R (before it), its cell.
            if (band < e.Top || band > e.Bottom)
                continue;
            bool keepL = e.Top < band, keepR = band < e.Bottom; // the cell row as the R row
            int x0 = 3 * e.Left + 1, xKept = 3 * e.Right, xTaken = 3 * e.Right + 1;
            lo = std::max({lo - 1, WordLo, (x0 - 1) / 64});
            hi = std::min(hi, xTaken / 64);
            if (lo > hi)
                continue;
            // One row through the portal's columns: kept where the portal holds the point, and
            // an R point within [v_s, v_e] stepped on, to L (one bit lower).
            auto columns = [&](const uint64_t* row, uint64_t* result, bool add) {
                for (int w = lo; w <= hi; ++w) {
                    uint64_t step = row[w] & CellRMask[w] & RangeMask(w, x0, xTaken);
                    uint64_t stepNext = row[w + 1] & CellRMask[w + 1] & RangeMask(w + 1, x0, xTaken);
                    uint64_t passed = (row[w] & RangeMask(w, x0, xKept)) | (step >> 1) | (stepNext << 63);
                    result[w] = add ? result[w] | passed : passed;
                }
            };
            uint64_t* outL = out;
            uint64_t* outR = out + words;
            uint64_t* outC = out + 2 * words;
            const uint64_t* inL = in;
            const uint64_t* inR = in + words;
            const uint64_t* inC = in + 2 * words;
            // A point at the band's edge value while R may step on it here (the rows' own
            // step), and goes on as L.
            columns(inR, outL, false);
            if (keepL)
                columns(inL, outL, true);
            if (keepR) {
                columns(inR, outR, false);
                columns(inC, outC, false);
            } else {
                std::fill(outR + lo, outR + hi + 1, 0);
                std::fill(outC + lo, outC + hi + 1, 0);
            }
        }
        uint64_t* reach = &CellBits[9 * static_cast<size_t>(toSlot) * words];
        uint64_t* next = reach + 6 * words;
        SlotWords& target = CellSlotWords[toSlot];
        int freshLo = hi + 1, freshHi = lo - 1; // the words that took new bits
        for (int r = 0; r < 3; ++r)
            for (int w = lo; w <= hi; ++w) {
                uint64_t bits = out[r * words + w] & ~reach[r * words + w];
                if (bits) {
                    reach[r * words + w] |= bits;
                    next[r * words + w] |= bits;
                    freshLo = std::min(freshLo, w);
                    freshHi = std::max(freshHi, w);
                }
            }
        bool arrived = freshLo <= freshHi;
        target.Next.Add(freshLo, freshHi);
        target.Written.Add(freshLo, freshHi);
        if (arrived && !CellInNext[to]) {
            CellInNext[to] = 1;
            CellNextLayer.push_back(to);
        }
    }
}

bool PortalsManager::CellSearch(const int* seeds, int seedCount, int depth, const CellBox& box, bool avoidPath,
                                bool stopAtNew)
{
    BuildCellSpace();
    if (box.IsEmpty())
        return false;
    if (!stopAtNew) {
        std::fill(CellMinX.begin(), CellMinX.end(), INT_MAX);
        std::fill(CellMaxX.begin(), CellMaxX.end(), -1);
        std::fill(CellMinY.begin(), CellMinY.end(), INT_MAX);
        std::fill(CellMaxY.begin(), CellMaxY.end(), -1);
    }
    // An R point of the box's first column may step to the L one below it; nothing goes lower.
    WordLo = std::max(box.X0 - 1, 0) / 64;
    WordHi = box.X1 / 64;
    const size_t words = static_cast<size_t>(CellWords);
    bool found = false;
    for (int band = box.Y0 / 3; band <= box.Y1 / 3 && !found; ++band) {
        for (int place : SlotPlaces)
            SlotOfPlace[place] = -1;
        SlotPlaces.clear();
        CellLayer.clear();
        for (int i = 0; i < seedCount; ++i) {
            int slot = CellSlot(seeds[i]);
            uint64_t* reach = &CellBits[9 * static_cast<size_t>(slot) * words];
            for (int r = 0; r < 3; ++r) {
                int row = 3 * band + r;
                if (row < box.Y0 || row > box.Y1)
                    continue;
                for (int w = WordLo; w <= WordHi; ++w) {
                    uint64_t bits = RangeMask(w, box.X0, box.X1);
                    reach[r * words + w] |= bits;
                    reach[(3 + r) * words + w] |= bits;
                }
            }
            CellSlotWords[slot].Arriving.Add(WordLo, WordHi);
            CellSlotWords[slot].Written.Add(WordLo, WordHi);
            CellLayer.push_back(seeds[i]);
        }
        for (int d = depth; !CellLayer.empty() && !found; ++d) {
            for (int place : CellLayer)
                if (CellArrive(place, band, stopAtNew)) {
                    found = true;
                    break;
                }
            if (found)
                break;
            CellNextLayer.clear();
            if (CanExpand(d))
                for (int place : CellLayer)
                    CellExpand(place, band, avoidPath);
            for (int place : CellLayer) {
                int slot = SlotOfPlace[place];
                WordRange& used = CellSlotWords[slot].Arriving;
                uint64_t* arriving = &CellBits[(9 * static_cast<size_t>(slot) + 3) * words];
                for (int r = 0; !used.IsEmpty() && r < 3; ++r)
                    std::fill(arriving + r * words + used.Lo, arriving + r * words + used.Hi + 1, 0);
                used = WordRange();
            }
            for (int place : CellNextLayer) {
                int slot = SlotOfPlace[place];
                SlotWords& used = CellSlotWords[slot];
                uint64_t* arriving = &CellBits[(9 * static_cast<size_t>(slot) + 3) * words];
                uint64_t* next = arriving + 3 * words;
                for (int r = 0; r < 3; ++r) {
                    std::copy(next + r * words + used.Next.Lo, next + r * words + used.Next.Hi + 1,
                              arriving + r * words + used.Next.Lo);
                    std::fill(next + r * words + used.Next.Lo, next + r * words + used.Next.Hi + 1, 0);
                }
                used.Arriving = used.Next;
                used.Next = WordRange();
                CellInNext[place] = 0;
            }
            CellLayer.swap(CellNextLayer);
        }
    }
    for (int place : SlotPlaces)
        SlotOfPlace[place] = -1;
    SlotPlaces.clear();
    for (int place : CellNextLayer)
        CellInNext[place] = 0;
    CellNextLayer.clear();
    if (stopAtNew || Settings.DebugCameras)
        return found;
    for (size_t i = 0; i < Places.size(); ++i) {
        if (!Places[i].Reachable || CellMaxX[i] < 0)
            continue;
        Places[i].Place->GetClipRect() = MkRect(LowValue(CellXs, CellMinX[i]), LowValue(CellYs, CellMinY[i]),
                                                HighValue(CellXs, CellMaxX[i]), HighValue(CellYs, CellMaxY[i]));
        Places[i].ClipSet = true;
    }
    return found;
}
