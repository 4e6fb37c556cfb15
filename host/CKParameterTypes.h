// The built-in parameter types: their GUIDs, value layouts and text syntax. Each type is one row
// (CKParameterTypeDesc) of the table CKBuiltInParameterTypes gives; the manager registers them.
//
// Text syntax, shared by prototypes' default texts and by string values in scene files
// (white space around items is ignored; keywords are case-insensitive):
//   Boolean     "TRUE" / "FALSE" (also "1" / "0")                          -> int 1 / 0
//   Integer     "-1", "42"                                                 -> int
//   Float       "0", "1.5", "1.0f" (a trailing f is allowed)               -> float
//   Percentage  "50" or "50%": percent                                     -> float fraction 0.5
//   Angle       "T:D" turns and degrees ("0:90", "1:45" = 405 degrees), or "D" degrees alone
//                                                                          -> float radians
//   Time        "0m 3s 0ms": any of h, m, s, ms parts in any order ("1.5s", "250ms"), added
//               up each with its own sign ("-1m -30s"); a bare number is milliseconds
//                                                                          -> float milliseconds
//   Vector      "x,y,z"                                                    -> MkVector
//   Euler Angles "a,b,c": three angles in the Angle syntax                 -> three float radians
//   Quaternion  "x,y,z,w", or one to three angles in the Angle syntax read as Euler angles
//               about x, y, z ("0:0" is no rotation)                       -> MkQuaternion
//   Matrix      16 numbers, row by row; "" or "Identity"                   -> MkMatrix
//   Direction   "X", "-X", "Y", "-Y", "Z", "-Z" (or 1..6)                  -> int 1..6
//   objects     an object's name; "", "NULL" or "0" for none               -> CK_ID
//   2D Curve    "x,y; x,y; ..." points with x rising                       -> CK2dCurve*
//   Object Array names separated by commas                                 -> XObjectArray*
//   structures  the members' texts in order, separated by ';' (so a member whose own text has
//               a ';', a 2D curve of several points, does not read back) -> CK_IDs of members
//
// A new type is one row in CKBuiltInParameterTypes (CKParameterTypes.cpp), and, for the scene
// files and the trace, one row in the player's table (player/scene/ParameterValues.cpp).
#pragma once

#include "host/CKDefines.h"

#include <string>
#include <vector>

class CKContext;

// How a type's value is held in a parameter's buffer.
enum CK_PARAMETERKIND {
    CKPARAMETERKIND_PLAIN,     // plain bytes (numbers, vectors, matrices)
    CKPARAMETERKIND_OBJECT,    // a CK_ID of an object of ObjectClass or a subclass
    CKPARAMETERKIND_OWNED,     // a pointer to a value object the parameter owns (CK2dCurve, XObjectArray)
    CKPARAMETERKIND_STRUCTURE, // CK_IDs of member parameters the parameter owns
};

struct CKParameterTypeDesc {
    CKGUID Guid;
    std::string TypeName;
    int Size = 0;
    CK_PARAMETERKIND Kind = CKPARAMETERKIND_PLAIN;
    CK_CLASSID ObjectClass = 0; // for CKPARAMETERKIND_OBJECT
    CKDWORD Flags = 0;
    // Structures: member names and types.
    std::vector<std::string> MemberNames;
    std::vector<CKGUID> MemberTypes;

    // Value hooks. Initialise writes the type's initial value into fresh storage; Release frees
    // what Initialise or Copy acquired; Copy copies a value between two initialised storages;
    // FromText parses the text syntax (false leaves the value as it was); ToText writes it.
    void (*Initialise)(CKContext* context, void* data) = nullptr;
    void (*Release)(CKContext* context, void* data) = nullptr;
    void (*Copy)(CKContext* context, void* dst, const void* src) = nullptr;
    bool (*FromText)(CKContext* context, const CKParameterTypeDesc& type, const char* text, void* data) = nullptr;
    void (*ToText)(CKContext* context, const CKParameterTypeDesc& type, const void* data, std::string& text) = nullptr;
};

// Type GUIDs the module uses.
constexpr CKGUID CKPGUID_BOOL(0x1AD52A8E, 0x5E741920);
constexpr CKGUID CKPGUID_INT(0x5A5716FD, 0x44E276D7);
constexpr CKGUID CKPGUID_FLOAT(0x47884C3F, 0x432C2C20);
constexpr CKGUID CKPGUID_PERCENTAGE(0xF3C84B4E, 0x0FFACC34);
constexpr CKGUID CKPGUID_ANGLE(0x11262CF5, 0x30B0233A);
constexpr CKGUID CKPGUID_TIME(0x54B4422B, 0x730F0F4F);
constexpr CKGUID CKPGUID_VECTOR(0x48824EAE, 0x2FE47960);
constexpr CKGUID CKPGUID_EULERANGLES(0x13B01B3C, 0x1942583E);
constexpr CKGUID CKPGUID_QUATERNION(0x06C439EE, 0x45B50FC2);
constexpr CKGUID CKPGUID_MATRIX(0x643F046E, 0x65211B71);
constexpr CKGUID CKPGUID_DIRECTION(0x0286652D, 0x5EA709C2);
constexpr CKGUID CKPGUID_3DENTITY(0x5B8A05D5, 0x31EA28D4);
constexpr CKGUID CKPGUID_CURVE(0x1072130B, 0x1F9572BA);
constexpr CKGUID CKPGUID_CURVEPOINT(0x5CC5194F, 0x72342879);
constexpr CKGUID CKPGUID_2DCURVE(0x20AD345D, 0x1AFB25B1);
constexpr CKGUID CKPGUID_ENTITYANIMATION(0x43476550, 0x11E52C0E);
constexpr CKGUID CKPGUID_GLOBALANIMATION(0x5BFA474D, 0x19E60236);
constexpr CKGUID CKPGUID_GROUP(0x5C0F151B, 0x6F0547FD);
constexpr CKGUID CKPGUID_OBJECTARRAY(0x71DF7142, 0xC437133A);
constexpr CKGUID CKPGUID_PLACE(0x249530ED, 0x4C0865F3);
constexpr CKGUID CKPGUID_MESH(0x24535345, 0x65D15229);

// The built-in types, in the order a new parameter manager registers them (which gives their
// type indices). Every row has its size, text hooks and, for owned values, release and copy.
const std::vector<CKParameterTypeDesc>& CKBuiltInParameterTypes();

// Builds a structure type whose members are named in a comma-separated list ("Mesh,Active?"),
// one name per member type; false (desc untouched) when names and types do not pair up.
bool CKMakeStructureType(CKGUID guid, const char* name, const char* memberNames,
                         const std::vector<CKGUID>& memberTypes, CKParameterTypeDesc& desc);
