// The portal pass as a walk over every route of places, step by step: the reference the
// manager's pass is compared with. Its cost grows with the number of simple paths of the place
// graph, so it is only for small graphs. It reads whether the manager is active and its settings
// (depth, debug cameras, controlling behaviour) and writes what the manager's pass writes.
//
// Its rules, where the walk alone does not settle them:
// - A clip rectangle is the union of the rectangles through which the place was reached in this
//   pass, gathered here apart from the places (never read back from them), and all zero for
//   every place the pass can reach but did not, those without portals included.
// - A portal whose projected box has no width or no height lets nothing through.
// - A place of the TransPlace group shown by the walk while still hidden is listed among the
//   TransPlace objects shown, as it would be had a TransPlace test shown it.
#pragma once

#include "host/CKBehavior.h"
#include "host/CKCamera.h"
#include "host/CKContext.h"
#include "host/CKGroup.h"
#include "host/CKMesh.h"
#include "host/CKParameter.h"
#include "host/CKPlace.h"
#include "host/CKRenderContext.h"
#include "math/MkFrustum.h"
#include "portals/PortalsManager.h"

#include <algorithm>
#include <map>
#include <vector>

class ReferencePortalPass {
public:
    explicit ReferencePortalPass(PortalsManager& manager) : M(manager), Context(*manager.GetCKContext()) {}

    // How many times a place was visited in the last run: the walk's cost.
    long long Visits = 0;

    void Run()
    {
        Visits = 0;
        if (!M.IsActive() || !Context.IsPlaying())
            return;
        Rendered = RenderedTrans = nullptr;
        Trans = nullptr;
        Reached.clear();
        if (Settings().ControllingBehavior) {
            Array(0, true)->Clear();
            if ((Rendered = Array(1, false)))
                Rendered->Clear();
            if ((RenderedTrans = Array(2, false)))
                RenderedTrans->Clear();
            CKObject* group = Settings().ControllingBehavior->GetInputParameterObject(2);
            Trans = CKIsChildClassOf(group, CKCID_GROUP) ? static_cast<CKGroup*>(group) : nullptr;
            for (int i = 0; Trans && i < Trans->GetObjectCount(); ++i)
                if (!CKIsChildClassOf(Trans->GetObjectA(i), CKCID_3DENTITY)) {
                    Context.OutputToConsoleEx("The TransPlace Group passed to the building block \"Portal "
                                              "Management\" contain invalid objects");
                    Trans = nullptr;
                }
        }
        for (CKPlace* place : PlacesWithPortals()) {
            place->SetVisibility(VISIBILITY_HIDE_HIERARCHY);
            place->GetClipRect() = MkRect();
            for (int k = 0; k < place->GetPortalCount(); ++k)
                if (CKPlace* other = place->GetPortal(k, nullptr))
                    other->GetClipRect() = MkRect();
        }
        for (int i = 0; Trans && i < Trans->GetObjectCount(); ++i)
            static_cast<CK3dEntity*>(Trans->GetObjectA(i))->SetVisibility(VISIBILITY_HIDE_HIERARCHY);
        Path.clear();
        if (CKGroup* cameras = Settings().DebugCameras) {
            for (int i = 0; i < cameras->GetObjectCount(); ++i)
                if (CKIsChildClassOf(cameras->GetObjectA(i), CKCID_CAMERA))
                    TraverseFromCamera(static_cast<CKCamera*>(cameras->GetObjectA(i)));
            return;
        }
        CKRenderContext* player = Context.GetPlayerRenderContext();
        if (CKCamera* camera = player ? player->GetViewCamera() : nullptr)
            TraverseFromCamera(camera);
    }

private:
    const PortalSettings& Settings() const { return M.GetSettings(); }

    XObjectArray* Array(int index, bool write)
    {
        CKBehavior* beh = Settings().ControllingBehavior;
        if (!beh->GetOutputParameter(index))
            return nullptr;
        void* data = write ? beh->GetOutputParameterWriteDataPtr(index) : beh->GetOutputParameter(index)->GetDataPointer();
        return *static_cast<XObjectArray**>(data);
    }

    static bool InGroup(CKGroup* group, CKObject* object)
    {
        for (int i = 0; group && i < group->GetObjectCount(); ++i)
            if (group->GetObjectA(i) == object)
                return true;
        return false;
    }

    std::vector<CKPlace*> PlacesWithPortals()
    {
        std::vector<CKPlace*> places;
        for (CK_ID id : Context.GetObjectsListByClassID(CKCID_PLACE))
            if (auto* place = static_cast<CKPlace*>(Context.GetObject(id)); place && place->GetPortalCount() != 0)
                places.push_back(place);
        return places;
    }

    void TraverseFromCamera(CKCamera* camera)
    {
        MkVector eye;
        camera->Transform(&eye, MkVector(0, 0, camera->GetNearDistance()), nullptr);
        MkMatrix projection;
        camera->GetProjection(projection);
        Mk3DMultiplyMatrix4(ViewProjection, projection, camera->GetInverseWorldMatrix());
        XObjectArray* current = Settings().ControllingBehavior ? Array(0, true) : nullptr;
        bool found = false;
        for (CKPlace* place : PlacesWithPortals())
            if (PointInBox(place->GetHierarchyBox(FALSE), eye)) {
                if (current)
                    current->PushBack(place->GetID());
                TraversePlace(0, place, MkRect(0, 0, 1, 1));
                found = true;
            }
        if (!found) {
            for (CKPlace* place : PlacesWithPortals()) {
                place->SetVisibility(VISIBILITY_SHOW);
                if (Rendered)
                    Rendered->PushBack(place->GetID());
            }
            for (int i = 0; Trans && i < Trans->GetObjectCount(); ++i) {
                static_cast<CK3dEntity*>(Trans->GetObjectA(i))->SetVisibility(VISIBILITY_SHOW);
                if (RenderedTrans)
                    RenderedTrans->PushBack(Trans->GetObjectA(i)->GetID());
            }
        }
    }

    void TraversePlace(int depth, CKPlace* q, MkRect r)
    {
        if (std::find(Path.begin(), Path.end(), q) != Path.end())
            return;
        ++Visits;
        CKPlace* previous = Path.empty() ? nullptr : Path.back();
        Path.push_back(q);
        if (!Settings().DebugCameras) {
            auto [reached, first] = Reached.emplace(q, r);
            if (!first)
                RectUnion(reached->second, r);
            q->GetClipRect() = reached->second;
        }
        if (!q->IsVisible() && RenderedTrans && InGroup(Trans, q))
            RenderedTrans->PushBack(q->GetID());
        q->SetVisibility(VISIBILITY_SHOW);
        if (Rendered)
            Rendered->AddIfNotHere(q->GetID());
        for (int i = 0; Trans && i < Trans->GetObjectCount(); ++i) {
            auto* t = static_cast<CK3dEntity*>(Trans->GetObjectA(i));
            if (t->IsVisible())
                continue;
            MkBbox box = t->GetHierarchyBox(FALSE);
            MkRect seen;
            unsigned int orFlags, andFlags;
            if (MkIntersect::AABBAABB(box, q->GetHierarchyBox(FALSE)) &&
                MkTransformBox2D(ViewProjection, box, MkRect(0, 0, 1, 1), seen, orFlags, andFlags) &&
                RectIntersect(seen, r)) {
                t->SetVisibility(VISIBILITY_SHOW);
                if (RenderedTrans)
                    RenderedTrans->PushBack(t->GetID());
            }
        }
        if (Settings().TraversalDepth != 0 && depth == Settings().TraversalDepth - 1) {
            Path.pop_back();
            return;
        }
        for (int k = 0; k < q->GetPortalCount(); ++k) {
            CK3dEntity* portal = nullptr;
            CKPlace* other = q->GetPortal(k, &portal);
            if (!other || other == previous)
                continue;
            if (!portal) {
                TraversePlace(depth + 1, other, r);
                continue;
            }
            if (!portal->IsActiveInCurrentScene())
                continue;
            MkBbox local = portal->GetActiveMesh() ? portal->GetOwnBox(TRUE)
                                                   : MkBbox(MkVector(-1, -1, -1), MkVector(1, 1, 1));
            MkMatrix toScreen;
            Mk3DMultiplyMatrix4(toScreen, ViewProjection, portal->GetWorldMatrix());
            MkRect seen;
            unsigned int orFlags, andFlags;
            if (MkTransformBox2D(toScreen, local, MkRect(0, 0, 1, 1), seen, orFlags, andFlags) &&
                seen.right > seen.left && seen.bottom > seen.top && RectIntersect(seen, r))
                TraversePlace(depth + 1, other, seen);
        }
        Path.pop_back();
    }

    PortalsManager& M;
    CKContext& Context;
    std::vector<CKPlace*> Path;
    std::map<CKPlace*, MkRect> Reached; // union of the rectangles each place was reached through
    MkMatrix ViewProjection;
    XObjectArray* Rendered = nullptr;
    XObjectArray* RenderedTrans = nullptr;
    CKGroup* Trans = nullptr;
};
