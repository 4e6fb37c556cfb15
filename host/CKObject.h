// Base classes of every host object: CKObject (id, name, class), CKSceneObject, CKBeObject.
#pragma once

#include "host/CKDefines.h"

#include <cstddef>
#include <new>
#include <string>
#include <utility>
#include <vector>

class CKContext;
class CKParameterOut;

class CKObject {
public:
    static constexpr CK_CLASSID ClassId = CKCID_OBJECT;

    virtual ~CKObject() = default;
    CKObject(const CKObject&) = delete;
    CKObject& operator=(const CKObject&) = delete;

    // Objects live in their context's pool; the context makes them and gives their memory back
    // when it destroys them.
    static void operator delete(void* block);
    static void operator delete(void* block, std::align_val_t);

    CK_ID GetID() const { return ID; }
    // Never null: an unnamed object answers "".
    const char* GetName() const { return Name.c_str(); }
    void SetName(const char* name, CKBOOL shared = FALSE);
    virtual CK_CLASSID GetClassID() const { return ClassId; }
    // The same id, under the name the module's culling reads it by.
    CK_CLASSID GetClassId() const { return GetClassID(); }
    CKContext* GetCKContext() const { return Context; }
    // True while the context is deleting the object (between the managers' notification and
    // the object's destruction).
    bool IsToBeDeleted() const { return ToBeDeleted; }
    // Made with CREATION_OPTION_DYNAMIC: created while the scene plays.
    bool IsDynamic() const { return Dynamic; }

protected:
    CKObject(CKContext* context, const char* name);

    // Called by the context just before the object is destroyed, while every other object still
    // exists: unlink from whatever refers to this object.
    virtual void PreDelete() {}

private:
    friend class CKContext;
    static void* operator new(std::size_t size, CKContext* context);
    static void* operator new(std::size_t size, std::align_val_t, CKContext* context) { return operator new(size, context); }
    // Given back if a constructor throws.
    static void operator delete(void* block, CKContext*);
    static void operator delete(void* block, std::align_val_t, CKContext*);

    CKContext* Context = nullptr;
    CK_ID ID = 0;
    bool ToBeDeleted = false;
    bool Dynamic = false;
    std::string Name;
};

// An object that can take part in a scene: it may be active or not in the current scene.
class CKSceneObject : public CKObject {
public:
    static constexpr CK_CLASSID ClassId = CKCID_SCENEOBJECT;
    CK_CLASSID GetClassID() const override { return ClassId; }

    CKBOOL IsActiveInCurrentScene() const { return Active; }
    void SetActiveInCurrentScene(CKBOOL active) { Active = active != 0; }

protected:
    using CKObject::CKObject;

private:
    bool Active = true;
};

// An object to which behaviours and attributes can be attached.
class CKBeObject : public CKSceneObject {
public:
    static constexpr CK_CLASSID ClassId = CKCID_BEOBJECT;
    CK_CLASSID GetClassID() const override { return ClassId; }

    // Attributes (CKAttributeManager.h). SetAttribute gives the object its own parameter of the
    // attribute's type holding the type's default value; FALSE for a type that is not
    // registered, that does not suit the object's class, or that the object already carries.
    CKBOOL SetAttribute(int type, CK_ID parameter = 0);
    CKBOOL RemoveAttribute(int type);
    CKBOOL HasAttribute(int type) const;
    // The object's parameter of that attribute, or null.
    CKParameterOut* GetAttributeParameter(int type) const;
    int GetAttributeCount() const { return static_cast<int>(Attributes.size()); }
    // The type of the object's attribute i, or -1.
    int GetAttributeType(int i) const;

protected:
    using CKSceneObject::CKSceneObject;

private:
    friend class CKAttributeManager;
    std::vector<std::pair<int, CK_ID>> Attributes; // type, parameter
};

// Class hierarchy queries. A null object is a child of nothing.
// IsChild[child][parent]: whether class `child` is `parent` or derives from it. Class queries
// run on every object read, so they are one lookup in this table, inline.
struct CKClassAncestryTable {
    bool IsChild[CKCID_MAXCLASSID][CKCID_MAXCLASSID];
};
extern const CKClassAncestryTable CKClassAncestry;
inline CKBOOL CKIsChildClassOf(CK_CLASSID child, CK_CLASSID parent)
{
    if (child <= 0 || child >= CKCID_MAXCLASSID || parent <= 0 || parent >= CKCID_MAXCLASSID)
        return FALSE;
    return CKClassAncestry.IsChild[child][parent] ? TRUE : FALSE;
}
inline CKBOOL CKIsChildClassOf(const CKObject* object, CK_CLASSID parent)
{
    return object ? CKIsChildClassOf(object->GetClassID(), parent) : FALSE;
}
// The parent class id, or 0 for CKCID_OBJECT and unknown ids.
CK_CLASSID CKGetParentClassID(CK_CLASSID child);
// The class name as scene files write it ("3dEntity", "FlatEntity", ...), or null if unknown.
const char* CKClassIDToString(CK_CLASSID cid);
// Inverse of CKClassIDToString; 0 when the name is unknown.
CK_CLASSID CKStringToClassID(const char* name);
