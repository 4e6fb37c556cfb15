// CKLevel and CKScene.
#include "host/CKScene.h"

#include "host/CKContext.h"
#include "host/internal/CKContextInternals.h"

namespace {

// The objects of a scene or a level: in the order they joined, with a mark per id so that
// adding and asking are O(1). Both answer whether the list changed.
bool Join(XObjectArray& objects, std::vector<bool>& here, CK_ID id)
{
    // The size test must come first: an id past the end of the marks has not joined, and indexing
    // there would be out of bounds.
    if (id < here.size() && here[id])
        return false;
    if (id >= here.size())
        here.resize(id + 1, false);
    // The marks grow to the highest id, not the number of objects: id 7 joining an empty list
    // makes 8 entries.
    here[id] = true;
    objects.PushBack(id);
    return true;
}

bool Leave(XObjectArray& objects, std::vector<bool>& here, CK_ID id)
{
    if (id >= here.size() || !here[id])
        return false;
    here[id] = false;
    // Remove searches the list, so leaving takes time in proportion to its length, unlike joining;
    // the others keep their order.
    objects.Remove(id);
    return true;
}

} // namespace

CKERROR CKScene::AddObjectToScene(CKSceneObject* object, CKBOOL)
{
    if (!object)
        return CKERR_INVALIDPARAMETER;
    // The epoch moves only on a real change, so adding an object twice succeeds without forcing
    // cached root lists to be rebuilt.
    if (Join(Objects, Here, object->GetID()))
        CKContextInternals::Epochs(*GetCKContext()).HierarchyChanged();
    return CK_OK;
}

CKERROR CKScene::RemoveObjectFromScene(CKSceneObject* object, CKBOOL)
{
    // Leave does the removal inside the condition; an object that is not here is an error, whereas
    // adding one twice is not.
    if (!object || !Leave(Objects, Here, object->GetID()))
        return CKERR_INVALIDPARAMETER;
    CKContextInternals::Epochs(*GetCKContext()).HierarchyChanged();
    return CK_OK;
}

bool CKScene::IsObjectHere(const CKObject* object) const
{
    return object && object->GetID() < Here.size() && Here[object->GetID()];
}

int CKScene::GetObjectCount() const
{
    // Drops deleted objects from the list but leaves their marks set; as ids are never reused, no
    // later object can inherit one.
    Objects.Check(GetCKContext());
    return Objects.Size();
}

CKObject* CKScene::GetObjectA(int i) const
{
    // Dropping deleted objects first shifts later entries down, so an index may name another
    // object after a deletion.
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
    // No epoch moves here, because the root list depends on the scene's membership and not on the
    // level's.
    Join(Objects, Here, object->GetID());
    return CK_OK;
}

CKERROR CKLevel::RemoveObject(CKObject* object)
{
    if (!object || !Leave(Objects, Here, object->GetID()))
        return CKERR_INVALIDPARAMETER;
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
