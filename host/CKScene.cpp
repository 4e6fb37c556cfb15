// CKLevel and CKScene.
#include "host/CKScene.h"

#include "host/CKContext.h"

CKERROR CKScene::AddObjectToScene(CKSceneObject* object, CKBOOL)
{
    if (!object)
        return CKERR_INVALIDPARAMETER;
    CK_ID id = object->GetID();
    if (IsObjectHere(object))
        return CK_OK;
    if (id >= Here.size())
        Here.resize(id + 1, false);
    Here[id] = true;
    Objects.PushBack(id);
    ++GetCKContext()->HierarchyEpoch;
    return CK_OK;
}

CKERROR CKScene::RemoveObjectFromScene(CKSceneObject* object, CKBOOL)
{
    if (!IsObjectHere(object))
        return CKERR_INVALIDPARAMETER;
    Here[object->GetID()] = false;
    Objects.Remove(object->GetID());
    ++GetCKContext()->HierarchyEpoch;
    return CK_OK;
}

bool CKScene::IsObjectHere(const CKObject* object) const
{
    return object && object->GetID() < Here.size() && Here[object->GetID()];
}

int CKScene::GetObjectCount() const
{
    Objects.Check(GetCKContext());
    return Objects.Size();
}

CKObject* CKScene::GetObjectA(int i) const
{
    Objects.Check(GetCKContext());
    return Objects.GetObjectA(GetCKContext(), i);
}

void CKScene::Activate(CKSceneObject* object, CKBOOL)
{
    if (object)
        object->SetActiveInCurrentScene(TRUE);
}

void CKScene::DeActivate(CKSceneObject* object)
{
    if (object)
        object->SetActiveInCurrentScene(FALSE);
}

CKERROR CKLevel::AddObject(CKObject* object)
{
    if (!object)
        return CKERR_INVALIDPARAMETER;
    CK_ID id = object->GetID();
    if (IsObjectHere(object))
        return CK_OK;
    if (id >= Here.size())
        Here.resize(id + 1, false);
    Here[id] = true;
    Objects.PushBack(id);
    return CK_OK;
}

CKERROR CKLevel::RemoveObject(CKObject* object)
{
    if (!IsObjectHere(object))
        return CKERR_INVALIDPARAMETER;
    Here[object->GetID()] = false;
    Objects.Remove(object->GetID());
    return CK_OK;
}

bool CKLevel::IsObjectHere(const CKObject* object) const
{
    return object && object->GetID() < Here.size() && Here[object->GetID()];
}

int CKLevel::GetObjectCount() const
{
    Objects.Check(GetCKContext());
    return Objects.Size();
}
