// The view of the scene: its named entities, keyed and coloured once for the run, and what
// outputs read of them.
#include "player/view/SceneView.h"

#include "host/CK3dEntity.h"
#include "host/CKContext.h"
#include "host/CKCurve.h"
#include "host/CKRenderContext.h"
#include "math/MkMatrix.h"
#include "portals/DebugLineKinds.h"

#include <algorithm>

SceneView::SceneView(CKContext& context, CKRenderContext* renderContext)
    : Context(context), RenderContext(renderContext)
{
}

void SceneView::Refresh()
{
    ReadOcclusion();
    const XObjectArray& entities = Context.GetObjectsListByClassID(CKCID_3DENTITY);
    if (Listed.size() == static_cast<size_t>(entities.Size()) &&
        std::equal(Listed.begin(), Listed.end(), entities.begin()))
        return; // the same entities as when last looked at
    Listed.assign(entities.begin(), entities.end());
    // Ids are never reused: an entity whose id no longer gives an object was deleted.
    for (ViewEntity& entity : Entities)
        if (entity.Entity && !Context.GetObject(entity.Id))
            entity.Entity = nullptr;
    // The host lists entities in the order they were made.
    for (CK_ID id : entities) {
        if (IndexById.count(id))
            continue;
        auto* entity = static_cast<CK3dEntity*>(Context.GetObject(id));
        if (!entity || entity->GetName()[0] == '\0')
            continue;
        ViewEntity joined;
        joined.Id = id;
        joined.Entity = entity;
        joined.ClassId = entity->GetClassID();
        joined.Key = entity->GetName();
        // The first entity with a name keeps it for the run, even once deleted, so that a key
        // never names two entities.
        if (!TakenNames.insert(joined.Key).second)
            joined.Key += "#" + std::to_string(id);
        joined.Color = PaletteColor(static_cast<int>(Entities.size()));
        IndexById.emplace(id, static_cast<int>(Entities.size()));
        Entities.push_back(std::move(joined));
    }
}

int SceneView::IndexOf(CK_ID id) const
{
    auto found = IndexById.find(id);
    return found == IndexById.end() ? -1 : found->second;
}

int SceneView::IndexOf(const CK3dEntity* entity) const
{
    return entity ? IndexOf(entity->GetID()) : -1;
}

// What the last render's occlusion hid, as the managers explained it (only while the render
// context keeps debug lines; otherwise there is nothing to read and nothing counts as occluded).
void SceneView::ReadOcclusion()
{
    OccludedBy.clear();
    if (!RenderContext)
        return;
    for (const CKDebugLine& line : RenderContext->GetDebugLines())
        if (line.Kind == DEBUG_LINE_OCCLUDED)
            OccludedBy.emplace_back(line.Object, line.Cause);
    // Sorted by object; an object named twice keeps the last occluder named for it.
    std::stable_sort(OccludedBy.begin(), OccludedBy.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

EntityState SceneView::GetState(const CK3dEntity& entity, int& hider) const
{
    hider = -1;
    if (entity.IsDrawn())
        return STATE_DRAWN;
    if (!OccludedBy.empty()) {
        auto after = std::upper_bound(OccludedBy.begin(), OccludedBy.end(), entity.GetID(),
                                      [](CK_ID id, const auto& entry) { return id < entry.first; });
        if (after != OccludedBy.begin() && (after - 1)->first == entity.GetID()) {
            hider = IndexOf(static_cast<CK3dEntity*>(Context.GetObject((after - 1)->second)));
            return STATE_OCCLUDED;
        }
    }
    hider = HidingIndex(entity);
    return STATE_HIDDEN;
}

// The entity that keeps this one from being drawn: itself when hidden, otherwise the nearest
// ancestor hidden with its hierarchy.
int SceneView::HidingIndex(const CK3dEntity& entity) const
{
    if (!entity.IsVisible())
        return IndexOf(&entity);
    for (const CK3dEntity* up = entity.GetParent(); up; up = up->GetParent())
        if (up->GetVisibility() == VISIBILITY_HIDE_HIERARCHY)
            return IndexOf(up);
    return -1;
}

void SceneView::GetUnitAxes(const CK3dEntity& entity, MkVector& right, MkVector& up, MkVector& dir)
{
    entity.GetOrientation(&dir, &up, &right);
}

bool SceneView::HasFlatAxis(const MkMatrix& world)
{
    for (int row = 0; row < 3; ++row)
        if (!(world.GetRow(row).SquareMagnitude() > 1e-24f))
            return true;
    return false;
}

MkVector SceneView::GetOwnScale(const CK3dEntity& entity)
{
    MkVector scale;
    entity.GetScale(&scale, TRUE);
    return scale;
}

void SampleCurve(const CKCurve& curve, bool local, std::vector<MkVector>& points)
{
    points.clear();
    int count = curve.GetControlPointCount();
    if (count == 0)
        return;
    int samples = std::clamp(count * 32, 64, 2048);
    for (int i = 0; i <= samples; ++i) {
        float progression = static_cast<float>(i) / static_cast<float>(samples);
        MkVector p;
        if (local)
            curve.GetLocalPositionAt(progression, &p);
        else
            curve.GetPositionAt(progression, &p);
        points.push_back(p);
    }
}
