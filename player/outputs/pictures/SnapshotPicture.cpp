// The snapshot: the scene as the render context's camera sees it.
#include "player/outputs/pictures/Pictures.h"

#include "host/CK3dEntity.h"
#include "host/CKCamera.h"
#include "host/CKContext.h"
#include "host/CKCurve.h"
#include "host/CKRenderContext.h"
#include "math/MkMatrix.h"
#include "player/app/Progress.h"
#include "player/outputs/pictures/PictureDrawing.h"
#include "player/outputs/pictures/Raster.h"
#include "player/scene/Scene.h"
#include "player/view/SceneView.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace {

// --- Camera view --------------------------------------------------------------------------------

// World to screen through a view projection, with triangles and lines clipped against the
// near and far planes (clip z from 0 to w); the sides need no clipping, the rasterizer keeps
// to the picture.
class PerspectiveView {
public:
    PerspectiveView(Canvas& canvas, const MkMatrix& viewProjection) : Target(canvas), ViewProjection(viewProjection) {}

    // Checks only the near and far planes: a point beyond the sides still returns true, with pixel
    // coordinates outside the picture. On false, `screen` is left as it was.
    bool Project(const MkVector& world, MkVector& screen) const
    {
        MkVector4 clip;
        Mk3DMultiplyMatrixVector4(clip, ViewProjection, world);
        // Written as a negated range test so that a NaN depth, for which each comparison is false,
        // is rejected too.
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
            // Tested on clip coordinates, before any division, so corners behind the eye (negative
            // w) are judged correctly as well. A triangle off screen past a picture corner may lie
            // outside no single plane; it is kept, and the canvas skips its pixels.
            return distance(polygon[0]) < 0.0f && distance(polygon[1]) < 0.0f && distance(polygon[2]) < 0.0f;
        };
        if (outside([](const MkVector4& v) { return v.w + v.x; }) || outside([](const MkVector4& v) { return v.w - v.x; }) ||
            outside([](const MkVector4& v) { return v.w + v.y; }) || outside([](const MkVector4& v) { return v.w - v.y; }))
            return;
        // Both clips come before ToScreen, which divides by w: afterwards 0 <= z <= w holds for
        // the corners, so none with a negative w is left to be mirrored onto the screen.
        count = ClipPolygon(polygon, count, false);
        count = ClipPolygon(polygon, count, true);
        if (count < 3)
            return;
        // The clipped polygon is convex, so a fan from its first corner covers it: five corners
        // give (0, 1, 2), (0, 2, 3) and (0, 3, 4).
        MkVector first = ToScreen(polygon[0]);
        for (int i = 1; i + 1 < count; ++i)
            Queued.push_back({first, ToScreen(polygon[i]), ToScreen(polygon[i + 1]), color});
    }

    // Fills the queued triangles nearest first, so that the canvas passes over whatever lies
    // behind what is already drawn, with progress on a terminal for a long picture.
    void DrawTriangles(bool showProgress)
    {
        // The key is a triangle's nearest corner, so the order is only approximate where triangles
        // overlap in depth. That costs speed at most, since the canvas still tests depth per
        // pixel.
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

    // Draws at once, while Triangle only queues, so in DrawSnapshot the lines reach the canvas
    // before the filled surfaces do.
    void Line(const MkVector& a, const MkVector& b, Rgb color, float width)
    {
        MkVector4 p, q;
        Mk3DMultiplyMatrixVector4(p, ViewProjection, a);
        Mk3DMultiplyMatrixVector4(q, ViewProjection, b);
        // Each call shortens p and q in place, so the far plane clips what the near plane left.
        if (!ClipSegment(p, q, false) || !ClipSegment(p, q, true))
            return;
        Target.DrawLine(ToScreen(p), ToScreen(q), color, width);
    }

private:
    // Maps x/w and y/w from -1..1 to pixels, turning y over because it grows downward on screen.
    // On an 800 x 600 canvas, clip (1, 1) with w = 2 becomes 0.5 each way and lands at (600, 150).
    // Callers must have clipped z first.
    MkVector ToScreen(const MkVector4& clip) const
    {
        float inverse = 1.0f / clip.w;
        return MkVector((clip.x * inverse * 0.5f + 0.5f) * Target.GetWidth(),
                        (0.5f - clip.y * inverse * 0.5f) * Target.GetHeight(), clip.z * inverse);
    }

    // Signed distance to the near plane (z >= 0) or the far plane (z <= w): inside when >= 0.
    static float Distance(const MkVector4& v, bool farPlane) { return farPlane ? v.w - v.z : v.z; }

    // Blends w along with the rest: a straight edge is linear in clip space, but no longer so in
    // depth along the edge once divided by w.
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
            // The modulo closes the outline: the last corner's edge runs back to the first.
            const MkVector4& b = polygon[(i + 1) % count];
            float da = Distance(a, farPlane), db = Distance(b, farPlane);
            if (da >= 0.0f)
                out[kept++] = a;
            // The signs differ here, so da - db cannot be zero. With da = 1 and db = -3 the
            // crossing is at t = 1/4 from a. A corner exactly on the plane counts as inside and
            // may come out twice, which only adds a triangle without area.
            if ((da >= 0.0f) != (db >= 0.0f))
                out[kept++] = Lerp(a, b, da / (da - db));
        }
        // The result is built apart and copied back last, because the loop still reads the input
        // corners while it writes.
        std::copy(out, out + kept, polygon);
        return kept;
    }

    static bool ClipSegment(MkVector4& a, MkVector4& b, bool farPlane)
    {
        float da = Distance(a, farPlane), db = Distance(b, farPlane);
        if (da < 0.0f && db < 0.0f)
            return false;
        // At most one end is outside by now. It moves to the crossing, with t measured from that
        // end: da = -1 and db = 3 give t = 1/4.
        if (da < 0.0f)
            a = Lerp(a, b, da / (da - db));
        else if (db < 0.0f)
            b = Lerp(b, a, db / (db - da));
        return true;
    }

    // Corners are already clipped and in screen space, so z can serve directly as the sorting
    // depth.
    struct QueuedTriangle {
        MkVector A, B, C;
        Rgb Color;
    };

    // Held by reference: the canvas must outlive the view. The matrix is a copy, so later camera
    // changes do not reach it.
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

// Without a render context it returns null and sets `error`; otherwise the caller owns the picture
// and `error` is untouched.
std::unique_ptr<Canvas> DrawSnapshot(const Scene& scene, const SceneView& sceneView, std::string& error,
                                     bool showProgress)
{
    CKRenderContext* renderContext = scene.RenderContext;
    if (!renderContext) {
        error = "the scene has no render context";
        return nullptr;
    }
    auto picture = std::make_unique<Canvas>(renderContext->GetWidth(), renderContext->GetHeight(), BACKGROUND);
    Canvas& canvas = *picture;
    MkMatrix viewProjection;
    renderContext->GetViewProjection(viewProjection);
    PerspectiveView view(canvas, viewProjection);
    const CK3dEntity* eye = renderContext->GetViewpoint();

    std::vector<Drawable> drawables = GatherDrawables(sceneView);
    MkBbox bounds = SceneBounds(drawables);
    // Height does not count, and the floor of 2 keeps the grid and gizmos usable for a single
    // point or a flat scene.
    float extent = std::max({bounds.Max.x - bounds.Min.x, bounds.Max.z - bounds.Min.z, 2.0f});
    // An extent of 20 gives gizmos of 0.8; the limits take over below 5 and above 50.
    float gizmo = std::clamp(extent * 0.04f, 0.2f, 2.0f);

    // The ground grid (y = 0) over the scene's extent, so that placement and motion read.
    double step = GridStep(extent, 12.0f);
    // The edges get a margin of a quarter extent and are rounded outward to whole steps. With a
    // minimum of -3, an extent of 10 and a step of 1, -5.5 becomes -6.
    float x0 = static_cast<float>(std::floor((bounds.Min.x - extent * 0.25) / step) * step);
    float x1 = static_cast<float>(std::ceil((bounds.Max.x + extent * 0.25) / step) * step);
    float z0 = static_cast<float>(std::floor((bounds.Min.z - extent * 0.25) / step) * step);
    float z1 = static_cast<float>(std::ceil((bounds.Max.z + extent * 0.25) / step) * step);
    ForEachGridLine(x0, x1, step, [&](double x, bool axis) {
        float at = static_cast<float>(x);
        view.Line(MkVector(at, 0.0f, z0), MkVector(at, 0.0f, z1), axis ? GRID_AXIS : GRID, 1.0f);
    });
    ForEachGridLine(z0, z1, step, [&](double z, bool axis) {
        float at = static_cast<float>(z);
        view.Line(MkVector(x0, 0.0f, at), MkVector(x1, 0.0f, at), axis ? GRID_AXIS : GRID, 1.0f);
    });

    std::vector<MkVector> corners;
    for (const CKCurve* curve : GatherCurves(drawables)) {
        SampleCurve(*curve, false, corners);
        for (size_t i = 1; i < corners.size(); ++i)
            view.Line(corners[i - 1], corners[i], CURVE_COLOR, 2.0f);
    }
    for (const Drawable& d : drawables) {
        // The camera that looks is not drawn, as its own gizmo or mesh would sit right at the eye.
        if (d.Entity == eye)
            continue;
        EntityTriangles(d.Entity, corners);
        // Curve points get a small cross along the world axes instead of a gizmo, so they show no
        // orientation.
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
        // Three corners make a triangle; the bound leaves out an incomplete group at the end and
        // copes with a short list.
        for (size_t i = 0; i + 2 < corners.size(); i += 3) {
            MkVector a = ToWorld(d.Entity, corners[i]), b = ToWorld(d.Entity, corners[i + 1]),
                     c = ToWorld(d.Entity, corners[i + 2]);
            view.Triangle(a, b, c, FlatShade(d.Color, a, b, c));
        }
    }
    // Has to follow the loop that queues and precede the text: labels have no depth, so surfaces
    // filled later would paint over them.
    view.DrawTriangles(showProgress);
    // Names on top, beside each origin in view.
    LabelPlacer labels(canvas);
    for (const Drawable& d : drawables) {
        if (d.Entity == eye || IsCurvePoint(d.Entity))
            continue;
        MkVector position, screen;
        d.Entity->GetPosition(&position);
        // Only depth range is checked, so an entity hidden behind another still gets its name.
        if (view.Project(position, screen))
            labels.Place(screen.x + 6.0f, screen.y - 12.0f, d.Entity->GetName(), LABEL);
    }
    std::string caption = std::string(eye->GetName()[0] ? eye->GetName() : "viewpoint") + " view";
    canvas.DrawText(8.0f, static_cast<float>(canvas.GetHeight() - 14), caption.c_str(), LABEL);
    return picture;
}
