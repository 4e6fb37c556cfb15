// Parameter values in scene files and traces. Each parameter type has a row here beside its row
// in the host's table (host/CKParameterTypes.cpp): how a scene writes its raw value in JSON, how
// the trace writes it, and the examples a scene error shows.
//
// In a scene, a JSON string is read with the host's text syntax for the parameter's type; a
// number, bool, array or object is the raw value (a fraction, radians, milliseconds, a vector,
// matrix rows, a quaternion [x, y, z, w], a 2D curve's points); an object parameter takes an
// object's name.
#pragma once

#include "host/CK2dCurve.h"
#include "host/CKDefines.h"
#include "host/CKParameter.h"
#include "host/XArray.h"
#include "player/scene/SceneJson.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>

class CKContext;
class CKObject;
class CKParameter;
struct CKParameterTypeDesc;

// The scene's objects by name.
using SceneObjectNames = std::map<std::string, CKObject*>;

// A value read from a scene for a parameter of one type, as the host's loading calls take it
// (CKLoadedValue): the bytes of a value of the type, or a string to read with the type's text
// syntax. An owned value's object (an object array, a 2D curve) is held here and the bytes point
// at it, so a SceneValue stays where it was filled.
class SceneValue {
public:
    SceneValue() = default;
    SceneValue(const SceneValue&) = delete;
    SceneValue& operator=(const SceneValue&) = delete;

    // `size` as CKParameter::SetValue takes it (0: the type's size).
    template <class T> void SetBytes(const T& value, int size = sizeof(T))
    {
        static_assert(sizeof(T) <= sizeof Bytes);
        std::memcpy(Bytes, &value, sizeof value);
        Size = size;
    }
    void SetText(std::string text)
    {
        Text = std::move(text);
        IsText = true;
    }
    XObjectArray& HeldObjects() { return Objects; }
    CK2dCurve& HeldCurve() { return Curve; }

    CKLoadedValue Get() const
    {
        return IsText ? CKLoadedValue{Text.c_str(), nullptr, 0} : CKLoadedValue{nullptr, Bytes, Size};
    }
    // The text, when the value is one.
    const std::string* GetText() const { return IsText ? &Text : nullptr; }

private:
    alignas(16) unsigned char Bytes[CKParameter::MAX_DATA_SIZE] = {};
    int Size = 0;
    bool IsText = false;
    std::string Text;
    XObjectArray Objects;
    CK2dCurve Curve;
};

// The scene side of a parameter type. Types with a row of their own are found by GUID; every
// object type shares one row (its values are object names), and structures, like any type with
// no row, are read and traced in their text syntax.
struct SceneParameterType {
    CKGUID Guid;
    // What a value looks like in a scene, for messages ("[x, y, z] or \"1,2,3\""); null on the
    // object row, whose examples name the type's class.
    const char* Examples;
    // Reads a JSON value into `out`, failing through the reader when the value is of the right
    // JSON kind but wrong; false when the type takes no value of that JSON kind, which the
    // caller then reports. A string the row does not take is read with the text syntax.
    bool (*Read)(const SceneReader& reader, const CKParameterTypeDesc& type, SceneValue& out, const Json& value,
                 const std::string& path, const SceneObjectNames& objects);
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

// Reads a value for a parameter of `type` into `out`, or fails with the path and what the type
// expects (a null or unknown type fails too). null is not a value: the caller decides what it
// means (for inputs: no source).
void ReadSceneValue(const SceneReader& reader, const CKParameterTypeDesc* type, const Json& value,
                    const std::string& path, const SceneObjectNames& objects, SceneValue& out);
// Fails with the path when the host's loading call answered `result` for a text it did not take.
void CheckSceneValueTaken(const SceneReader& reader, CKERROR result, const CKParameterTypeDesc& type,
                          const SceneValue& value, const std::string& path);
// Reads a value for a parameter of `type` and hands it to `load`, one of the host's calls that
// take a CKLoadedValue (CKParameter::LoadValue, CKBehavior::LoadInputParameterValue, ...), which
// returns its CKERROR; fails as the two functions above do.
template <class Load>
void LoadSceneValue(const SceneReader& reader, const CKParameterTypeDesc* type, const Json& value,
                    const std::string& path, const SceneObjectNames& objects, Load load)
{
    SceneValue read;
    ReadSceneValue(reader, type, value, path, objects, read);
    CheckSceneValueTaken(reader, load(read.Get()), *type, read, path);
}
// LoadSceneValue for a parameter.
void SetParameterFromJson(const SceneReader& reader, CKParameter& parameter, const Json& value,
                          const std::string& path, const SceneObjectNames& objects);

// Appends the parameter's value as JSON ("null" when it has no type).
void AppendParameterJson(std::string& out, CKContext& context, const CKParameter& parameter);

// What a value of the type looks like in a scene, for messages ("[x, y, z] or \"1,2,3\"").
std::string DescribeTypeExamples(const CKParameterTypeDesc& type);
