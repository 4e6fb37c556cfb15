// Basic host types: ids, GUIDs, class ids, result and message codes, flags.
#pragma once

#include <cstdint>

typedef int CKBOOL;
typedef uint32_t CKDWORD;
typedef uint32_t CK_ID;      // stable object handle; 0 is "no object"
typedef int CK_CLASSID;
typedef int CKERROR;
typedef unsigned char CKBYTE; // raw bytes of an array read with a stride

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Identifier of two 32-bit words: declarations, parameter types, managers, plug-ins.
struct CKGUID {
    CKDWORD d1 = 0, d2 = 0;

    constexpr CKGUID() = default;
    constexpr CKGUID(CKDWORD a, CKDWORD b) : d1(a), d2(b) {}
    constexpr bool IsValid() const { return d1 != 0 || d2 != 0; }
};
constexpr bool operator==(const CKGUID& a, const CKGUID& b) { return a.d1 == b.d1 && a.d2 == b.d2; }
constexpr bool operator!=(const CKGUID& a, const CKGUID& b) { return !(a == b); }
constexpr bool operator<(const CKGUID& a, const CKGUID& b) { return a.d1 < b.d1 || (a.d1 == b.d1 && a.d2 < b.d2); }

// Host error codes (CKERROR): 0 is success.
enum {
    CK_OK = 0,
    CKERR_INVALIDPARAMETER = -1,
    CKERR_INVALIDPARAMETERTYPE = -2,
    CKERR_NOTINITIALIZED = -3,
    CKERR_OUTOFMEMORY = -4,
    CKERR_NOTFOUND = -5,
    CKERR_INCOMPATIBLEPARAMETERS = -7,
};

// Behaviour function results.
enum CK_BEHAVIOR_RETURN {
    BEHAVIOR_OK = 0,
    BEHAVIOR_RUN_NEXT_FRAME = 1,
    BEHAVIOR_GENERIC_ERROR = 0xA000,
    BEHAVIOR_NO_OWNER = 0xA004,
    BEHAVIOR_PARAMETER_ERROR = 0xA008,
};
enum { PROTOTYPE_CREATION_FAILED = -6 };

// Messages handed to behaviour callbacks in CKBehaviorContext::CallbackMessage.
enum CKBEHAVIOR_MESSAGE {
    MESSAGE_RESET = 9,
    MESSAGE_LOAD = 11,
    MESSAGE_SETTINGS_EDITED = 13,
};
enum : CKDWORD { CALLBACK_MASK_ALL = 0xFFFFFFFF };

enum CK_PROTOTYPE_FLAGS {
    PROTOTYPE_FLAG_NONE = 0, // the host's default: no flag set
    PROTOTYPE_FLAG_NORMAL = 1,
    PROTOTYPE_FLAG_OBSOLETE = 4,
};

enum CK_BEHAVIOR_FLAGS : CKDWORD {
    BEHAVIOR_FLAG_NONE = 0,
    BEHAVIOR_FLAG_HAS_TARGET = 0x40000,
    BEHAVIOR_FLAG_RESHAPES_INPUTS = 0x4000000,
};

enum { DECLARATION_TYPE_BEHAVIOR = 4 };

// Options of CKContext::CreateObject.
enum CK_OBJECTCREATION_OPTIONS {
    CREATION_OPTION_NONE = 0,
    CREATION_OPTION_DYNAMIC = 16, // made while the scene plays rather than part of its content
};
// What CKContext::CreateObject tells of the object it made.
enum CK_LOADMODE {
    CKLOAD_INVALID = -1, // nothing was made
    CKLOAD_OK = 0,       // a new object, named as asked
};

enum CK_PLUGIN_TYPE {
    PLUGIN_TYPE_MANAGER = 3,
    PLUGIN_TYPE_BEHAVIORS = 4,
};

enum CK_VISIBILITY_MODE {
    VISIBILITY_HIDE = 0,           // hide the object alone
    VISIBILITY_SHOW = 1,           // show it (and lift a hide with hierarchy)
    VISIBILITY_HIDE_HIERARCHY = 2, // hide it together with everything below it
};

enum : CKDWORD { ENTITY_FLAG_PORTAL = 0x80000 };

// Class ids. The numbers the module relies on are 19, 22, 33, 36, 37, 41, 42, 43 and 18; the
// others are this host's own. CKIsChildClassOf follows the hierarchy in the class table in
// CKObject.cpp.
enum CK_CLASS {
    CKCID_OBJECT = 1,
    CKCID_PARAMETERIN = 2,
    CKCID_PARAMETEROUT = 3,
    CKCID_BEHAVIOR = 8,
    CKCID_SCENE = 10,
    CKCID_SCENEOBJECT = 11,
    CKCID_LEVEL = 12,
    CKCID_ANIMATION = 14,
    CKCID_ENTITYANIMATION = 15,
    CKCID_GLOBALANIMATION = 17,
    CKCID_COMPOSITEANIMATION = 18,
    CKCID_BEOBJECT = 19,
    CKCID_MESH = 20,
    CKCID_PLACE = 22,
    CKCID_GROUP = 23,
    CKCID_MATERIAL = 24,
    CKCID_TEXTURE = 25,
    CKCID_RENDEROBJECT = 28,
    CKCID_3DENTITY = 33,
    CKCID_CAMERA = 34,
    CKCID_CURVEPOINT = 36,
    CKCID_FLATENTITY = 37,
    CKCID_CHARACTER = 40,
    CKCID_3DOBJECT = 41,
    CKCID_CHARACTERPART = 42,
    CKCID_CURVE = 43,
    CKCID_PARAMETERLOCAL = 45,
    CKCID_PARAMETER = 46,
    CKCID_RENDERCONTEXT = 50,
    CKCID_MAXCLASSID = 64,
};
