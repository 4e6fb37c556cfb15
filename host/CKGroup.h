// CKGroup: an ordered set of objects, held by id.
#pragma once

#include "host/CKObject.h"
#include "host/XArray.h"

class CKGroup : public CKBeObject {
public:
    static constexpr CK_CLASSID ClassId = CKCID_GROUP;
    CK_CLASSID GetClassID() const override { return ClassId; }

    // Adds an object once; null or already present: FALSE.
    CKBOOL AddObject(CKObject* object);
    CKBOOL RemoveObject(CKObject* object);
    void Clear() { Members.Clear(); }
    // Members that no longer exist are skipped by both.
    int GetObjectCount() const;
    CKObject* GetObjectA(int i) const;
    bool IsMember(const CKObject* object) const;

protected:
    friend class CKContext;
    using CKBeObject::CKBeObject;

private:
    // Drops members that have been deleted.
    void Compact() const;
    mutable XObjectArray Members;
};
