// Snapshot and map pictures of a scene.
#include "player/Pictures.h"

#include "host/CK3dEntity.h"
#include "host/CKCamera.h"
#include "host/CKContext.h"
#include "host/CKCurve.h"
#include "host/CKCurvePoint.h"
#include "host/CKMesh.h"
#include "host/CKPlace.h"
#include "host/CKRenderContext.h"
#include "math/MkMatrix.h"
#include "player/Progress.h"
#include "player/Raster.h"
#include "player/Scene.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

const Rgb BACKGROUND{26, 30, 38};
const Rgb GRID{52, 58, 70};
const Rgb GRID_AXIS{84, 92, 108};
const Rgb LABEL{226, 230, 236};
const Rgb CAMERA_COLOR{250, 204, 72};
const Rgb AXIS_RIGHT{232, 76, 76};
const Rgb AXIS_UP{96, 210, 96};
const Rgb AXIS_DIR{88, 140, 255};
const Rgb CURVE_COLOR{64, 214, 200};
const Rgb PLACE_SHOWN{120, 200, 140};
const Rgb PLACE_HIDDEN{120, 124, 132};
const Rgb PORTAL_OPEN{250, 160, 60};
const Rgb PORTAL_CLOSED{200, 70, 70};
const Rgb OCCLUDER_COLOR{196, 132, 255};
const Rgb PALETTE[] = {{86, 180, 233}, {230, 159, 0}, {0, 158, 115}, {204, 121, 167},
                       {240, 228, 66},  {213, 94, 0},  {160, 160, 255}, {170, 220, 120}};

// Light for flat shading, from above and a little to the side (world frame, toward the light).
const MkVector LIGHT_DIRECTION = Normalize(MkVector(0.35f, 0.85f, -0.4f));

// A named 3D entity to draw, with its colour.
struct Drawable {
    CK3dEntity* Entity;
    Rgb Color;
};

// Named entities that are drawn (not hidden), in creation order; host-internal entities have
// no name and are not part of the scene.
std::vector<Drawable> GatherDrawables(CKContext& context)
{
    std::vector<Drawable> drawables;
    int index = 0;
    for (CK_ID id : context.GetObjectsListByClassID(CKCID_3DENTITY)) {
        auto* entity = static_cast<CK3dEntity*>(context.GetObject(id));
        if (!entity || entity->GetName()[0] == '\0')
            continue;
        Rgb color = PALETTE[index++ % (sizeof PALETTE / sizeof PALETTE[0])];
        if (entity->IsDrawn())
            drawables.push_back({entity, color});
    }
    return drawables;
}

// A curve as a line through world points, finely enough to look smooth; empty without points.
void CurvePolyline(const CKCurve* curve, std::vector<MkVector>& points)
{
    points.clear();
    int count = curve->GetControlPointCount();
    if (count == 0)
        return;
    int samples = std::clamp(count * 32, 64, 2048);
    for (int i = 0; i <= samples; ++i) {
        MkVector p;
        curve->GetPositionAt(static_cast<float>(i) / static_cast<float>(samples), &p);
        points.push_back(p);
    }
}

// The named curves of the scene that are drawn.
std::vector<const CKCurve*> GatherCurves(const std::vector<Drawable>& drawables)
{
    std::vector<const CKCurve*> curves;
    for (const Drawable& d : drawables)
        if (CKIsChildClassOf(d.Entity, CKCID_CURVE))
            curves.push_back(static_cast<const CKCurve*>(d.Entity));
    return curves;
}

bool IsCurvePoint(const CK3dEntity* entity)
{
    return CKIsChildClassOf(entity, CKCID_CURVEPOINT);
}

// The triangles an entity is drawn with, three corners each, in its local frame. A flat entity
// is its rectangle, an entity with a mesh the mesh's faces; an entity with nothing to show gives
// none and is drawn as a gizmo.
void EntityTriangles(const CK3dEntity* entity, std::vector<MkVector>& corners)
{
    corners.clear();
    if (CKIsChildClassOf(entity, CKCID_FLATENTITY)) {
        MkVector2 size = static_cast<const CKFlatEntity*>(entity)->GetSize();
        float w = size.x * 0.5f, h = size.y * 0.5f;
        MkVector a(-w, -h, 0.0f), b(w, -h, 0.0f), c(w, h, 0.0f), d(-w, h, 0.0f);
        corners.insert(corners.end(), {a, b, c, a, c, d});
    } else if (const CKMesh* mesh = entity->GetActiveMesh()) {
        const std::vector<MkVector>& positions = mesh->GetPositions();
        for (int index : mesh->GetFaceIndices())
            corners.push_back(positions[index]); // the mesh keeps every index in range
    }
}

MkVector ToWorld(const CK3dEntity* entity, const MkVector& local)
{
    MkVector world;
    Mk3DMultiplyMatrixVector(world, entity->GetWorldMatrix(), local);
    return world;
}

// Surfaces take a softer version of their entity's colour, so that markers and labels stand
// out on them; both faces are lit alike, since geometry is seen from either side.
Rgb FlatShade(Rgb color, const MkVector& a, const MkVector& b, const MkVector& c)
{
    MkVector normal = Normalize(CrossProduct(b - a, c - a));
    Rgb soft = Mix(color, Rgb{140, 144, 150}, 0.45f);
    return Shade(soft, 0.4f + 0.6f * std::fabs(DotProduct(normal, LIGHT_DIRECTION)));
}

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

// Grid lines at whole multiples of `step` from `from` to `to`, by integer index: far from the
// origin, adding a small step to a float coordinate would not move it. `visit` gets each
// line's coordinate and whether it is the axis (0).
template <class Visit> void ForEachGridLine(double from, double to, double step, Visit visit)
{
    double first = std::ceil(from / step), last = std::floor(to / step);
    for (double i = first; i <= last; ++i)
        visit(static_cast<float>(i * step), i == 0.0);
}

// The edges of a triangle list that belong to one triangle only: the outline of a surface.
void BoundaryEdges(const std::vector<MkVector>& corners, std::vector<std::pair<MkVector, MkVector>>& edges)
{
    edges.clear();
    auto less = [](const MkVector& a, const MkVector& b) {
        return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
    };
    std::map<std::pair<std::array<float, 3>, std::array<float, 3>>, int> counts;
    auto key = [&](const MkVector& a, const MkVector& b) {
        const MkVector& lo = less(a, b) ? a : b;
        const MkVector& hi = less(a, b) ? b : a;
        return std::make_pair(std::array<float, 3>{lo.x, lo.y, lo.z}, std::array<float, 3>{hi.x, hi.y, hi.z});
    };
    for (size_t i = 0; i + 2 < corners.size(); i += 3)
        for (int e = 0; e < 3; ++e)
            ++counts[key(corners[i + e], corners[i + (e + 1) % 3])];
    for (size_t i = 0; i + 2 < corners.size(); i += 3)
        for (int e = 0; e < 3; ++e)
            if (counts[key(corners[i + e], corners[i + (e + 1) % 3])] == 1)
                edges.emplace_back(corners[i + e], corners[i + (e + 1) % 3]);
}

// A round grid spacing (1, 2 or 5 times a power of ten) giving about `lines` lines over `extent`.
float GridStep(float extent, float lines)
{
    float raw = std::max(extent / lines, 1e-3f);
    float power = std::pow(10.0f, std::floor(std::log10(raw)));
    for (float m : {1.0f, 2.0f, 5.0f, 10.0f})
        if (raw <= m * power)
            return m * power;
    return 10.0f * power;
}

std::string FormatCoordinate(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", std::fabs(value) < 1e-6f ? 0.0 : static_cast<double>(value));
    return text;
}

// World box of what the pictures show: every drawn entity's position and geometry.
MkBbox SceneBounds(const std::vector<Drawable>& drawables)
{
    MkBbox box;
    std::vector<MkVector> corners;
    for (const Drawable& d : drawables) {
        MkVector position;
        d.Entity->GetPosition(&position);
        box.Merge(position);
        EntityTriangles(d.Entity, corners);
        for (const MkVector& corner : corners)
            box.Merge(ToWorld(d.Entity, corner));
    }
    for (const CKCurve* curve : GatherCurves(drawables)) {
        CurvePolyline(curve, corners);
        for (const MkVector& p : corners)
            box.Merge(p);
    }
    if (!box.IsValid())
        box = MkBbox(MkVector(-1.0f, -1.0f, -1.0f), MkVector(1.0f, 1.0f, 1.0f));
    return box;
}

// --- Camera view --------------------------------------------------------------------------------

// World to screen through a view projection, with triangles and lines clipped against the
// near and far planes (clip z from 0 to w); the sides need no clipping, the rasterizer keeps
// to the picture.
class PerspectiveView {
public:
    PerspectiveView(Canvas& canvas, const MkMatrix& viewProjection) : Target(canvas), ViewProjection(viewProjection) {}

    bool Project(const MkVector& world, MkVector& screen) const
    {
        MkVector4 clip;
        Mk3DMultiplyMatrixVector4(clip, ViewProjection, world);
        if (!(clip.z >= 0.0f && clip.z <= clip.w))
            return false;
        screen = ToScreen(clip);
        return true;
    }

    // Queues a triangle for DrawTriangles; one wholly beside the view is dropped here.
    void Triangle(const MkVector& a, const MkVector& b, const MkVector& c, Rgb color)
    {
        MkVector4 polygon[9];
        int count = 3;
        Mk3DMultiplyMatrixVector4(polygon[0], ViewProjection, a);
        Mk3DMultiplyMatrixVector4(polygon[1], ViewProjection, b);
        Mk3DMultiplyMatrixVector4(polygon[2], ViewProjection, c);
        // Outside one side plane (x = -w, x = w, y = -w, y = w) with all its corners: off screen.
        auto outside = [&](auto distance) {
            return distance(polygon[0]) < 0.0f && distance(polygon[1]) < 0.0f && distance(polygon[2]) < 0.0f;
        };
        if (outside([](const MkVector4& v) { return v.w + v.x; }) || outside([](const MkVector4& v) { return v.w - v.x; }) ||
            outside([](const MkVector4& v) { return v.w + v.y; }) || outside([](const MkVector4& v) { return v.w - v.y; }))
            return;
        count = ClipPolygon(polygon, count, false);
        count = ClipPolygon(polygon, count, true);
        if (count < 3)
            return;
        MkVector first = ToScreen(polygon[0]);
        for (int i = 1; i + 1 < count; ++i)
            Queued.push_back({first, ToScreen(polygon[i]), ToScreen(polygon[i + 1]), color});
    }

    // Fills the queued triangles nearest first, so that the canvas passes over whatever lies
    // behind what is already drawn, with progress on a terminal for a long picture.
    void DrawTriangles(bool showProgress)
    {
        auto nearest = [](const QueuedTriangle& t) { return std::min({t.A.z, t.B.z, t.C.z}); };
        std::sort(Queued.begin(), Queued.end(),
                  [&](const QueuedTriangle& l, const QueuedTriangle& r) { return nearest(l) < nearest(r); });
        ProgressBar progress(showProgress, static_cast<long long>(Queued.size()), "triangle");
        for (size_t i = 0; i < Queued.size(); ++i) {
            Target.FillTriangle(Queued[i].A, Queued[i].B, Queued[i].C, Queued[i].Color);
            if (i % 1024 == 0)
                progress.Update(static_cast<long long>(i));
        }
        progress.Finish();
        Queued.clear();
    }

    void Line(const MkVector& a, const MkVector& b, Rgb color, float width)
    {
        MkVector4 p, q;
        Mk3DMultiplyMatrixVector4(p, ViewProjection, a);
        Mk3DMultiplyMatrixVector4(q, ViewProjection, b);
        if (!ClipSegment(p, q, false) || !ClipSegment(p, q, true))
            return;
        Target.DrawLine(ToScreen(p), ToScreen(q), color, width);
    }

private:
    MkVector ToScreen(const MkVector4& clip) const
    {
        float inverse = 1.0f / clip.w;
        return MkVector((clip.x * inverse * 0.5f + 0.5f) * Target.GetWidth(),
                        (0.5f - clip.y * inverse * 0.5f) * Target.GetHeight(), clip.z * inverse);
    }

    // Signed distance to the near plane (z >= 0) or the far plane (z <= w): inside when >= 0.
    static float Distance(const MkVector4& v, bool farPlane) { return farPlane ? v.w - v.z : v.z; }

    static MkVector4 Lerp(const MkVector4& a, const MkVector4& b, float t)
    {
        return MkVector4(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
    }

    // Sutherland-Hodgman against one plane; a triangle clipped by two planes has at most 5
    // corners, well within the array.
    static int ClipPolygon(MkVector4* polygon, int count, bool farPlane)
    {
        MkVector4 out[9];
        int kept = 0;
        for (int i = 0; i < count; ++i) {
            const MkVector4& a = polygon[i];
            const MkVector4& b = polygon[(i + 1) % count];
            float da = Distance(a, farPlane), db = Distance(b, farPlane);
            if (da >= 0.0f)
                out[kept++] = a;
            if ((da >= 0.0f) != (db >= 0.0f))
                out[kept++] = Lerp(a, b, da / (da - db));
        }
        std::copy(out, out + kept, polygon);
        return kept;
    }

    static bool ClipSegment(MkVector4& a, MkVector4& b, bool farPlane)
    {
        float da = Distance(a, farPlane), db = Distance(b, farPlane);
        if (da < 0.0f && db < 0.0f)
            return false;
        if (da < 0.0f)
            a = Lerp(a, b, da / (da - db));
        else if (db < 0.0f)
            b = Lerp(b, a, db / (db - da));
        return true;
    }

    struct QueuedTriangle {
        MkVector A, B, C;
        Rgb Color;
    };

    Canvas& Target;
    MkMatrix ViewProjection;
    std::vector<QueuedTriangle> Queued;
};

void DrawGizmo(PerspectiveView& view, const CK3dEntity* entity, float size, Rgb color)
{
    MkVector origin, dir, up, right;
    entity->GetPosition(&origin);
    entity->GetOrientation(&dir, &up, &right);
    view.Line(origin, origin + right * size, AXIS_RIGHT, 2.0f);
    view.Line(origin, origin + up * size, AXIS_UP, 2.0f);
    view.Line(origin, origin + dir * size, AXIS_DIR, 2.0f);
    // A small cross in the entity's colour marks its origin.
    float mark = size * 0.25f;
    view.Line(origin - right * mark, origin + right * mark, color, 3.0f);
    view.Line(origin - up * mark, origin + up * mark, color, 3.0f);
}

} // namespace

bool WriteSnapshot(CKContext& context, const Scene& scene, FILE* file, int& width, int& height, std::string& error,
                   bool showProgress)
{
    CKRenderContext* renderContext = scene.RenderContext;
    if (!renderContext) {
        error = "the scene has no render context";
        return false;
    }
    Canvas canvas(renderContext->GetWidth(), renderContext->GetHeight(), BACKGROUND);
    MkMatrix viewProjection;
    renderContext->GetViewProjection(viewProjection);
    PerspectiveView view(canvas, viewProjection);
    const CK3dEntity* eye = renderContext->GetViewpoint();

    std::vector<Drawable> drawables = GatherDrawables(context);
    MkBbox bounds = SceneBounds(drawables);
    float extent = std::max({bounds.Max.x - bounds.Min.x, bounds.Max.z - bounds.Min.z, 2.0f});
    float gizmo = std::clamp(extent * 0.04f, 0.2f, 2.0f);

    // The ground grid (y = 0) over the scene's extent, so that placement and motion read.
    double step = GridStep(extent, 12.0f);
    float x0 = static_cast<float>(std::floor((bounds.Min.x - extent * 0.25) / step) * step);
    float x1 = static_cast<float>(std::ceil((bounds.Max.x + extent * 0.25) / step) * step);
    float z0 = static_cast<float>(std::floor((bounds.Min.z - extent * 0.25) / step) * step);
    float z1 = static_cast<float>(std::ceil((bounds.Max.z + extent * 0.25) / step) * step);
    ForEachGridLine(x0, x1, step, [&](float x, bool axis) {
        view.Line(MkVector(x, 0.0f, z0), MkVector(x, 0.0f, z1), axis ? GRID_AXIS : GRID, 1.0f);
    });
    ForEachGridLine(z0, z1, step, [&](float z, bool axis) {
        view.Line(MkVector(x0, 0.0f, z), MkVector(x1, 0.0f, z), axis ? GRID_AXIS : GRID, 1.0f);
    });

    std::vector<MkVector> corners;
    for (const CKCurve* curve : GatherCurves(drawables)) {
        CurvePolyline(curve, corners);
        for (size_t i = 1; i < corners.size(); ++i)
            view.Line(corners[i - 1], corners[i], CURVE_COLOR, 2.0f);
    }
    for (const Drawable& d : drawables) {
        if (d.Entity == eye)
            continue;
        EntityTriangles(d.Entity, corners);
        if (corners.empty() && IsCurvePoint(d.Entity)) {
            MkVector p;
            d.Entity->GetPosition(&p);
            float mark = gizmo * 0.2f;
            view.Line(p - MkVector(mark, 0, 0), p + MkVector(mark, 0, 0), CURVE_COLOR, 2.0f);
            view.Line(p - MkVector(0, mark, 0), p + MkVector(0, mark, 0), CURVE_COLOR, 2.0f);
            view.Line(p - MkVector(0, 0, mark), p + MkVector(0, 0, mark), CURVE_COLOR, 2.0f);
            continue;
        }
        if (corners.empty()) {
            DrawGizmo(view, d.Entity, gizmo, CKIsChildClassOf(d.Entity, CKCID_CAMERA) ? CAMERA_COLOR : d.Color);
            continue;
        }
        for (size_t i = 0; i + 2 < corners.size(); i += 3) {
            MkVector a = ToWorld(d.Entity, corners[i]), b = ToWorld(d.Entity, corners[i + 1]),
                     c = ToWorld(d.Entity, corners[i + 2]);
            view.Triangle(a, b, c, FlatShade(d.Color, a, b, c));
        }
    }
    view.DrawTriangles(showProgress);
    // Names on top, beside each origin in view.
    LabelPlacer labels(canvas);
    for (const Drawable& d : drawables) {
        if (d.Entity == eye || IsCurvePoint(d.Entity))
            continue;
        MkVector position, screen;
        d.Entity->GetPosition(&position);
        if (view.Project(position, screen))
            labels.Place(screen.x + 6.0f, screen.y - 12.0f, d.Entity->GetName(), LABEL);
    }
    std::string caption = std::string(eye->GetName()[0] ? eye->GetName() : "viewpoint") + " view";
    canvas.DrawText(8.0f, static_cast<float>(canvas.GetHeight() - 14), caption.c_str(), LABEL);

    width = canvas.GetWidth();
    height = canvas.GetHeight();
    return canvas.WritePng(file, error);
}

// --- Map ------------------------------------------------------------------------------------------

namespace {

// World to map: x to the right, z up the picture, higher y nearer the viewer.
struct MapFrame {
    float MinX, MaxZ, MinY, MaxY, Scale, Left, Top;

    MkVector ToScreen(const MkVector& p) const
    {
        float depth = MaxY > MinY ? (MaxY - p.y) / (MaxY - MinY) : 0.5f;
        return MkVector(Left + (p.x - MinX) * Scale, Top + (MaxZ - p.z) * Scale, std::clamp(depth, 0.0f, 1.0f));
    }
};

// Convex hull of points on the picture (monotone chain), counter-clockwise on the picture.
std::vector<MkVector2> ConvexOutline(std::vector<MkVector2> points)
{
    if (points.empty())
        return points;
    std::sort(points.begin(), points.end(),
              [](const MkVector2& a, const MkVector2& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    auto cross = [](const MkVector2& o2, const MkVector2& a, const MkVector2& b) {
        return (a.x - o2.x) * (b.y - o2.y) - (a.y - o2.y) * (b.x - o2.x);
    };
    std::vector<MkVector2> hull(2 * points.size());
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0f)
            --k;
        hull[k++] = points[i];
    }
    for (size_t i = points.size() - 1, lower = k + 1; i > 0; --i) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0.0f)
            --k;
        hull[k++] = points[i - 1];
    }
    hull.resize(k > 1 ? k - 1 : k);
    return hull;
}

// A convex outline on the picture, filled faintly and drawn round.
void FillOutlined(Canvas& canvas, const std::vector<MkVector2>& outline, Rgb color, float fillOpacity,
                  float lineWidth, float lineOpacity)
{
    canvas.FillConvex(outline.data(), static_cast<int>(outline.size()), color, fillOpacity);
    for (size_t i = 0; i < outline.size(); ++i) {
        const MkVector2& a = outline[i];
        const MkVector2& b = outline[(i + 1) % outline.size()];
        canvas.DrawFlatLine(a.x, a.y, b.x, b.y, color, lineWidth, lineOpacity);
    }
}

// What occlusion worked out in the last render, as the render context kept it: each
// occluder's shadow (the volume behind its outline as the eye saw it, out to `reach`) filled
// faintly and outlined, and its hull's edges over it. Occluders that hid nothing have no
// shadow; those the render did not consider (hidden, out of view) are not drawn.
void DrawOcclusion(Canvas& canvas, const MapFrame& frame, const Scene& scene, float reach)
{
    if (!scene.RenderContext)
        return;
    const std::vector<CKDebugLine>& lines = scene.RenderContext->GetDebugLines();
    const MkVector eye = scene.RenderContext->GetViewFrustum().Origin;
    std::vector<MkVector2> shadow;
    // The shadow of one occluder is convex: the outline on the map of its silhouette points and
    // the points where the eye's rays through them leave the map.
    auto flush = [&] {
        FillOutlined(canvas, ConvexOutline(shadow), OCCLUDER_COLOR, 0.16f, 1.0f, 0.45f);
        shadow.clear();
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        const CKDebugLine& line = lines[i];
        if (line.Kind != DEBUG_LINE_OCCLUDER_SILHOUETTE)
            continue;
        for (const MkVector& p : {line.A, line.B}) {
            MkVector ray = p - eye;
            float length = ray.Magnitude();
            MkVector s = frame.ToScreen(p);
            MkVector t = frame.ToScreen(length > 0.0f ? p + ray * (reach / length) : p);
            shadow.emplace_back(s.x, s.y);
            shadow.emplace_back(t.x, t.y);
        }
        if (i + 1 == lines.size() || lines[i + 1].Object != line.Object)
            flush();
    }
    for (const CKDebugLine& line : lines)
        if (line.Kind == DEBUG_LINE_OCCLUDER_HULL) {
            MkVector a = frame.ToScreen(line.A), b = frame.ToScreen(line.B);
            canvas.DrawFlatLine(a.x, a.y, b.x, b.y, OCCLUDER_COLOR, 2.0f, 0.9f);
        }
}

// The camera's view seen from above: the outline of its frustum (out to `length`) filled
// faintly, with a mark at the camera pointing where it looks.
void DrawViewCone(Canvas& canvas, const MapFrame& frame, const CKCamera* camera, float aspect, float length)
{
    MkVector origin, dir, up, right;
    camera->GetPosition(&origin);
    camera->GetOrientation(&dir, &up, &right);
    float tanX = std::tan(camera->GetFieldOfView() * 0.5f);
    float tanY = tanX / (aspect > 0.0f ? aspect : 1.0f);
    float distance = std::min(length, camera->GetFarDistance());
    const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    MkVector o = frame.ToScreen(origin);
    std::vector<MkVector2> points{MkVector2(o.x, o.y)};
    for (const auto& sign : signs) {
        MkVector corner = frame.ToScreen(origin + (dir + right * (tanX * sign[0]) + up * (tanY * sign[1])) * distance);
        points.emplace_back(corner.x, corner.y);
    }
    FillOutlined(canvas, ConvexOutline(points), CAMERA_COLOR, 0.08f, 1.5f, 0.6f);
    MkVector ahead = frame.ToScreen(origin + dir * (16.0f / frame.Scale));
    canvas.DrawFlatLine(o.x, o.y, ahead.x, ahead.y, CAMERA_COLOR, 3.0f);
    canvas.FillRect(o.x - 5, o.y - 5, o.x + 5, o.y + 5, CAMERA_COLOR);
}

} // namespace

// Places and portals on the map: each place's box outline (solid when shown, faint when the
// portal pass hid it), each link as a line between the places' centres with its portal's box
// (red when the portal is inactive), and in a corner the render view with the clip rectangle
// of every place the pass saw.
void DrawPlaces(Canvas& canvas, const MapFrame& frame, CKContext& context, const Scene& scene, LabelPlacer& labels);

std::vector<CKPlace*> ScenePlaces(CKContext& context)
{
    std::vector<CKPlace*> places;
    for (CK_ID id : context.GetObjectsListByClassID(CKCID_PLACE))
        if (auto* place = static_cast<CKPlace*>(context.GetObject(id)); place && place->GetName()[0] != '\0')
            places.push_back(place);
    return places;
}

void BoxOutline(Canvas& canvas, const MapFrame& frame, const MkBbox& box, Rgb color, float width, float opacity)
{
    MkVector a = frame.ToScreen(MkVector(box.Min.x, box.Max.y, box.Min.z));
    MkVector b = frame.ToScreen(MkVector(box.Max.x, box.Max.y, box.Max.z));
    canvas.DrawFlatLine(a.x, a.y, b.x, a.y, color, width, opacity);
    canvas.DrawFlatLine(b.x, a.y, b.x, b.y, color, width, opacity);
    canvas.DrawFlatLine(b.x, b.y, a.x, b.y, color, width, opacity);
    canvas.DrawFlatLine(a.x, b.y, a.x, a.y, color, width, opacity);
}

void DrawPlaces(Canvas& canvas, const MapFrame& frame, CKContext& context, const Scene& scene, LabelPlacer& labels)
{
    std::vector<CKPlace*> places = ScenePlaces(context);
    for (CKPlace* place : places) {
        MkBbox box = place->GetHierarchyBox(FALSE);
        bool shown = place->IsDrawn();
        BoxOutline(canvas, frame, box, shown ? PLACE_SHOWN : PLACE_HIDDEN, shown ? 2.0f : 1.0f, shown ? 0.9f : 0.5f);
        MkVector corner = frame.ToScreen(MkVector(box.Min.x, box.Max.y, box.Max.z));
        std::string label = std::string(place->GetName()) + (shown ? "" : " (hidden)");
        labels.Place(corner.x + 4, corner.y + 4, label.c_str(), shown ? PLACE_SHOWN : PLACE_HIDDEN);
    }
    for (CKPlace* place : places)
        for (int k = 0; k < place->GetPortalCount(); ++k) {
            CK3dEntity* portal = nullptr;
            CKPlace* other = place->GetPortal(k, &portal);
            if (!other || other->GetID() < place->GetID())
                continue; // each pair once: a link is listed on both places
            bool open = !portal || portal->IsActiveInCurrentScene();
            MkVector a = frame.ToScreen(place->GetHierarchyBox(FALSE).GetCenter());
            MkVector b = frame.ToScreen(other->GetHierarchyBox(FALSE).GetCenter());
            canvas.DrawFlatLine(a.x, a.y, b.x, b.y, open ? PORTAL_OPEN : PORTAL_CLOSED, 1.0f, 0.5f);
            if (portal) {
                MkBbox box = portal->GetActiveMesh()
                                 ? portal->GetOwnBox(FALSE)
                                 : [&] {
                                       MkBbox cube;
                                       cube.TransformFrom(MkBbox(MkVector(-1, -1, -1), MkVector(1, 1, 1)),
                                                          portal->GetWorldMatrix());
                                       return cube;
                                   }();
                BoxOutline(canvas, frame, box, open ? PORTAL_OPEN : PORTAL_CLOSED, 3.0f, 1.0f);
            }
        }

    // The render view, with each place's clip rectangle where the pass saw it.
    bool anyClip = false;
    for (CKPlace* place : places)
        anyClip = anyClip || !place->GetClipRect().IsNull();
    if (!anyClip)
        return;
    float aspect = scene.RenderContext
                       ? static_cast<float>(scene.RenderContext->GetWidth()) / scene.RenderContext->GetHeight()
                       : 4.0f / 3.0f;
    float w = 180.0f, h = std::clamp(w / aspect, 40.0f, 180.0f);
    float x0 = canvas.GetWidth() - w - 12.0f, y0 = 60.0f;
    canvas.FillRect(x0, y0, x0 + w, y0 + h, BACKGROUND, 0.85f);
    canvas.DrawText(x0, y0 - 12.0f, "clip rectangles", LABEL);
    int index = 0;
    for (CKPlace* place : places) {
        const MkRect& clip = place->GetClipRect();
        if (clip.IsNull())
            continue;
        Rgb color = PALETTE[index++ % (sizeof PALETTE / sizeof PALETTE[0])];
        float l = x0 + clip.left * w, t = y0 + clip.top * h, r = x0 + clip.right * w, b = y0 + clip.bottom * h;
        canvas.FillRect(l, t, std::max(r, l + 1.0f), std::max(b, t + 1.0f), color, 0.25f);
        canvas.DrawFlatLine(l, t, r, t, color, 1.0f);
        canvas.DrawFlatLine(r, t, r, b, color, 1.0f);
        canvas.DrawFlatLine(r, b, l, b, color, 1.0f);
        canvas.DrawFlatLine(l, b, l, t, color, 1.0f);
        canvas.DrawText(l + 2, t + 2, place->GetName(), color);
    }
    canvas.DrawFlatLine(x0, y0, x0 + w, y0, LABEL, 1.0f);
    canvas.DrawFlatLine(x0 + w, y0, x0 + w, y0 + h, LABEL, 1.0f);
    canvas.DrawFlatLine(x0 + w, y0 + h, x0, y0 + h, LABEL, 1.0f);
    canvas.DrawFlatLine(x0, y0 + h, x0, y0, LABEL, 1.0f);
}

bool WriteMap(CKContext& context, const Scene& scene, FILE* file, int& width, int& height, std::string& error,
              bool showProgress)
{
    std::vector<Drawable> drawables = GatherDrawables(context);
    MkBbox bounds = SceneBounds(drawables);
    for (CKPlace* place : ScenePlaces(context)) // hidden places are drawn too
        bounds.Merge(place->GetHierarchyBox(FALSE));
    float extentX = bounds.Max.x - bounds.Min.x, extentZ = bounds.Max.z - bounds.Min.z;
    float padding = std::max({extentX, extentZ, 2.0f}) * 0.08f + 0.5f;
    float minX = bounds.Min.x - padding, maxX = bounds.Max.x + padding;
    float minZ = bounds.Min.z - padding, maxZ = bounds.Max.z + padding;
    // Square world units, the longer side 760 pixels.
    const float LONG_SIDE = 760.0f, MARGIN = 20.0f, TITLE = 24.0f;
    float scale = LONG_SIDE / std::max(maxX - minX, maxZ - minZ);
    int pictureWidth = static_cast<int>(std::ceil((maxX - minX) * scale + 2 * MARGIN));
    int pictureHeight = static_cast<int>(std::ceil((maxZ - minZ) * scale + 2 * MARGIN + TITLE));
    Canvas canvas(std::max(pictureWidth, 240), std::max(pictureHeight, 120), BACKGROUND);
    MapFrame frame{minX, maxZ, bounds.Min.y, bounds.Max.y, scale, MARGIN, MARGIN + TITLE};

    // Geometry seen from above, higher surfaces over lower ones; outlines show surfaces that
    // stand on edge.
    std::vector<MkVector> corners;
    std::vector<std::pair<MkVector, MkVector>> edges;
    ProgressBar progress(showProgress, static_cast<long long>(drawables.size()), "object");
    for (const Drawable& d : drawables) {
        progress.Update(&d - drawables.data());
        EntityTriangles(d.Entity, corners);
        for (MkVector& corner : corners)
            corner = ToWorld(d.Entity, corner);
        for (size_t i = 0; i + 2 < corners.size(); i += 3) {
            const MkVector &a = corners[i], &b = corners[i + 1], &c = corners[i + 2];
            canvas.FillTriangle(frame.ToScreen(a), frame.ToScreen(b), frame.ToScreen(c),
                                Shade(FlatShade(d.Color, a, b, c), 0.75f));
        }
    }
    // The grid over the surfaces, faint, with its coordinates along the bottom and left edges.
    float step = GridStep(std::max(maxX - minX, maxZ - minZ), 10.0f);
    ForEachGridLine(minX, maxX, step, [&](float x, bool axis) {
        MkVector s = frame.ToScreen(MkVector(x, 0, 0));
        canvas.DrawFlatLine(s.x, frame.Top, s.x, frame.Top + (maxZ - minZ) * scale, axis ? GRID_AXIS : GRID, 1.0f, 0.6f);
        if (s.x > frame.Left + 24.0f)
            canvas.DrawText(s.x + 2, frame.Top + (maxZ - minZ) * scale - 10, FormatCoordinate(x).c_str(), GRID_AXIS);
    });
    ForEachGridLine(minZ, maxZ, step, [&](float z, bool axis) {
        MkVector s = frame.ToScreen(MkVector(0, 0, z));
        canvas.DrawFlatLine(frame.Left, s.y, frame.Left + (maxX - minX) * scale, s.y, axis ? GRID_AXIS : GRID, 1.0f, 0.6f);
        canvas.DrawText(frame.Left + 2, s.y + 2, FormatCoordinate(z).c_str(), GRID_AXIS);
    });

    for (const Drawable& d : drawables) {
        EntityTriangles(d.Entity, corners);
        for (MkVector& corner : corners)
            corner = ToWorld(d.Entity, corner);
        BoundaryEdges(corners, edges);
        for (const auto& [a, b] : edges) {
            MkVector sa = frame.ToScreen(a), sb = frame.ToScreen(b);
            canvas.DrawFlatLine(sa.x, sa.y, sb.x, sb.y, d.Color, 1.0f, 0.8f);
        }
    }

    float diagonal = std::sqrt((maxX - minX) * (maxX - minX) + (maxZ - minZ) * (maxZ - minZ));
    DrawOcclusion(canvas, frame, scene, diagonal);

    // Curves as lines, with a chevron halfway showing which way they run.
    for (const CKCurve* curve : GatherCurves(drawables)) {
        CurvePolyline(curve, corners);
        for (size_t i = 1; i < corners.size(); ++i) {
            MkVector a = frame.ToScreen(corners[i - 1]), b = frame.ToScreen(corners[i]);
            canvas.DrawFlatLine(a.x, a.y, b.x, b.y, CURVE_COLOR, 2.5f, 0.9f);
        }
        MkVector at, direction;
        if (curve->GetPositionAt(0.5f, &at, &direction) == CK_OK && direction.SquareMagnitude() > 0.0f) {
            MkVector tip = frame.ToScreen(at), tail = frame.ToScreen(at - direction * (12.0f / scale));
            MkVector2 along(tip.x - tail.x, tip.y - tail.y);
            MkVector2 side(-along.y * 0.6f, along.x * 0.6f);
            canvas.DrawFlatLine(tip.x, tip.y, tail.x + side.x, tail.y + side.y, CURVE_COLOR, 2.5f);
            canvas.DrawFlatLine(tip.x, tip.y, tail.x - side.x, tail.y - side.y, CURVE_COLOR, 2.5f);
        }
    }

    // Parent to child links, then each entity: a dot, its direction and its right axis. A
    // curve's points are marked on its line, with their names faint.
    for (const Drawable& d : drawables) {
        CK3dEntity* parent = d.Entity->GetParent();
        if (!parent || IsCurvePoint(d.Entity))
            continue;
        MkVector child, up;
        d.Entity->GetPosition(&child);
        parent->GetPosition(&up);
        MkVector a = frame.ToScreen(child), b = frame.ToScreen(up);
        canvas.DrawFlatLine(a.x, a.y, b.x, b.y, LABEL, 1.0f, 0.35f);
    }
    LabelPlacer labels(canvas);
    DrawPlaces(canvas, frame, context, scene, labels);
    const CKCamera* renderCamera = scene.RenderContext ? scene.RenderContext->GetViewCamera() : nullptr;
    for (const Drawable& d : drawables) {
        MkVector position, dir, up, right;
        d.Entity->GetPosition(&position);
        d.Entity->GetOrientation(&dir, &up, &right);
        MkVector s = frame.ToScreen(position);
        if (CKIsChildClassOf(d.Entity, CKCID_CAMERA)) {
            const auto* camera = static_cast<const CKCamera*>(d.Entity);
            float aspect = camera == renderCamera ? static_cast<float>(scene.RenderContext->GetWidth()) /
                                                        static_cast<float>(scene.RenderContext->GetHeight())
                                                  : camera->GetAspect();
            DrawViewCone(canvas, frame, camera, aspect, diagonal);
            labels.Place(s.x + 8, s.y - 14, d.Entity->GetName(), CAMERA_COLOR);
            continue;
        }
        if (IsCurvePoint(d.Entity)) {
            canvas.FillRect(s.x - 3.5f, s.y - 3.5f, s.x + 3.5f, s.y + 3.5f, CURVE_COLOR);
            labels.Place(s.x + 6, s.y + 3, d.Entity->GetName(), GRID_AXIS);
            continue;
        }
        // Axes drawn at a fixed length on the picture; an axis pointing straight up or down
        // shows as nothing.
        const float AXIS_PIXELS = 16.0f;
        MkVector tipDir = frame.ToScreen(position + dir * (AXIS_PIXELS / scale));
        MkVector tipRight = frame.ToScreen(position + right * (AXIS_PIXELS * 0.6f / scale));
        canvas.DrawFlatLine(s.x, s.y, tipRight.x, tipRight.y, AXIS_RIGHT, 2.0f);
        canvas.DrawFlatLine(s.x, s.y, tipDir.x, tipDir.y, AXIS_DIR, 2.0f);
        canvas.FillDisc(s.x, s.y, 4.5f, d.Color);
        labels.Place(s.x + 7, s.y + 3, d.Entity->GetName(), LABEL);
    }

    // The title band goes over whatever reaches past the map's top, such as the view cone.
    std::string title = scene.FileName + ": top view, x to the right, z up; grid " + FormatCoordinate(step);
    canvas.FillRect(0.0f, 0.0f, static_cast<float>(canvas.GetWidth()), MARGIN + TITLE - 4.0f, BACKGROUND);
    canvas.DrawText(MARGIN, 8.0f, title.c_str(), LABEL);

    width = canvas.GetWidth();
    height = canvas.GetHeight();
    return canvas.WritePng(file, error);
}
