// One view of the scene as the last frame left it, which every output reads: the scene's named
// 3D entities in the order they were made, each with the key, colour and index it keeps for the
// whole run, and the rules that read what outputs show of an entity: its unit axes and own scale,
// whether it is drawn and what hides it, and its curve's line.
//
// The host lists every 3D entity, host-internal ones too (those have no name and are not part of
// the scene). An entity joins the view at the first refresh that finds it; once deleted, it
// stays in the view with its index and key, and its Entity is null.
#pragma once

#include "host/CKDefines.h"
#include "math/MkVector.h"
#include "player/view/Palette.h"

#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CK3dEntity;
class CKContext;
class CKCurve;
class CKRenderContext;
struct MkMatrix;

// Whether an entity is drawn and, when it is not, what kind of thing hid it (absent: not in the
// scene at that frame). The replay page's "state" track holds these codes, and the page reads
// them by name from its data (ENTITY_STATES).
enum EntityState { STATE_ABSENT = 0, STATE_DRAWN = 1, STATE_HIDDEN = 2, STATE_OCCLUDED = 3 };

struct NamedState {
    const char* Name;
    EntityState Code;
};
inline constexpr NamedState ENTITY_STATES[] = {
    {"absent", STATE_ABSENT}, {"drawn", STATE_DRAWN}, {"hidden", STATE_HIDDEN}, {"occluded", STATE_OCCLUDED}};

struct ViewEntity {
    CK_ID Id = 0;
    CK3dEntity* Entity = nullptr; // null once deleted
    CK_CLASSID ClassId = 0;
    // Its name, unique over the run: a name that an entity of the view already had (every point
    // Add Control Point makes is "X") is told apart by the id, "X#57". The trace keys its
    // objects with it, and the page names them so.
    std::string Key;
    Rgb Color; // from the palette, by index
};

class SceneView {
public:
    // `renderContext` (may be null) is the render whose occlusion the view reads.
    SceneView(CKContext& context, CKRenderContext* renderContext);
    SceneView(const SceneView&) = delete;
    SceneView& operator=(const SceneView&) = delete;

    // Brings the view up to the host's entities and the last render's occlusion. Outputs call it
    // before they read the frame; it costs a look over the host's list when nothing joined or
    // left, and allocates only when entities joined.
    void Refresh();

    const std::vector<ViewEntity>& GetEntities() const { return Entities; }
    int GetCount() const { return static_cast<int>(Entities.size()); }
    const ViewEntity& Get(int index) const { return Entities[static_cast<size_t>(index)]; }
    // The index of an entity of the view (deleted ones too), or -1.
    int IndexOf(CK_ID id) const;
    int IndexOf(const CK3dEntity* entity) const;

    // Whether the entity is drawn, and when it is not, the index of what hides it (-1 when that
    // is not in the view): an occluder that hid it from the last render's camera
    // (STATE_OCCLUDED), otherwise the entity itself when hidden, or the nearest ancestor hidden
    // with its hierarchy (STATE_HIDDEN). The page tells from the hider whether the portal pass
    // hid it.
    EntityState GetState(const CK3dEntity& entity, int& hider) const;

    // The entity's axes, unit length: the host's orientation, which keeps the direction of an
    // axis scaled to nothing.
    static void GetUnitAxes(const CK3dEntity& entity, MkVector& right, MkVector& up, MkVector& dir);
    // Whether an axis of the world matrix is scaled to (almost) nothing, so that only the unit
    // axes give its direction.
    static bool HasFlatAxis(const MkMatrix& world);
    // The entity's own scale (in its own frame, not its parents').
    static MkVector GetOwnScale(const CK3dEntity& entity);

private:
    void ReadOcclusion();
    int HidingIndex(const CK3dEntity& entity) const;

    CKContext& Context;
    CKRenderContext* RenderContext;
    std::vector<ViewEntity> Entities;
    std::unordered_map<CK_ID, int> IndexById;
    std::set<std::string> TakenNames;
    std::vector<CK_ID> Listed; // the host's entity list when last looked at
    // The last render: hidden object -> the occluder that hid it, sorted by object.
    std::vector<std::pair<CK_ID, CK_ID>> OccludedBy;
};

// A curve's line, finely enough to look smooth: the same points for every output. Empty for a
// curve without control points; `local` gives them in the curve's own frame, otherwise in the
// world's.
void SampleCurve(const CKCurve& curve, bool local, std::vector<MkVector>& points);
