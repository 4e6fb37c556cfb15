// CKLevel and CKScene: the level holds every object of the running composition; the scene holds
// those that take part in it now, each active or not (CKSceneObject::IsActiveInCurrentScene).
// This host has one level and one scene, the context's current ones.
#pragma once

#include "host/CKObject.h"
#include "host/XArray.h"

#include <vector>

class CKScene : public CKBeObject {
public:
    static constexpr CK_CLASSID ClassId = CKCID_SCENE;
    CK_CLASSID GetClassID() const override { return ClassId; }

    // Adds an object once (dependencies are this host's matter and ignored). Null: an error.
    CKERROR AddObjectToScene(CKSceneObject* object, CKBOOL dependencies = TRUE);
    CKERROR RemoveObjectFromScene(CKSceneObject* object, CKBOOL dependencies = TRUE);
    // O(1): asked for every object in a render.
    bool IsObjectHere(const CKObject* object) const;
    int GetObjectCount() const;
    CKObject* GetObjectA(int i) const;
    // Makes an object of the scene active (resetting it is the host's matter) or inactive.
    void Activate(CKSceneObject* object, CKBOOL reset = FALSE);
    void DeActivate(CKSceneObject* object);

protected:
    friend class CKContext;
    using CKBeObject::CKBeObject;

private:
    mutable XObjectArray Objects;
    std::vector<bool> Here; // by object id (ids are never reused)
};

class CKLevel : public CKBeObject {
public:
    static constexpr CK_CLASSID ClassId = CKCID_LEVEL;
    CK_CLASSID GetClassID() const override { return ClassId; }

    // Adds an object once; null: an error.
    CKERROR AddObject(CKObject* object);
    CKERROR RemoveObject(CKObject* object);
    bool IsObjectHere(const CKObject* object) const;
    int GetObjectCount() const;

protected:
    friend class CKContext;
    using CKBeObject::CKBeObject;

private:
    mutable XObjectArray Objects;
    std::vector<bool> Here; // by object id (ids are never reused), so that adding and asking are O(1)
};
