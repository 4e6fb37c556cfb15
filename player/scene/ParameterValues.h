// Parameter values in scene files and traces. Each parameter type has a row here beside its row
// in the host's table (host/CKParameterTypes.cpp): how a scene writes its raw value in JSON, how
// the trace writes it, and the examples a scene error shows.
//
// In a scene, a JSON string is read with the host's text syntax for the parameter's type; a
// number, bool, array or object is the raw value (a fraction, radians, milliseconds, a vector,
// matrix rows, a quaternion [x, y, z, w], a 2D curve's points); an object parameter takes an
// object's name.
#pragma once

#include "host/CKDefines.h"
#include "player/scene/SceneJson.h"

#include <map>
#include <string>

class CKContext;
class CKObject;
class CKParameter;
struct CKParameterTypeDesc;

// The scene's objects by name.
using SceneObjectNames = std::map<std::string, CKObject*>;

// Where a value read from a scene goes: a parameter, or a value a behaviour keeps for a
// parameter whose handle it has not made (CKBehavior's own-source and local setters).
class ParameterTarget {
public:
    virtual ~ParameterTarget() = default;
    virtual const CKParameterTypeDesc* GetTypeDesc() const = 0;
    // As CKParameter::SetValue and SetStringValue.
    virtual CKERROR SetValue(const void* buffer, int size = 0) = 0;
    virtual bool SetStringValue(const char* text) = 0;
};

// The scene side of a parameter type. Types with a row of their own are found by GUID; every
// object type shares one row (its values are object names), and structures, like any type with
// no row, are read and traced in their text syntax.
struct SceneParameterType {
    CKGUID Guid;
    // What a value looks like in a scene, for messages ("[x, y, z] or \"1,2,3\""); null on the
    // object row, whose examples name the type's class.
    const char* Examples;
    // Sets the parameter from a JSON value, failing through the reader when the value is of the
    // right JSON kind but wrong; false when the type takes no value of that JSON kind, which the
    // caller then reports. A string the row does not take is read with the text syntax.
    bool (*Read)(const SceneReader& reader, const CKParameterTypeDesc& type, ParameterTarget& parameter,
                 const Json& value, const std::string& path, const SceneObjectNames& objects);
    // Appends the value (the type's storage at `data`) as JSON. Allocates nothing once `out` has
    // room, except on the text row.
    void (*Write)(std::string& out, CKContext& context, const CKParameterTypeDesc& type, const void* data);
    // Traced even when never written: values that behaviours fill in place (object arrays).
    bool TracedUnwritten;
};

// The row of a type (a null or unregistered type gets the text row).
const SceneParameterType& GetSceneParameterType(const CKParameterTypeDesc* type);
// The rows that have a GUID of their own, for checks that they match the host's types.
const SceneParameterType* GetSceneParameterTypeRows(int& count);

// Sets the parameter's value, or fails with the path and what the type expects. null is not a
// value: the caller decides what it means (for inputs: no source).
void SetParameterFromJson(const SceneReader& reader, CKParameter& parameter, const Json& value,
                          const std::string& path, const SceneObjectNames& objects);
void SetParameterFromJson(const SceneReader& reader, ParameterTarget& parameter, const Json& value,
                          const std::string& path, const SceneObjectNames& objects);

// Appends the parameter's value as JSON ("null" when it has no type).
void AppendParameterJson(std::string& out, CKContext& context, const CKParameter& parameter);

// What a value of the type looks like in a scene, for messages ("[x, y, z] or \"1,2,3\"").
std::string DescribeTypeExamples(const CKParameterTypeDesc& type);
