// Parameter values in scene files and traces: the player's row for each parameter type.
#include "player/scene/ParameterValues.h"

#include "host/CK2dCurve.h"
#include "host/CKContext.h"
#include "host/CKObject.h"
#include "host/CKParameter.h"
#include "host/CKParameterManager.h"
#include "host/XArray.h"
#include "math/MkMatrix.h"
#include "math/MkQuaternion.h"
#include "player/json/JsonText.h"
#include "player/json/Text.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// An `objectClass` of 0 accepts an object of any class. `Fail` must not return: the lines after
// each call use `it` as found and of the right class.
CK_ID ObjectIdFromName(const SceneReader& reader, CK_CLASSID objectClass, const std::string& typeName,
                       const std::string& name, const std::string& path, const SceneObjectNames& objects)
{
    auto it = objects.find(name);
    if (it == objects.end())
        reader.Fail(path, "no object named \"" + name + "\"" + DidYouMeanKey(name, objects));
    // Derived classes pass as well, since the test asks for a child class and not for the same
    // one.
    if (objectClass && !CKIsChildClassOf(it->second, objectClass))
        reader.Fail(path, "\"" + name + "\" is a " + ClassName(it->second->GetClassID()) + ", but a " + typeName +
                              " parameter takes a " + ClassName(objectClass));
    return it->second->GetID();
}

// A plain cast with no check of type or size, so the caller must name the T that the parameter's
// type stores. The writers below are paired with their types in ROWS for this reason.
template <class T> const T& As(const void* data) { return *static_cast<const T*>(data); }

// An id the context no longer resolves is written as null, so a list keeps its length and the
// positions of its other names.
void AppendObjectName(std::string& out, CKContext& context, CK_ID id)
{
    if (CKObject* object = context.GetObject(id))
        AppendJsonString(out, object->GetName());
    else
        out += "null";
}

// --- Reading: each returns false for a JSON kind its type does not take -------------------

bool ReadBool(const SceneReader&, const CKParameterTypeDesc&, SceneValue& out, const Json& value,
              const std::string&, const SceneObjectNames&)
{
    // False is not an error yet: `ReadSceneValue` then takes a string such as "TRUE" as text, and
    // reports any other kind through `FailWrongKind`.
    if (!value.is_boolean())
        return false;
    // Stored as an int and not as a bool, because `WriteBool` reads an int back from the
    // parameter's data.
    int flag = value.get<bool>() ? 1 : 0;
    out.SetBytes(flag);
    return true;
}

bool ReadInt(const SceneReader& reader, const CKParameterTypeDesc&, SceneValue& out, const Json& value,
             const std::string& path, const SceneObjectNames&)
{
    if (!value.is_number())
        return false;
    // The bounds handed to the reader are those of int, which is what keeps the narrowing cast
    // free of loss.
    int n = static_cast<int>(reader.ReadInteger(value, path, INT_MIN, INT_MAX));
    out.SetBytes(n);
    return true;
}

// Axes 1 to 6: X, -X, Y, -Y, Z, -Z.
bool ReadDirection(const SceneReader& reader, const CKParameterTypeDesc&, SceneValue& out,
                   const Json& value, const std::string& path, const SceneObjectNames&)
{
    if (!value.is_number())
        return false;
    // The axis is stored as its number, and the row writes it with `WriteInt`, so -Y comes out as
    // 4 and reads back here. Names such as "-Y" are strings and take the text route instead.
    int axis = static_cast<int>(reader.ReadInteger(value, path, 1, 6));
    out.SetBytes(axis);
    return true;
}

// A JSON number read into `out`, and given in `f` for the rows that check it; false for
// another JSON kind.
bool ReadStoredFloat(const SceneReader& reader, SceneValue& out, const Json& value, const std::string& path, float& f)
{
    // `f` is left unset when this returns false, so callers must test the result before they look
    // at it.
    if (!value.is_number())
        return false;
    f = reader.ReadFloat(value, path);
    out.SetBytes(f);
    return true;
}

// Three numbers likewise, from an array.
bool ReadStoredVector(const SceneReader& reader, SceneValue& out, const Json& value, const std::string& path,
                      float (&v)[3])
{
    if (!value.is_array())
        return false;
    reader.ReadFloats(value, path, v, 3);
    out.SetBytes(v);
    return true;
}

// One number as it is stored: a fraction, radians, milliseconds.
bool ReadFloat(const SceneReader& reader, const CKParameterTypeDesc&, SceneValue& out, const Json& value,
               const std::string& path, const SceneObjectNames&)
{
    // Needed only to call the shared reader; a plain float has no unit to check.
    float f;
    return ReadStoredFloat(reader, out, value, path, f);
}

// --- Numbers that load but were most likely written in other units ---------------------------
// Each reads as its row says and, past a bound no scene means in the stored unit, warns with
// what the number was read as and how to write what was most likely meant.

std::string NumberText(double value)
{
    std::string text;
    // The callers compute in double from a float, and narrowing the result drops the float's own
    // error: 1.1f * 100.0 is about 110.0000024, which becomes 110 again as a float.
    AppendJsonFloat(text, static_cast<float>(value));
    return text;
}

constexpr double TWO_PI = 6.283185307179586;
// About 0.0174533, so 90 degrees come to about 1.5708 radians.
constexpr double RADIANS_PER_DEGREE = TWO_PI / 360.0;

// "0:90" for 90 degrees (turns:degrees), the text form the host reads for an angle.
std::string DegreesText(float degrees) { return "0:" + NumberText(degrees); }

// 5 read as 500 %.
bool ReadPercentage(const SceneReader& reader, const CKParameterTypeDesc&, SceneValue& out, const Json& value,
                    const std::string& path, const SceneObjectNames&)
{
    float f;
    // The value is stored before the check, so a warning never changes what is loaded.
    if (!ReadStoredFloat(reader, out, value, path, f))
        return false;
    // The sign is ignored and exactly 1 or -1 stays quiet. For 5 the message says it is read as
    // 500 %, and offers "5" or 0.05 for 5 %.
    if (std::fabs(f) > 1.0f)
        reader.Warn(path, "a Percentage written as a number is a fraction: " + NumberText(f) + " is read as " +
                              NumberText(f * 100.0) + " %; for " + NumberText(f) + " % write \"" + NumberText(f) +
                              "\" or " + NumberText(f / 100.0));
    return true;
}

// 1.5 read as 1.5 milliseconds.
bool ReadTime(const SceneReader& reader, const CKParameterTypeDesc&, SceneValue& out, const Json& value,
              const std::string& path, const SceneObjectNames&)
{
    float f;
    if (!ReadStoredFloat(reader, out, value, path, f))
        return false;
    // Zero is left out because it means the same in seconds and in milliseconds, and 10 or more is
    // taken as meant in milliseconds. Negative times do not warn.
    if (f > 0.0f && f < 10.0f) {
        // Rounded to whole milliseconds first, so that the parts of the text and the plain number
        // agree: 1.5 gives 1500, offered as "0m 1s 500ms" or 1500. The minutes come out as 0 for
        // every value under the bound above.
        long long ms = std::llround(f * 1000.0);
        reader.Warn(path, "a Time written as a number is in milliseconds: " + NumberText(f) + " is read as " +
                              NumberText(f) + " ms; for " + NumberText(f) + " s write \"" + std::to_string(ms / 60000) +
                              "m " + std::to_string(ms / 1000 % 60) + "s " + std::to_string(ms % 1000) + "ms\" or " +
                              std::to_string(ms));
    }
    return true;
}

// 90 read as 90 radians.
bool ReadAngle(const SceneReader& reader, const CKParameterTypeDesc&, SceneValue& out, const Json& value,
               const std::string& path, const SceneObjectNames&)
{
    float f;
    if (!ReadStoredFloat(reader, out, value, path, f))
        return false;
    // For 90 the message speaks of about 14.32 turns and offers "0:90" or about 1.5708. A negative
    // angle is offered in radians only, since `DegreesText` just puts "0:" before the number and
    // would give "0:-90".
    if (std::fabs(f) > TWO_PI)
        reader.Warn(path, "an Angle written as a number is in radians: " + NumberText(f) + " is read as " +
                              NumberText(f / TWO_PI) + " turns; for " + NumberText(f) + " degrees write " +
                              (f > 0 ? "\"" + DegreesText(f) + "\" or " : std::string()) +
                              NumberText(f * RADIANS_PER_DEGREE));
    return true;
}

// A vector, or Euler angles in radians.
bool ReadThreeFloats(const SceneReader& reader, const CKParameterTypeDesc&, SceneValue& out,
                     const Json& value, const std::string& path, const SceneObjectNames&)
{
    // Shared by types whose numbers need no unit check; the array only receives a copy that is not
    // used further.
    float v[3];
    return ReadStoredVector(reader, out, value, path, v);
}

// [90, 0, 0] read as radians.
bool ReadEulerAngles(const SceneReader& reader, const CKParameterTypeDesc&, SceneValue& out, const Json& value,
                     const std::string& path, const SceneObjectNames&)
{
    float v[3];
    if (!ReadStoredVector(reader, out, value, path, v))
        return false;
    // One component past a full turn is enough to warn, and the message then converts all three.
    if (std::fabs(v[0]) > TWO_PI || std::fabs(v[1]) > TWO_PI || std::fabs(v[2]) > TWO_PI) {
        // The degrees text is offered only if no component is negative; zeros are fine. [90, 0, 0]
        // gives "0:90,0:0,0:0" or about [1.5708, 0, 0], while [-90, 0, 0] gives the radians alone.
        bool positive = v[0] >= 0 && v[1] >= 0 && v[2] >= 0;
        reader.Warn(path, "Euler angles written as numbers are in radians: [" + NumberText(v[0]) + ", " +
                              NumberText(v[1]) + ", " + NumberText(v[2]) + "] turns more than once about an axis; " +
                              "for degrees write " +
                              (positive ? "\"" + DegreesText(v[0]) + "," + DegreesText(v[1]) + "," +
                                              DegreesText(v[2]) + "\" or "
                                        : std::string()) +
                              "[" + NumberText(v[0] * RADIANS_PER_DEGREE) + ", " +
                              NumberText(v[1] * RADIANS_PER_DEGREE) + ", " + NumberText(v[2] * RADIANS_PER_DEGREE) +
                              "]");
    }
    return true;
}

bool ReadQuaternion(const SceneReader& reader, const CKParameterTypeDesc&, SceneValue& out,
                    const Json& value, const std::string& path, const SceneObjectNames&)
{
    // Euler angles written as a string are refused here and reach the host's text parser through
    // `ReadSceneValue`.
    if (!value.is_array())
        return false;
    float q[4];
    reader.ReadFloats(value, path, q, 4);
    // Built as the host's own type, so the bytes stored have its layout whatever the order of its
    // members. `WriteQuaternion` picks the members by name and gives back the same x, y, z, w
    // order.
    MkQuaternion quaternion(q[0], q[1], q[2], q[3]);
    out.SetBytes(quaternion);
    return true;
}

bool ReadMatrix(const SceneReader& reader, const CKParameterTypeDesc&, SceneValue& out, const Json& value,
                const std::string& path, const SceneObjectNames&)
{
    if (!value.is_array())
        return false;
    // Checked before the loop, which indexes rows 0 to 3 without looking at the size again. The
    // length of a row is left to `ReadFloats`, whose path then names the row at fault.
    if (value.size() != 4)
        reader.Fail(path, "expected 4 rows of 4 numbers, got " + std::to_string(value.size()) + " rows");
    MkMatrix matrix;
    for (size_t row = 0; row < 4; ++row)
        reader.ReadFloats(value[row], PathIndex(path, row), matrix.m[row], 4);
    out.SetBytes(matrix);
    return true;
}

// Names are looked up among the scene's objects, so that the message can say which name is
// missing or of the wrong class.
bool ReadObject(const SceneReader& reader, const CKParameterTypeDesc& type, SceneValue& out,
                const Json& value, const std::string& path, const SceneObjectNames& objects)
{
    if (!value.is_string())
        return false;
    // A string is consumed here as a name, so for object types it never falls through to the text
    // route, and an unknown name fails with a message about the scene's objects.
    CK_ID id = ObjectIdFromName(reader, type.ObjectClass, type.TypeName, value.get<std::string>(), path, objects);
    out.SetBytes(id);
    return true;
}

// A list of names of objects of any class.
bool ReadObjectArray(const SceneReader& reader, const CKParameterTypeDesc& type, SceneValue& out,
                     const Json& value, const std::string& path, const SceneObjectNames& objects)
{
    if (!value.is_array())
        return false;
    // The array belongs to `out`, not to this function, because `out` ends up holding a pointer to
    // it. It must therefore live as long as `out` is used. Names are appended without clearing, so
    // `out` is expected to be fresh.
    XObjectArray& ids = out.HeldObjects();
    for (size_t i = 0; i < value.size(); ++i) {
        std::string itemPath = PathIndex(path, i);
        std::string name = reader.ReadName(value[i], itemPath);
        // Class 0 lets in objects of any class. Order and repeated names are kept, and an empty
        // list gives an empty array.
        ids.PushBack(ObjectIdFromName(reader, 0, type.TypeName, name, itemPath, objects));
    }
    out.SetBytes(&ids, 0); // a pointer to the value object, which the parameter copies
    return true;
}

// {"points": [[x, y], ...], "smooth": false} with x rising.
bool ReadCurve(const SceneReader& reader, const CKParameterTypeDesc&, SceneValue& out, const Json& value,
               const std::string& path, const SceneObjectNames&)
{
    if (!value.is_object())
        return false;
    reader.CheckFields(value, path, {"points", "smooth"}, "a 2D curve");
    if (!value.contains("points"))
        reader.Fail(path, "a 2D curve needs \"points\": [[x, y], ...]");
    const Json& list = value["points"];
    std::string listPath = PathField(path, "points");
    reader.ExpectArray(list, listPath);
    if (list.empty())
        reader.Fail(listPath, "expected at least one point");
    std::vector<MkVector2> points;
    for (size_t i = 0; i < list.size(); ++i) {
        float xy[2];
        reader.ReadFloats(list[i], PathIndex(listPath, i), xy, 2);
        // Equal x values fail too: in [[0, 0], [0.5, 1], [0.5, 2]] the third point is refused,
        // with index 2 in its path. The negated form also refuses a NaN, which `<=` would let
        // pass. Testing `i` first keeps `back()` off an empty vector.
        if (i > 0 && !(xy[0] > points.back().x))
            reader.Fail(PathIndex(listPath, i), "x must rise from point to point");
        points.emplace_back(xy[0], xy[1]);
    }
    // A curve without "smooth" is not smooth.
    bool smooth = value.contains("smooth") ? reader.ReadBool(value["smooth"], PathField(path, "smooth")) : false;
    // Held by `out` for the same reason as the object array: the bytes set below are a pointer to
    // it.
    CK2dCurve& curve = out.HeldCurve();
    if (!curve.SetPoints(points, smooth))
        reader.Fail(listPath, "the host refused these points");
    out.SetBytes(&curve, 0); // a pointer to the value object, which the parameter copies
    return true;
}

// Only strings, read with the text syntax.
bool ReadText(const SceneReader&, const CKParameterTypeDesc&, SceneValue&, const Json&, const std::string&,
              const SceneObjectNames&)
{
    // Always declining sends a string on to `SetText` and makes every other JSON kind end in
    // `FailWrongKind`.
    return false;
}

// --- Writing ----------------------------------------------------------------------------------

void WriteBool(std::string& out, CKContext&, const CKParameterTypeDesc&, const void* data)
{
    out += As<int>(data) ? "true" : "false";
}

void WriteInt(std::string& out, CKContext&, const CKParameterTypeDesc&, const void* data)
{
    AppendJsonInteger(out, As<int>(data));
}

void WriteFloat(std::string& out, CKContext&, const CKParameterTypeDesc&, const void* data)
{
    AppendJsonFloat(out, As<float>(data));
}

void WriteThreeFloats(std::string& out, CKContext&, const CKParameterTypeDesc&, const void* data)
{
    // The data must be three floats in a row, which is how `ReadStoredVector` stores them.
    AppendJsonFloats(out, static_cast<const float*>(data), 3);
}

void WriteQuaternion(std::string& out, CKContext&, const CKParameterTypeDesc&, const void* data)
{
    const MkQuaternion& q = As<MkQuaternion>(data);
    float xyzw[4] = {q.x, q.y, q.z, q.w};
    AppendJsonFloats(out, xyzw, 4);
}

void WriteMatrix(std::string& out, CKContext&, const CKParameterTypeDesc&, const void* data)
{
    const MkMatrix& matrix = As<MkMatrix>(data);
    out.push_back('[');
    // Written as nested rows in the order `ReadMatrix` takes them, so the output reads back
    // unchanged in shape.
    for (int row = 0; row < 4; ++row) {
        if (row)
            out.push_back(',');
        AppendJsonFloats(out, matrix.m[row], 4);
    }
    out.push_back(']');
}

void WriteObject(std::string& out, CKContext& context, const CKParameterTypeDesc&, const void* data)
{
    CK_ID id;
    // Copying the bytes asks nothing of the alignment of `data`.
    std::memcpy(&id, data, sizeof id);
    AppendObjectName(out, context, id);
}

void WriteObjectArray(std::string& out, CKContext& context, const CKParameterTypeDesc&, const void* data)
{
    // The data holds a pointer to the array and not the array itself, matching what
    // `ReadObjectArray` stores. A null pointer is written as [].
    const XObjectArray* array = As<XObjectArray*>(data);
    out.push_back('[');
    for (int i = 0; array && i < array->Size(); ++i) {
        if (i)
            out.push_back(',');
        AppendObjectName(out, context, (*array)[i]);
    }
    out.push_back(']');
}

void WriteCurve(std::string& out, CKContext&, const CKParameterTypeDesc&, const void* data)
{
    // Again a pointer within the data. When it is null the output is still a complete object, with
    // no points and "smooth" false.
    const CK2dCurve* curve = As<CK2dCurve*>(data);
    out += "{\"points\":[";
    for (size_t i = 0; curve && i < curve->GetPoints().size(); ++i) {
        if (i)
            out.push_back(',');
        float xy[2] = {curve->GetPoints()[i].x, curve->GetPoints()[i].y};
        AppendJsonFloats(out, xy, 2);
    }
    out += "],\"smooth\":";
    out += curve && curve->IsSmooth() ? "true" : "false";
    out.push_back('}');
}

void WriteText(std::string& out, CKContext& context, const CKParameterTypeDesc& type, const void* data)
{
    std::string text;
    // A type with no `ToText` is written as an empty string, so the output stays valid JSON.
    if (type.ToText)
        type.ToText(&context, type, data, text);
    AppendJsonString(out, text.c_str());
}

// --- The rows ---------------------------------------------------------------------------------

const SceneParameterType ROWS[] = {
    {CKPGUID_BOOL, "true, false or \"TRUE\"", ReadBool, WriteBool, false},
    {CKPGUID_INT, "a whole number such as 2", ReadInt, WriteInt, false},
    {CKPGUID_FLOAT, "a number such as 1.5", ReadFloat, WriteFloat, false},
    {CKPGUID_PERCENTAGE, "a fraction such as 0.5, or \"50\" for percent", ReadPercentage, WriteFloat, false},
    {CKPGUID_ANGLE, "radians such as 1.5708, or \"0:90\" for turns:degrees", ReadAngle, WriteFloat, false},
    {CKPGUID_TIME, "milliseconds such as 3000, or \"0m 3s 0ms\"", ReadTime, WriteFloat, false},
    {CKPGUID_VECTOR, "[x, y, z] or \"1,2,3\"", ReadThreeFloats, WriteThreeFloats, false},
    {CKPGUID_EULERANGLES, "[x, y, z] in radians, or \"0:0,0:90,0:0\"", ReadEulerAngles, WriteThreeFloats, false},
    {CKPGUID_QUATERNION, "[x, y, z, w], or Euler angles such as \"0:90\"", ReadQuaternion, WriteQuaternion, false},
    {CKPGUID_MATRIX, "4 rows of 4 numbers, or \"Identity\"", ReadMatrix, WriteMatrix, false},
    {CKPGUID_DIRECTION, "\"X\", \"-X\", \"Y\", \"-Y\", \"Z\", \"-Z\" or 1 to 6", ReadDirection, WriteInt, false},
    {CKPGUID_2DCURVE, "{\"points\": [[0, 0], [1, 1]], \"smooth\": false}", ReadCurve, WriteCurve, false},
    {CKPGUID_OBJECTARRAY, "a list of object names", ReadObjectArray, WriteObjectArray, true},
};

// Serves every object type without a row of its own, so it has no GUID. The null examples tell
// `DescribeTypeExamples` to build the text from the type's class.
const SceneParameterType OBJECT_ROW = {CKGUID(), nullptr, ReadObject, WriteObject, false};
// The fallback for all other types: the host's text syntax is used in both directions.
const SceneParameterType TEXT_ROW = {CKGUID(), "a text in the type's syntax", ReadText, WriteText, false};

// The message when a type takes no value of the JSON kind given.
[[noreturn]] void FailWrongKind(const SceneReader& reader, const CKParameterTypeDesc& type, const Json& value,
                                const std::string& path)
{
    // Strings do not get here, as `ReadSceneValue` has already taken them as text. `DescribeJson`
    // is left with the remaining kinds, such as an object or null.
    std::string what = value.is_boolean() ? "true or false"
                       : value.is_number() ? "a number"
                       : value.is_array()  ? "an array"
                                           : DescribeJson(value);
    reader.Fail(path, what + " is not a " + type.TypeName + " value (" + DescribeTypeExamples(type) + ")");
}

} // namespace

// Always gives a usable row, even for a null type. A match by GUID wins over the kind, so a type
// listed in ROWS keeps its own reader and writer; the rest divide into object types and text.
const SceneParameterType& GetSceneParameterType(const CKParameterTypeDesc* type)
{
    if (!type)
        return TEXT_ROW;
    if (type->Guid.IsValid())
        for (const SceneParameterType& row : ROWS)
            if (row.Guid == type->Guid)
                return row;
    return type->Kind == CKPARAMETERKIND_OBJECT ? OBJECT_ROW : TEXT_ROW;
}

// The two fallback rows are not part of the table or of `count`. The pointer is to static data, so
// the caller neither frees it nor needs to copy it.
const SceneParameterType* GetSceneParameterTypeRows(int& count)
{
    count = static_cast<int>(std::size(ROWS));
    return ROWS;
}

std::string DescribeTypeExamples(const CKParameterTypeDesc& type)
{
    // The lookup is the one used for reading, so the examples in a message belong to the reader
    // that refused the value.
    const SceneParameterType& row = GetSceneParameterType(&type);
    if (row.Examples)
        return row.Examples;
    return "the name of a " + ClassName(type.ObjectClass);
}

void ReadSceneValue(const SceneReader& reader, const CKParameterTypeDesc* typeDesc, const Json& value,
                    const std::string& path, const SceneObjectNames& objects, SceneValue& out)
{
    // Checked first because the type is dereferenced just below and its name appears in later
    // messages.
    if (!typeDesc || !typeDesc->Guid.IsValid())
        reader.Fail(path, "the parameter has no known type");
    const CKParameterTypeDesc& type = *typeDesc;

    // The row's reader goes first and the text route second. For a Time, 3000 is stored as bytes
    // here, while "0m 3s 0ms" is declined and goes on to `SetText`. Swapping the two would turn
    // object names into plain text and lose the lookup by name.
    if (GetSceneParameterType(&type).Read(reader, type, out, value, path, objects))
        return;
    if (!value.is_string())
        FailWrongKind(reader, type, value, path);
    // Nothing has parsed the text yet. Whether it suits the type shows when the host loads it, and
    // `CheckSceneValueTaken` turns a refusal into a message.
    out.SetText(value.get<std::string>());
}

void CheckSceneValueTaken(const SceneReader& reader, CKERROR result, const CKParameterTypeDesc& type,
                          const SceneValue& value, const std::string& path)
{
    // A value read as bytes is of the type by then; a text is only checked by the host's parse.
    const std::string* text = value.GetText();
    // Needs the result of the host's load, so it has to run after it. The message quotes the text
    // as written and adds the examples of the type.
    if (result != CK_OK && text)
        reader.Fail(path, "\"" + *text + "\" is not a " + type.TypeName + " value (" + DescribeTypeExamples(type) + ")");
}

void SetParameterFromJson(const SceneReader& reader, CKParameter& parameter, const Json& value,
                          const std::string& path, const SceneObjectNames& objects)
{
    // The type comes from the parameter itself, so the JSON is read as whatever the parameter
    // already holds. The lambda is the one step that touches the parameter, and it hands the
    // host's result back.
    LoadSceneValue(reader, parameter.GetTypeDesc(), value, path, objects,
                   [&](const CKLoadedValue& loaded) { return parameter.LoadValue(loaded); });
}

void AppendParameterJson(std::string& out, CKContext& context, const CKParameter& parameter)
{
    const CKParameterTypeDesc* type = parameter.GetTypeDesc();
    const void* data = parameter.GetReadDataPtr();
    // The writers dereference `data` without a test of their own, so a parameter with no type or
    // no data has to stop here and is written as null.
    if (!type || !data) {
        out += "null";
        return;
    }
    // Uses the same row lookup as `ReadSceneValue`, which keeps the writer paired with the reader
    // of that type.
    GetSceneParameterType(type).Write(out, context, *type, data);
}
