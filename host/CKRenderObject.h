// CKRenderObject: the base of every object the renderer draws.
#pragma once

#include "host/CKObject.h"

class CKRenderObject : public CKBeObject {
public:
    static constexpr CK_CLASSID ClassId = CKCID_RENDEROBJECT;
    CK_CLASSID GetClassID() const override { return ClassId; }

protected:
    using CKBeObject::CKBeObject;
};
