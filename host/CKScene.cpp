// CKLevel and CKScene.
#include "host/CKScene.h"

#include "host/CKContext.h"

CKERROR CKScene::AddObjectToScene(CKSceneObject* object, CKBOOL)
{
    if (!object)
        return CKERR_INVALIDPARAMETER;
    if (Members.insert(object->GetID()).second)
        Objects.PushBack(object->GetID());
    return CK_OK;
}

CKERROR CKScene::RemoveObjectFromScene(CKSceneObject* object, CKBOOL)
{
    if (!object || !Members.erase(object->GetID()))
        return CKERR_INVALIDPARAMETER;
    Objects.Remove(object->GetID());
    return CK_OK;
}

bool CKScene::IsObjectHere(const CKObject* object) const { return object && Members.count(object->GetID()) != 0; }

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
    if (Members.insert(object->GetID()).second)
        Objects.PushBack(object->GetID());
    return CK_OK;
}

CKERROR CKLevel::RemoveObject(CKObject* object)
{
    if (!object || !Members.erase(object->GetID()))
        return CKERR_INVALIDPARAMETER;
    Objects.Remove(object->GetID());
    return CK_OK;
}

bool CKLevel::IsObjectHere(const CKObject* object) const { return object && Members.count(object->GetID()) != 0; }

int CKLevel::GetObjectCount() const
{
    Objects.Check(GetCKContext());
    return Objects.Size();
}
