// A real frame for tests that read matrices and orientations: a parent turned and unevenly
// scaled away from the origin, with a child placed and turned again in its frame.
#pragma once

#include "host/CK3dEntity.h"

inline void TurnScaleAndNest(CK3dEntity* parent, CK3dEntity* child)
{
    parent->SetPosition(MkVector(3, -1, 7));
    parent->SetOrientation(MkVector(0.6f, 0, 0.8f), MkVector(0, 1, 0));
    parent->SetScale(MkVector(2, 0.5f, 3));
    child->SetParent(parent, FALSE);
    child->SetPosition(MkVector(1, 2, 3), parent);
    child->SetOrientation(MkVector(0, 0.6f, 0.8f), MkVector(0, 0.8f, -0.6f), nullptr, parent);
}
