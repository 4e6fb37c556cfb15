// Pictures of a scene, drawn by the player's own rasterizer (Raster.h) and written as PNG.
#pragma once

#include "player/outputs/pictures/Raster.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class CKContext;
class SceneView;
struct Scene;

// The scene as the render context's camera sees it, at the render context's size: flat-shaded
// geometry with a depth buffer, entities without geometry as small axis gizmos, hidden objects
// left out. The scene must have a render context. With `showProgress`, a picture that takes
// long shows its progress on standard error.
std::unique_ptr<Canvas> DrawSnapshot(const Scene& scene, const SceneView& view, std::string& error,
                                     bool showProgress = false);

// Where the map looks from: above (x to the right, z up the picture), the front (x to the
// right, y up, looking along +z) or the side (z to the right, y up, looking along -x).
enum class MapView { Top, Front, Side };
// "top", "front", "side".
const char* MapViewName(MapView view);

// The paths of the view's entities over the run, for the map: each entity's world position at
// the frames it moved. Bounded: past MAX_POINTS in all, every other point is dropped and points
// are kept at every other frame from then on, so a long run keeps its whole path, coarser.
class MotionTrails {
public:
    static constexpr size_t MAX_POINTS = 1 << 21;

    // After frame `frame` played; the view is refreshed.
    void Record(const SceneView& view, int frame);

    struct Point {
        MkVector Position;
        int Frame;
    };
    // By the view's entity index; empty for an entity that never moved.
    const std::vector<std::vector<Point>>& GetTrails() const { return Trails; }
    int GetLastFrame() const { return LastFrame; }

private:
    std::vector<std::vector<Point>> Trails;
    std::vector<MkVector> Last; // each entity's position when last seen
    std::vector<bool> Seen;
    size_t Points = 0;
    int Stride = 1; // frames between kept points
    int LastFrame = -1;
};

// The map's screen: how world points fall on the picture of a view.
struct MapFrame {
    MapView View = MapView::Top;
    // The picture's extent in the view's own axes: across (to the right), up (the picture's up)
    // and toward the viewer.
    double MinAcross, MaxUp, MinNear, MaxNear, Scale, Left, Top;

    // A world point's coordinates along the view's axes.
    void Axes(double x, double y, double z, double& across, double& up, double& near) const;
    MkVector ToScreen(const MkVector& p) const { return ToScreen(p.x, p.y, p.z); }
    MkVector ToScreen(double x, double y, double z) const;
};

// The scene seen from `mapView`, fitted to the scene's extent: objects with their names, parents
// linked to children, the camera and its view cone, and with `trails`, the path each moving
// entity took up to now, fading with age, with a dot at regular frame intervals. Both
// pictures draw the view's entities in its colours; the caller refreshes the view first.
// `frameOut`, when given, receives where world points fall on the picture.
std::unique_ptr<Canvas> DrawMap(CKContext& context, const Scene& scene, const SceneView& view, MapView mapView,
                                const MotionTrails* trails, bool showProgress = false, MapFrame* frameOut = nullptr);

// One picture of a contact sheet: a picture taken at a frame.
struct SheetTile {
    int Frame;
    std::unique_ptr<Canvas> Picture;
};
// The tiles in a grid, in order, each scaled down to fit SHEET_TILE_WIDTH pixels wide when it is
// wider, with its frame number in its corner.
constexpr int SHEET_TILE_WIDTH = 480;
std::unique_ptr<Canvas> DrawContactSheet(const std::vector<SheetTile>& tiles, const std::string& title);
// The picture scaled down by an integer factor (each pixel the mean of a square of them).
std::unique_ptr<Canvas> ShrinkPicture(const Canvas& picture, int factor);
