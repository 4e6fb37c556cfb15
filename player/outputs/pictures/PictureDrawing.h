// Drawing shared by the snapshot (SnapshotPicture.cpp) and the map (MapPicture.cpp): the
// entities and curves they draw, labels and grid lines; their colours are in view/Palette.h.
#pragma once

#include "math/MkBbox.h"
#include "math/MkVector.h"
#include "player/outputs/pictures/Raster.h"
#include "player/view/Palette.h"

#include <cmath>
#include <vector>

class CK3dEntity;
class CKCurve;
class SceneView;

// A named 3D entity to draw, with its colour.
struct Drawable {
    CK3dEntity* Entity;
    Rgb Color;
};

// The view's entities that are drawn (not hidden), in its order, with their colours.
std::vector<Drawable> GatherDrawables(const SceneView& view);

// The named curves of the scene that are drawn.
std::vector<const CKCurve*> GatherCurves(const std::vector<Drawable>& drawables);

bool IsCurvePoint(const CK3dEntity* entity);

// The triangles an entity is drawn with, three corners each, in its local frame. A flat entity
// is its rectangle, an entity with a mesh the mesh's faces; an entity with nothing to show gives
// none and is drawn as a gizmo.
void EntityTriangles(const CK3dEntity* entity, std::vector<MkVector>& corners);

MkVector ToWorld(const CK3dEntity* entity, const MkVector& local);

// Surfaces take a softer version of their entity's colour, so that markers and labels stand
// out on them; both faces are lit alike, since geometry is seen from either side.
Rgb FlatShade(Rgb color, const MkVector& a, const MkVector& b, const MkVector& c);

// A round grid spacing (1, 2 or 5 times a power of ten) giving about `lines` lines over `extent`.
float GridStep(float extent, float lines);

// World box of what the pictures show: every drawn entity's position and geometry.
MkBbox SceneBounds(const std::vector<Drawable>& drawables);

// Names beside their objects, each moved down until it no longer covers one already written.
// Written labels are filed in a grid of cells, so that a label is checked against its
// neighbours only; a cell that already holds many labels counts as covered, which keeps a
// crowd of names in one spot from costing each new name the whole crowd.
class LabelPlacer {
public:
    explicit LabelPlacer(Canvas& canvas)
        : Target(canvas), Columns(canvas.GetWidth() / CELL + 1), Rows(canvas.GetHeight() / CELL + 1),
          Cells(static_cast<size_t>(Columns) * Rows)
    {
    }

    void Place(float x, float y, const char* text, Rgb color)
    {
        float width = static_cast<float>(Canvas::TextWidth(text)), height = static_cast<float>(Canvas::TextHeight());
        for (int attempt = 0; attempt < 8 && Covers(x, y, width, height); ++attempt)
            y += height + 1.0f;
        File({x, y, width, height});
        Target.FillRect(x - 1, y - 1, x + width + 1, y + height, BACKGROUND, 0.55f);
        Target.DrawText(x, y, text, color);
    }

private:
    struct Box {
        float X, Y, W, H;
    };
    static constexpr int CELL = 64;               // pixels a side
    static constexpr size_t CELL_CAPACITY = 32;   // labels filed in one cell at most

    // The cells a box overlaps, clamped to the grid (a box off the picture counts at its edge).
    void CellRange(const Box& b, int& c0, int& c1, int& r0, int& r1) const
    {
        auto cell = [](float v, int count) {
            float c = std::floor(v / CELL);
            return c < 0.0f ? 0 : c >= static_cast<float>(count - 1) ? count - 1 : static_cast<int>(c);
        };
        c0 = cell(b.X, Columns);
        c1 = cell(b.X + b.W, Columns);
        r0 = cell(b.Y, Rows);
        r1 = cell(b.Y + b.H, Rows);
    }

    bool Covers(float x, float y, float w, float h) const
    {
        int c0, c1, r0, r1;
        CellRange({x, y, w, h}, c0, c1, r0, r1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) {
                const std::vector<Box>& cell = Cells[static_cast<size_t>(r) * Columns + c];
                if (cell.size() >= CELL_CAPACITY)
                    return true;
                for (const Box& b : cell)
                    if (x < b.X + b.W && b.X < x + w && y < b.Y + b.H && b.Y < y + h)
                        return true;
            }
        return false;
    }

    void File(const Box& box)
    {
        int c0, c1, r0, r1;
        CellRange(box, c0, c1, r0, r1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                if (std::vector<Box>& cell = Cells[static_cast<size_t>(r) * Columns + c]; cell.size() < CELL_CAPACITY)
                    cell.push_back(box);
    }

    Canvas& Target;
    int Columns, Rows;
    std::vector<std::vector<Box>> Cells;
};

// Grid lines at whole multiples of `step` from `from` to `to`, counted by an integer over the
// lines in view: far from the origin, adding one to a double index (or a small step to a float
// coordinate) no longer moves it. A range of more than MAX_GRID_LINES lines, which only a step
// too fine for the coordinates' precision gives, draws none. `visit` gets each line's
// coordinate and whether it is the axis (0).
constexpr long long MAX_GRID_LINES = 1000;

template <class Visit> void ForEachGridLine(double from, double to, double step, Visit visit)
{
    if (!(step > 0.0) || !std::isfinite(from) || !std::isfinite(to))
        return;
    double first = std::ceil(from / step), last = std::floor(to / step);
    if (!(last >= first) || last - first > static_cast<double>(MAX_GRID_LINES))
        return;
    long long count = static_cast<long long>(last - first);
    for (long long k = 0; k <= count; ++k) {
        double i = first + static_cast<double>(k);
        visit(i * step, i == 0.0);
    }
}
