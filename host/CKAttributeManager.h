// CKAttributeManager: attribute types, and the attributes objects carry.
//
// An attribute type has a name, a parameter type for its value, the class of objects it suits,
// flags, a default value (a text in the parameter type's syntax), and a category. An object that
// is given an attribute gets its own parameter of that type, holding the default value; the
// object owns it. Types are addressed by index; an index stays the same for the life of the
// context, and an unregistered type leaves its index unused.
#pragma once

#include "host/CKDefines.h"
#include "host/XArray.h"

#include <string>
#include <vector>

class CKBeObject;
class CKContext;
class CKParameterOut;

class CKAttributeManager {
public:
    explicit CKAttributeManager(CKContext* context) : Context(context) {}

    // A new attribute type, or the index of the registered type of that name (the values given
    // then change nothing). -1 for an empty name or a parameter type the context does not know.
    int RegisterNewAttributeType(const char* name, CKGUID parameterType, CK_CLASSID compatibleClass = CKCID_BEOBJECT,
                                 CKDWORD flags = 0);
    // Every object loses the attribute (its parameter is deleted), then the type goes.
    CKERROR UnRegisterAttribute(int type);
    // -1 when no registered type has that name.
    int GetAttributeTypeByName(const char* name) const;
    bool IsRegistered(int type) const;
    // Null, (0, 0), 0 or "" for a type that is not registered.
    const char* GetAttributeNameByType(int type) const;
    CKGUID GetAttributeParameterGUID(int type) const;
    CK_CLASSID GetAttributeCompatibleClassId(int type) const;
    CKDWORD GetAttributeFlags(int type) const;
    void SetAttributeDefaultValue(int type, const char* text);
    const char* GetAttributeDefaultValue(int type) const;
    void SetAttributeCategory(int type, const char* category);
    const char* GetAttributeCategory(int type) const;
    int GetAttributeCount() const { return static_cast<int>(Types.size()); }

    // The objects carrying the attribute, in the order they were given it: all of them, or
    // those of the current scene. Empty for an unknown type. Valid until the next call.
    const XObjectPointerArray& GetGlobalAttributeListPtr(int type);
    const XObjectPointerArray& GetAttributeListPtr(int type);

    // Used by CKBeObject: an object took or lost the attribute, or is being deleted.
    void ObjectGotAttribute(int type, CKBeObject* object);
    void ObjectLostAttribute(int type, CKBeObject* object);
    void ForgetObject(CKBeObject* object);

private:
    struct AttributeType {
        std::string Name;
        CKGUID ParameterType;
        CK_CLASSID CompatibleClass = CKCID_BEOBJECT;
        CKDWORD Flags = 0;
        std::string DefaultValue;
        std::string Category;
        bool Registered = false;
        XObjectPointerArray Objects;
    };
    const AttributeType* Find(int type) const;

    CKContext* Context;
    std::vector<AttributeType> Types;
    XObjectPointerArray SceneList; // scratch for GetAttributeListPtr
    XObjectPointerArray Empty;
};
