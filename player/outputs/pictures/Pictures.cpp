// Drawing shared by the snapshot and the map: what the pictures draw and the scene's extent.
#include "host/CKFlatEntity.h"
#include "player/outputs/pictures/Pictures.h"

#include "host/CK3dEntity.h"
#include "host/CKCurve.h"
#include "host/CKCurvePoint.h"
#include "host/CKMesh.h"
#include "math/MkMatrix.h"
#include "player/outputs/pictures/PictureDrawing.h"
#include "player/view/SceneView.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Light for flat shading, from above and a little to the side (world frame, toward the light).
const MkVector LIGHT_DIRECTION = Normalize(MkVector(0.35f, 0.85f, -0.4f));

} // namespace

// Entities that are null or not drawn are left out, and the rest keep the view's order. The result
// borrows the entity pointers, so it must not outlive the entities.
std::vector<Drawable> GatherDrawables(const SceneView& view)
{
    std::vector<Drawable> drawables;
    for (const ViewEntity& entity : view.GetEntities())
        if (entity.Entity && entity.Entity->IsDrawn())
            drawables.push_back({entity.Entity, entity.Color});
    return drawables;
}

std::vector<const CKCurve*> GatherCurves(const std::vector<Drawable>& drawables)
{
    std::vector<const CKCurve*> curves;
    // The class test is what makes the static_cast below valid, so the two must stay together.
    for (const Drawable& d : drawables)
        if (CKIsChildClassOf(d.Entity, CKCID_CURVE))
            curves.push_back(static_cast<const CKCurve*>(d.Entity));
    return curves;
}

bool IsCurvePoint(const CK3dEntity* entity)
{
    return CKIsChildClassOf(entity, CKCID_CURVEPOINT);
}

// Gives corners in the entity's own space, three in a row per triangle, so callers pass them
// through ToWorld. The buffer is cleared first, so one vector can serve many entities; it stays
// empty for an entity with neither a flat shape nor an active mesh.
void EntityTriangles(const CK3dEntity* entity, std::vector<MkVector>& corners)
{
    corners.clear();
    if (CKIsChildClassOf(entity, CKCID_FLATENTITY)) {
        MkVector2 size = static_cast<const CKFlatEntity*>(entity)->GetSize();
        // The rectangle is centred on the entity's origin in its z = 0 plane: a size of 4 by 2
        // gives corners at x = ±2, y = ±1.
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

Rgb FlatShade(Rgb color, const MkVector& a, const MkVector& b, const MkVector& c)
{
    MkVector normal = Normalize(CrossProduct(b - a, c - a));
    Rgb soft = Mix(color, SURFACE_SOFT, 0.45f);
    // The absolute value lights both sides of a face alike, so winding order does not matter.
    // Brightness runs from 0.4 for a face edge-on to the light up to 1.0 for one square to it.
    return Shade(soft, 0.4f + 0.6f * std::fabs(DotProduct(normal, LIGHT_DIRECTION)));
}

// Rounds extent / lines up to 1, 2 or 5 times a power of ten, so the grid has at most about
// `lines` steps. For extent 130 and 10 lines, raw is 13, power is 10, and the step is 20.
float GridStep(float extent, float lines)
{
    // The floor keeps log10 away from zero when the extent is empty.
    float raw = std::max(extent / lines, 1e-3f);
    float power = std::pow(10.0f, std::floor(std::log10(raw)));
    for (float m : {1.0f, 2.0f, 5.0f, 10.0f})
        if (raw <= m * power)
            return m * power;
    return 10.0f * power;
}

MkBbox SceneBounds(const std::vector<Drawable>& drawables)
{
    MkBbox box;
    std::vector<MkVector> corners;
    for (const Drawable& d : drawables) {
        MkVector position;
        d.Entity->GetPosition(&position);
        // The position counts even without triangles, so an entity with no geometry still widens
        // the box.
        box.Merge(position);
        EntityTriangles(d.Entity, corners);
        for (const MkVector& corner : corners)
            box.Merge(ToWorld(d.Entity, corner));
    }
    for (const CKCurve* curve : GatherCurves(drawables)) {
        SampleCurve(*curve, false, corners);
        // Curve samples are merged as they come, without ToWorld, unlike the triangle corners
        // above.
        for (const MkVector& p : corners)
            box.Merge(p);
    }
    // With nothing merged, a cube of side 2 around the origin gives callers a usable extent.
    if (!box.IsValid())
        box = MkBbox(MkVector(-1.0f, -1.0f, -1.0f), MkVector(1.0f, 1.0f, 1.0f));
    return box;
}

std::unique_ptr<Canvas> ShrinkPicture(const Canvas& picture, int factor)
{
    factor = std::max(factor, 1);
    // Division drops leftover pixels on the right and bottom: 1000 wide by factor 3 gives 333, and
    // the last source column is not read.
    int width = std::max(picture.GetWidth() / factor, 1), height = std::max(picture.GetHeight() / factor, 1);
    auto small = std::make_unique<Canvas>(width, height, BACKGROUND);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int sum[3] = {0, 0, 0}, count = 0;
            // The bounds matter when the picture is smaller than the factor: a 2 by 5 picture with
            // factor 4 becomes one pixel averaged from 2 by 4. Since a canvas is at least 1 by 1,
            // count is never zero.
            for (int dy = 0; dy < factor && y * factor + dy < picture.GetHeight(); ++dy)
                for (int dx = 0; dx < factor && x * factor + dx < picture.GetWidth(); ++dx) {
                    Rgb p = picture.GetPixel(x * factor + dx, y * factor + dy);
                    sum[0] += p.R, sum[1] += p.G, sum[2] += p.B, ++count;
                }
            Rgb mean{static_cast<unsigned char>(sum[0] / count), static_cast<unsigned char>(sum[1] / count),
                     static_cast<unsigned char>(sum[2] / count)};
            small->SetPixel(x, y, mean);
        }
    return small;
}

// Each tile must hold a picture. Pictures are copied at the size they arrive, into equal cells as
// large as the widest and tallest; a smaller one sits at its cell's top left.
std::unique_ptr<Canvas> DrawContactSheet(const std::vector<SheetTile>& tiles, const std::string& title)
{
    const int GAP = 6, TITLE = 22;
    int tileWidth = 1, tileHeight = 1;
    for (const SheetTile& tile : tiles) {
        tileWidth = std::max(tileWidth, tile.Picture->GetWidth());
        tileHeight = std::max(tileHeight, tile.Picture->GetHeight());
    }
    int columns = 1;
    // The smallest square grid that holds the tiles sets the columns, and unneeded rows are then
    // dropped: 5 tiles give 3 columns and 2 rows. No tiles give 1 column and 0 rows, leaving just
    // the title strip.
    while (columns * columns < static_cast<int>(tiles.size()))
        ++columns;
    int rows = (static_cast<int>(tiles.size()) + columns - 1) / columns;
    auto sheet = std::make_unique<Canvas>(GAP + columns * (tileWidth + GAP), TITLE + GAP + rows * (tileHeight + GAP),
                                          BACKGROUND);
    sheet->DrawText(static_cast<float>(GAP), 6.0f, title.c_str(), LABEL);
    for (size_t i = 0; i < tiles.size(); ++i) {
        const Canvas& picture = *tiles[i].Picture;
        int left = GAP + static_cast<int>(i % columns) * (tileWidth + GAP);
        int top = TITLE + GAP + static_cast<int>(i / columns) * (tileHeight + GAP);
        for (int y = 0; y < picture.GetHeight(); ++y)
            for (int x = 0; x < picture.GetWidth(); ++x)
                sheet->SetPixel(left + x, top + y, picture.GetPixel(x, y));
        std::string label = "frame " + std::to_string(tiles[i].Frame);
        // Drawn after the picture is copied, so the label stays on top; the backing leaves 4
        // pixels beside the text and 3 above and below.
        sheet->FillRect(static_cast<float>(left), static_cast<float>(top),
                        static_cast<float>(left + Canvas::TextWidth(label.c_str(), 2) + 8),
                        static_cast<float>(top + Canvas::TextHeight(2) + 6), BACKGROUND, 0.85f);
        sheet->DrawText(static_cast<float>(left + 4), static_cast<float>(top + 3), label.c_str(), LABEL, 2);
    }
    return sheet;
}
