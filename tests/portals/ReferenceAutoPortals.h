// "Automatically Create Portals" as every pair of places tried against every other, each pair's
// links looked up on the place: the reference the manager's AutoCreatePortals is compared with,
// and the baseline its benchmarks run beside. Its cost grows with the cube of the places.
#pragma once

#include "host/CK3dEntity.h"
#include "host/CKContext.h"
#include "host/CKPlace.h"
#include "host/CKScene.h"

#include <string>

inline void ReferenceAutoCreatePortals(CKContext& context)
{
    const float TOLERANCE = CKPlace::PORTAL_FIT_TOLERANCE;
    const XObjectArray& places = context.GetObjectsListByClassID(CKCID_PLACE);
    CKLevel* level = context.GetCurrentLevel();
    CKScene* scene = context.GetCurrentScene();
    for (int i = 0; i < places.Size(); ++i) {
        auto* a = static_cast<CKPlace*>(context.GetObjectA(places[i]));
        if (!a)
            continue;
        MkBbox boxA = a->GetHierarchyBox(FALSE);
        for (int j = 0; j < places.Size(); ++j) {
            auto* b = static_cast<CKPlace*>(context.GetObjectA(places[j]));
            if (j == i || !b)
                continue;
            MkBbox boxB = b->GetHierarchyBox(FALSE);
            bool apart = false;
            for (int axis = 0; axis < 3; ++axis)
                apart = apart || boxB.Min[axis] > boxA.Max[axis] + TOLERANCE ||
                        boxA.Min[axis] > boxB.Max[axis] + TOLERANCE;
            if (apart)
                continue;
            bool linked = false;
            for (int k = 0; k < b->GetPortalCount() && !linked; ++k)
                linked = b->GetPortal(k) == a;
            MkMatrix fitted;
            if (linked || !a->FitPortal(b, &fitted))
                continue;
            std::string name = std::string("Portal ") + a->GetName() + "-" + b->GetName();
            auto* portal = static_cast<CK3dEntity*>(context.CreateObject(CKCID_3DENTITY, name.c_str(), 0, nullptr));
            if (!portal)
                continue;
            portal->SetEntityFlags(portal->GetEntityFlags() | ENTITY_FLAG_PORTAL);
            portal->SetWorldMatrix(fitted, FALSE);
            a->LinkPortal(b, portal);
            level->AddObject(portal);
            scene->AddObjectToScene(portal, TRUE);
            scene->Activate(portal, TRUE);
        }
    }
}
