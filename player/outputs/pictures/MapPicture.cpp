// The map: the scene seen from straight above, with names, hierarchy, curves, places and
// portals, the camera's view cone and what occluders hid.
#include "player/outputs/pictures/Pictures.h"

#include "host/CK3dEntity.h"
#include "host/CKCamera.h"
#include "host/CKContext.h"
#include "host/CKCurve.h"
#include "host/CKPlace.h"
#include "host/CKRenderContext.h"
#include "math/MkMatrix.h"
#include "player/app/Progress.h"
#include "player/outputs/pictures/PictureDrawing.h"
#include "player/outputs/pictures/Raster.h"
#include "player/scene/Scene.h"
#include "player/view/SceneView.h"
#include "portals/DebugLineKinds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// --- Map ------------------------------------------------------------------------------------------

namespace {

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

std::string FormatCoordinate(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", std::fabs(value) < 1e-6 ? 0.0 : value);
    return text;
}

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
    MkVector ahead = frame.ToScreen(origin + dir * static_cast<float>(16.0 / frame.Scale));
    canvas.DrawFlatLine(o.x, o.y, ahead.x, ahead.y, CAMERA_COLOR, 3.0f);
    canvas.FillRect(o.x - 5, o.y - 5, o.x + 5, o.y + 5, CAMERA_COLOR);
}

} // namespace

// Places and portals on the map: each place's box outline (solid when shown, faint when the
// portal pass hid it), each link as a line between the places' centres with its portal's box
// (red when the portal is inactive), and in a corner the render view with the clip rectangle
// of every place the pass saw.
void DrawPlaces(Canvas& canvas, const MapFrame& frame, CKContext& context, const Scene& scene, const SceneView& view,
                LabelPlacer& labels);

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
    // The box's nearest face, as the view sees it: its corners span the outline.
    MkVector a = frame.ToScreen(MkVector(box.Min.x, box.Max.y, box.Min.z));
    MkVector b = frame.ToScreen(MkVector(box.Max.x, box.Min.y, box.Max.z));
    canvas.DrawFlatLine(a.x, a.y, b.x, a.y, color, width, opacity);
    canvas.DrawFlatLine(b.x, a.y, b.x, b.y, color, width, opacity);
    canvas.DrawFlatLine(b.x, b.y, a.x, b.y, color, width, opacity);
    canvas.DrawFlatLine(a.x, b.y, a.x, a.y, color, width, opacity);
}

void DrawPlaces(Canvas& canvas, const MapFrame& frame, CKContext& context, const Scene& scene, const SceneView& view,
                LabelPlacer& labels)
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
    for (CKPlace* place : places) {
        const MkRect& clip = place->GetClipRect();
        if (clip.IsNull())
            continue;
        Rgb color = view.Get(view.IndexOf(place)).Color; // named places are in the view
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

const char* MapViewName(MapView view)
{
    switch (view) {
    case MapView::Front:
        return "front";
    case MapView::Side:
        return "side";
    case MapView::Top:
        break;
    }
    return "top";
}

// The frame is kept in double precision: far from the origin the scene's float coordinates are
// many units apart, and the map's edges, padded by a fraction of a unit, would fall on them.
void MapFrame::Axes(double x, double y, double z, double& across, double& up, double& near) const
{
    switch (View) {
    case MapView::Top: // from above: x to the right, z up the picture, higher nearer
        across = x, up = z, near = y;
        return;
    case MapView::Front: // from -z looking along +z: x to the right, y up, lower z nearer
        across = x, up = y, near = -z;
        return;
    case MapView::Side: // from +x looking along -x: z to the right (right = up x dir), y up
        across = z, up = y, near = x;
        return;
    }
}

MkVector MapFrame::ToScreen(double x, double y, double z) const
{
    double across, up, near;
    Axes(x, y, z, across, up, near);
    double depth = MaxNear > MinNear ? (MaxNear - near) / (MaxNear - MinNear) : 0.5;
    return MkVector(static_cast<float>(Left + (across - MinAcross) * Scale), static_cast<float>(Top + (MaxUp - up) * Scale),
                    static_cast<float>(std::clamp(depth, 0.0, 1.0)));
}

namespace {

// Each moving entity's path up to the last frame recorded: a line fading from faint (oldest) to
// the entity's colour (newest), with a dot at every `dotFrames` frames.
void DrawTrails(Canvas& canvas, const MapFrame& frame, const SceneView& view, const MotionTrails& trails)
{
    int last = trails.GetLastFrame();
    if (last <= 0)
        return;
    const auto& all = trails.GetTrails();
    // About ten dots over the run, at a round number of frames.
    int dotFrames = static_cast<int>(GridStep(static_cast<float>(last), 10.0f));
    dotFrames = std::max(dotFrames, 1);
    for (size_t i = 0; i < all.size() && i < static_cast<size_t>(view.GetCount()); ++i) {
        const std::vector<MotionTrails::Point>& points = all[i];
        if (points.size() < 2)
            continue;
        Rgb color = view.Get(static_cast<int>(i)).Color;
        for (size_t k = 1; k < points.size(); ++k) {
            float age = static_cast<float>(last - points[k].Frame) / static_cast<float>(last);
            float opacity = 0.9f - 0.75f * std::clamp(age, 0.0f, 1.0f);
            MkVector a = frame.ToScreen(points[k - 1].Position), b = frame.ToScreen(points[k].Position);
            canvas.DrawFlatLine(a.x, a.y, b.x, b.y, color, 2.0f, opacity);
        }
        for (const MotionTrails::Point& point : points)
            if (point.Frame % dotFrames == 0) {
                MkVector s = frame.ToScreen(point.Position);
                canvas.FillDisc(s.x, s.y, 2.5f, color, 0.9f);
            }
    }
}

} // namespace

void MotionTrails::Record(const SceneView& view, int frame)
{
    size_t count = static_cast<size_t>(view.GetCount());
    if (Trails.size() < count) {
        Trails.resize(count);
        Last.resize(count);
        Seen.resize(count, false);
    }
    LastFrame = frame;
    bool keep = frame % Stride == 0;
    for (size_t i = 0; i < count; ++i) {
        const CK3dEntity* entity = view.Get(static_cast<int>(i)).Entity;
        if (!entity)
            continue;
        MkVector position;
        entity->GetPosition(&position);
        if (!Seen[i]) {
            Seen[i] = true;
            Last[i] = position;
            Trails[i].push_back({position, frame}); // where it started; a trail needs two points
            ++Points;
            continue;
        }
        if (position == Last[i] || !keep)
            continue;
        Last[i] = position;
        Trails[i].push_back({position, frame});
        ++Points;
    }
    if (Points <= MAX_POINTS)
        return;
    // Too many points: keep every other one (and each trail's last), and half as many from now on.
    Points = 0;
    for (std::vector<Point>& trail : Trails) {
        size_t kept = 0;
        for (size_t k = 0; k < trail.size(); ++k)
            if (k % 2 == 0 || k + 1 == trail.size())
                trail[kept++] = trail[k];
        trail.resize(kept);
        Points += kept;
    }
    Stride *= 2;
}

std::unique_ptr<Canvas> DrawMap(CKContext& context, const Scene& scene, const SceneView& view, MapView mapView,
                                const MotionTrails* trails, bool showProgress, MapFrame* frameOut)
{
    std::vector<Drawable> drawables = GatherDrawables(view);
    MkBbox bounds = SceneBounds(drawables);
    for (CKPlace* place : ScenePlaces(context)) // hidden places are drawn too
        bounds.Merge(place->GetHierarchyBox(FALSE));
    if (trails)
        for (const auto& trail : trails->GetTrails())
            for (const MotionTrails::Point& point : trail)
                bounds.Merge(point.Position);
    MapFrame frame;
    frame.View = mapView;
    double minAcross, maxAcross, minUp, maxUp, minNear, maxNear;
    {
        double a0, u0, n0, a1, u1, n1;
        frame.Axes(bounds.Min.x, bounds.Min.y, bounds.Min.z, a0, u0, n0);
        frame.Axes(bounds.Max.x, bounds.Max.y, bounds.Max.z, a1, u1, n1);
        minAcross = std::min(a0, a1), maxAcross = std::max(a0, a1);
        minUp = std::min(u0, u1), maxUp = std::max(u0, u1);
        minNear = std::min(n0, n1), maxNear = std::max(n0, n1);
    }
    double padding = std::max({maxAcross - minAcross, maxUp - minUp, 2.0}) * 0.08 + 0.5;
    minAcross -= padding, maxAcross += padding, minUp -= padding, maxUp += padding;
    // Square world units, the longer side 760 pixels.
    const float LONG_SIDE = 760.0f, MARGIN = 20.0f, TITLE = 24.0f;
    double scale = LONG_SIDE / std::max(maxAcross - minAcross, maxUp - minUp);
    int pictureWidth = static_cast<int>(std::ceil((maxAcross - minAcross) * scale + 2 * MARGIN));
    int pictureHeight = static_cast<int>(std::ceil((maxUp - minUp) * scale + 2 * MARGIN + TITLE));
    auto picture = std::make_unique<Canvas>(std::max(pictureWidth, 240), std::max(pictureHeight, 120), BACKGROUND);
    Canvas& canvas = *picture;
    frame.MinAcross = minAcross, frame.MaxUp = maxUp, frame.MinNear = minNear, frame.MaxNear = maxNear;
    frame.Scale = scale, frame.Left = MARGIN, frame.Top = MARGIN + TITLE;
    if (frameOut)
        *frameOut = frame;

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
    double step = GridStep(static_cast<float>(std::max(maxAcross - minAcross, maxUp - minUp)), 10.0f);
    const float top = static_cast<float>(frame.Top), left = static_cast<float>(frame.Left);
    const float bottom = static_cast<float>(frame.Top + (maxUp - minUp) * scale);
    const float right = static_cast<float>(frame.Left + (maxAcross - minAcross) * scale);
    ForEachGridLine(minAcross, maxAcross, step, [&](double across, bool axis) {
        float x = static_cast<float>(frame.Left + (across - minAcross) * scale);
        canvas.DrawFlatLine(x, top, x, bottom, axis ? GRID_AXIS : GRID, 1.0f, 0.6f);
        if (x > left + 24.0f)
            canvas.DrawText(x + 2, bottom - 10, FormatCoordinate(across).c_str(), GRID_AXIS);
    });
    ForEachGridLine(minUp, maxUp, step, [&](double up, bool axis) {
        float y = static_cast<float>(frame.Top + (maxUp - up) * scale);
        canvas.DrawFlatLine(left, y, right, y, axis ? GRID_AXIS : GRID, 1.0f, 0.6f);
        canvas.DrawText(left + 2, y + 2, FormatCoordinate(up).c_str(), GRID_AXIS);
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

    float diagonal = static_cast<float>(std::hypot(maxAcross - minAcross, maxUp - minUp));
    DrawOcclusion(canvas, frame, scene, diagonal);

    // Curves as lines, with a chevron halfway showing which way they run.
    for (const CKCurve* curve : GatherCurves(drawables)) {
        SampleCurve(*curve, false, corners);
        for (size_t i = 1; i < corners.size(); ++i) {
            MkVector a = frame.ToScreen(corners[i - 1]), b = frame.ToScreen(corners[i]);
            canvas.DrawFlatLine(a.x, a.y, b.x, b.y, CURVE_COLOR, 2.5f, 0.9f);
        }
        MkVector at, direction;
        if (curve->GetPositionAt(0.5f, &at, &direction) == CK_OK && direction.SquareMagnitude() > 0.0f) {
            MkVector tip = frame.ToScreen(at), tail = frame.ToScreen(at - direction * static_cast<float>(12.0 / scale));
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
    if (trails)
        DrawTrails(canvas, frame, view, *trails);
    LabelPlacer labels(canvas);
    DrawPlaces(canvas, frame, context, scene, view, labels);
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
        MkVector tipDir = frame.ToScreen(position + dir * static_cast<float>(AXIS_PIXELS / scale));
        MkVector tipRight = frame.ToScreen(position + right * static_cast<float>(AXIS_PIXELS * 0.6f / scale));
        canvas.DrawFlatLine(s.x, s.y, tipRight.x, tipRight.y, AXIS_RIGHT, 2.0f);
        canvas.DrawFlatLine(s.x, s.y, tipDir.x, tipDir.y, AXIS_DIR, 2.0f);
        canvas.FillDisc(s.x, s.y, 4.5f, d.Color);
        labels.Place(s.x + 7, s.y + 3, d.Entity->GetName(), LABEL);
    }

    // The title band goes over whatever reaches past the map's top, such as the view cone.
    static const char* const AXES[] = {"x to the right, z up", "x to the right, y up", "z to the right, y up"};
    std::string title = scene.FileName + ": " + MapViewName(mapView) + " view, " +
                        AXES[static_cast<int>(mapView)] + "; grid " + FormatCoordinate(step);
    canvas.FillRect(0.0f, 0.0f, static_cast<float>(canvas.GetWidth()), MARGIN + TITLE - 4.0f, BACKGROUND);
    canvas.DrawText(MARGIN, 8.0f, title.c_str(), LABEL);
    return picture;
}
