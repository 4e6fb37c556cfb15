// Attribute types and the attributes of objects.
#include "host/CKAttributeManager.h"

#include "host/CKContext.h"
#include "host/CKParameter.h"
#include "host/CKParameterManager.h"
#include "host/CKScene.h"

// Pairs attribute types with the objects that carry them. Each attribute is recorded twice: the
// object holds a (type, parameter id) pair and the type lists its carriers, and CKBeObject's
// SetAttribute and RemoveAttribute change both sides together while creating or destroying the
// parameter. Unregistering clears a flag and leaves the entry in the vector, so the other indices
// stay put. Queries by index go through Find, which gives null both for an index out of range and
// for an unregistered type.
const CKAttributeManager::AttributeType* CKAttributeManager::Find(int type) const
{
    return type >= 0 && type < static_cast<int>(Types.size()) && Types[type].Registered ? &Types[type] : nullptr;
}

bool CKAttributeManager::IsRegistered(int type) const { return Find(type) != nullptr; }

int CKAttributeManager::RegisterNewAttributeType(const char* name, CKGUID parameterType, CK_CLASSID compatibleClass,
                                                 CKDWORD flags)
{
    if (!name || !*name || !Context->GetParameterManager()->GetParameterTypeDescription(parameterType))
        return -1;
    // Unregistered types do not match, so a name registered again after UnRegisterAttribute gets a
    // new index: if it is the only name used, 0 the first time and 1 the second.
    int existing = GetAttributeTypeByName(name);
    if (existing >= 0)
        return existing;
    AttributeType type;
    type.Name = name;
    type.ParameterType = parameterType;
    type.CompatibleClass = compatibleClass;
    type.Flags = flags;
    type.Registered = true;
    Types.push_back(type);
    return static_cast<int>(Types.size()) - 1;
}

CKERROR CKAttributeManager::UnRegisterAttribute(int type)
{
    if (!Find(type))
        return CKERR_INVALIDPARAMETER;
    // Removing an attribute takes the object out of the list: walk a copy.
    XObjectPointerArray carriers = Types[type].Objects;
    for (CKObject* object : carriers)
        static_cast<CKBeObject*>(object)->RemoveAttribute(type);
    Types[type].Objects.Clear();
    Types[type].Registered = false;
    return CK_OK;
}

int CKAttributeManager::GetAttributeTypeByName(const char* name) const
{
    if (!name)
        return -1;
    for (size_t i = 0; i < Types.size(); ++i)
        if (Types[i].Registered && Types[i].Name == name)
            return static_cast<int>(i);
    return -1;
}

const char* CKAttributeManager::GetAttributeNameByType(int type) const
{
    const AttributeType* t = Find(type);
    // Registering another type can grow the vector and move this string, so a caller that keeps
    // the name needs a copy.
    return t ? t->Name.c_str() : nullptr;
}

CKGUID CKAttributeManager::GetAttributeParameterGUID(int type) const
{
    const AttributeType* t = Find(type);
    return t ? t->ParameterType : CKGUID();
}

CK_CLASSID CKAttributeManager::GetAttributeCompatibleClassId(int type) const
{
    const AttributeType* t = Find(type);
    return t ? t->CompatibleClass : 0;
}

CKDWORD CKAttributeManager::GetAttributeFlags(int type) const
{
    const AttributeType* t = Find(type);
    return t ? t->Flags : 0;
}

void CKAttributeManager::SetAttributeDefaultValue(int type, const char* text)
{
    // Null clears the default, and SetAttribute then sets no text on a new parameter. Objects that
    // already carry the attribute keep their values.
    if (Find(type))
        Types[type].DefaultValue = text ? text : "";
}

const char* CKAttributeManager::GetAttributeDefaultValue(int type) const
{
    const AttributeType* t = Find(type);
    return t ? t->DefaultValue.c_str() : "";
}

void CKAttributeManager::SetAttributeCategory(int type, const char* category)
{
    if (Find(type))
        Types[type].Category = category ? category : "";
}

const char* CKAttributeManager::GetAttributeCategory(int type) const
{
    const AttributeType* t = Find(type);
    return t ? t->Category.c_str() : "";
}

const XObjectPointerArray& CKAttributeManager::GetGlobalAttributeListPtr(int type)
{
    // This is the live list, not a copy: giving or removing the attribute changes it under a
    // caller that is walking it.
    return Find(type) ? Types[type].Objects : Empty;
}

const XObjectPointerArray& CKAttributeManager::GetAttributeListPtr(int type)
{
    // One list serves every type, so a result for type 1 is overwritten by asking for type 2.
    SceneList.Clear();
    if (!Find(type))
        return SceneList;
    const CKScene* scene = Context->GetCurrentScene();
    for (CKObject* object : Types[type].Objects)
        if (scene->IsObjectHere(object))
            SceneList.PushBack(object);
    return SceneList;
}

void CKAttributeManager::ObjectGotAttribute(int type, CKBeObject* object)
{
    if (Find(type))
        Types[type].Objects.AddIfNotHere(object);
}

void CKAttributeManager::ObjectLostAttribute(int type, CKBeObject* object)
{
    // Checks the range only, not Find, so a carrier can still be taken off the list of an
    // unregistered type.
    if (type >= 0 && type < static_cast<int>(Types.size()))
        Types[type].Objects.Remove(object);
}

void CKAttributeManager::ForgetObject(CKBeObject* object)
{
    // Each pass shortens the list by one, because the type comes from the list itself and
    // SetAttribute admits a type only once per object.
    while (!object->Attributes.empty())
        object->RemoveAttribute(object->Attributes.back().first);
}

// --- CKBeObject's attributes -------------------------------------------------------------------

CKBOOL CKBeObject::SetAttribute(int type, CK_ID)
{
    CKContext* context = GetCKContext();
    CKAttributeManager* attributes = context->GetAttributeManager();
    // Setting an attribute the object already has answers FALSE and leaves its parameter and value
    // as they were.
    if (!attributes->IsRegistered(type) || HasAttribute(type) ||
        !CKIsChildClassOf(this, attributes->GetAttributeCompatibleClassId(type)))
        return FALSE;
    CKParameterOut* parameter =
        context->CreateCKParameterOut(attributes->GetAttributeNameByType(type), attributes->GetAttributeParameterGUID(type));
    parameter->SetOwner(this);
    const char* defaultValue = attributes->GetAttributeDefaultValue(type);
    if (*defaultValue)
        parameter->SetStringValue(defaultValue);
    Attributes.emplace_back(type, parameter->GetID());
    attributes->ObjectGotAttribute(type, this);
    return TRUE;
}

CKBOOL CKBeObject::RemoveAttribute(int type)
{
    for (size_t i = 0; i < Attributes.size(); ++i) {
        if (Attributes[i].first != type)
            continue;
        // The id is read before the erase destroys the pair. Both records are gone before the
        // parameter is destroyed, so neither side still names it by then.
        CK_ID parameter = Attributes[i].second;
        Attributes.erase(Attributes.begin() + static_cast<long>(i));
        CKContext* context = GetCKContext();
        context->GetAttributeManager()->ObjectLostAttribute(type, this);
        context->DestroyObject(parameter);
        return TRUE;
    }
    return FALSE;
}

CKBOOL CKBeObject::HasAttribute(int type) const
{
    for (const auto& attribute : Attributes)
        if (attribute.first == type)
            return TRUE;
    return FALSE;
}

CKParameterOut* CKBeObject::GetAttributeParameter(int type) const
{
    for (const auto& attribute : Attributes)
        if (attribute.first == type) {
            CKObject* object = GetCKContext()->GetObject(attribute.second);
            return CKIsChildClassOf(object, CKCID_PARAMETEROUT) ? static_cast<CKParameterOut*>(object) : nullptr;
        }
    return nullptr;
}

int CKBeObject::GetAttributeType(int i) const
{
    // Here i is a position in this object's list, not a type index. With types 5, 7 and 9,
    // removing 7 moves 9 from position 2 to 1.
    return i >= 0 && i < static_cast<int>(Attributes.size()) ? Attributes[i].first : -1;
}
