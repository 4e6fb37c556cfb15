// Setting parameters from scene values.
#include "player/ParameterValues.h"

#include "host/CK2dCurve.h"
#include "host/CKObject.h"
#include "host/CKParameter.h"
#include "host/CKParameterManager.h"
#include "host/XArray.h"
#include "math/MkMatrix.h"
#include "math/MkQuaternion.h"

#include <climits>
#include <cmath>
#include <vector>

namespace {

bool Is(const CKParameterTypeDesc& type, CKGUID guid) { return type.Guid == guid; }

// Float-valued types whose raw value is one number: a fraction, radians, milliseconds.
bool IsFloatType(const CKParameterTypeDesc& type)
{
    return Is(type, CKPGUID_FLOAT) || Is(type, CKPGUID_PERCENTAGE) || Is(type, CKPGUID_ANGLE) ||
           Is(type, CKPGUID_TIME);
}

// Falls back to a text such as "class 12" when CKClassIDToString gives null for the id, so a
// message can still be built.
std::string ClassName(CK_CLASSID cid)
{
    const char* name = CKClassIDToString(cid);
    return name ? name : "class " + std::to_string(cid);
}

// Looks the name up and checks the class: an ObjectClass of 0 accepts any object, otherwise the
// object's class must be that class or derive from it. The lines after a check use its result
// directly, so they rely on reader.Fail not returning.
CK_ID ObjectIdFromName(const SceneReader& reader, const CKParameterTypeDesc& type, const std::string& name,
                       const std::string& path, const SceneObjectNames& objects)
{
    auto it = objects.find(name);
    if (it == objects.end())
        reader.Fail(path, "no object named \"" + name + "\"");
    if (type.ObjectClass && !CKIsChildClassOf(it->second, type.ObjectClass))
        reader.Fail(path, "\"" + name + "\" is a " + ClassName(it->second->GetClassID()) + ", but a " + type.TypeName +
                              " parameter takes a " + ClassName(type.ObjectClass));
    return it->second->GetID();
}

// Builds a curve from the points and hands it over once the whole value has been read and
// accepted, so a bad point leaves the parameter unchanged.
void SetCurve(const SceneReader& reader, CKParameter& parameter, const Json& value, const std::string& path)
{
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
        // Each x must be greater than the one before, so 0, 0.5, 0.5 fails at index 2. Written as
        // a negated >, the test also refuses a NaN.
        if (i > 0 && !(xy[0] > points.back().x))
            reader.Fail(PathIndex(listPath, i), "x must rise from point to point");
        points.emplace_back(xy[0], xy[1]);
    }
    bool smooth = value.contains("smooth") ? reader.ReadBool(value["smooth"], PathField(path, "smooth")) : false;
    CK2dCurve curve;
    if (!curve.SetPoints(points, smooth))
        reader.Fail(listPath, "the host refused these points");
    // The value given for a curve is a pointer to it, so SetValue gets the address of that
    // pointer; an object array goes the same way.
    CK2dCurve* pointer = &curve;
    parameter.SetValue(&pointer);
}

void SetObjectArray(const SceneReader& reader, const CKParameterTypeDesc& type, CKParameter& parameter,
                    const Json& value, const std::string& path, const SceneObjectNames& objects)
{
    // Ids are added in list order, a repeated name again each time, and an empty list gives an
    // empty array.
    XObjectArray ids;
    for (size_t i = 0; i < value.size(); ++i) {
        std::string itemPath = PathIndex(path, i);
        std::string name = reader.ReadName(value[i], itemPath);
        // The class is cleared in a copy of the type, which turns off the class check in
        // ObjectIdFromName: a list may mix classes, while each name must still exist.
        CKParameterTypeDesc anyObject = type;
        anyObject.ObjectClass = 0;
        ids.PushBack(ObjectIdFromName(reader, anyObject, name, itemPath, objects));
    }
    XObjectArray* pointer = &ids;
    parameter.SetValue(&pointer);
}

// Reached for JSON arrays alone; the type's GUID picks how many numbers are read and in what
// layout they are stored.
void SetFromArray(const SceneReader& reader, const CKParameterTypeDesc& type, CKParameter& parameter,
                  const Json& value, const std::string& path, const SceneObjectNames& objects)
{
    if (Is(type, CKPGUID_VECTOR) || Is(type, CKPGUID_EULERANGLES)) {
        float v[3];
        reader.ReadFloats(value, path, v, 3);
        parameter.SetValue(v, sizeof v);
    } else if (Is(type, CKPGUID_QUATERNION)) {
        float q[4];
        reader.ReadFloats(value, path, q, 4);
        MkQuaternion quaternion(q[0], q[1], q[2], q[3]);
        parameter.SetValue(&quaternion, sizeof quaternion);
    } else if (Is(type, CKPGUID_MATRIX)) {
        // The row count is checked before any row is indexed; each row is then read into
        // matrix.m[row], with its index in the path so that a message can name the row.
        if (!value.is_array() || value.size() != 4)
            reader.Fail(path, "expected 4 rows of 4 numbers, got " +
                                  (value.is_array() ? std::to_string(value.size()) + " rows" : DescribeJson(value)));
        MkMatrix matrix;
        for (size_t row = 0; row < 4; ++row)
            reader.ReadFloats(value[row], PathIndex(path, row), matrix.m[row], 4);
        parameter.SetValue(&matrix, sizeof matrix);
    } else if (Is(type, CKPGUID_OBJECTARRAY)) {
        SetObjectArray(reader, type, parameter, value, path, objects);
    } else {
        reader.Fail(path, "an array is not a " + type.TypeName + " value (" + DescribeTypeExamples(type) + ")");
    }
}

void SetFromNumber(const SceneReader& reader, const CKParameterTypeDesc& type, CKParameter& parameter,
                   const Json& value, const std::string& path)
{
    if (IsFloatType(type)) {
        float f = reader.ReadFloat(value, path);
        parameter.SetValue(&f, sizeof f);
    } else if (Is(type, CKPGUID_INT)) {
        // The limits passed are those of int, so that the cast loses nothing.
        int n = static_cast<int>(reader.ReadInteger(value, path, INT_MIN, INT_MAX));
        parameter.SetValue(&n, sizeof n);
    } else if (Is(type, CKPGUID_DIRECTION)) {
        // A direction is stored as an int from 1 to 6, so 0 is out of range.
        int axis = static_cast<int>(reader.ReadInteger(value, path, 1, 6));
        parameter.SetValue(&axis, sizeof axis);
    } else {
        reader.Fail(path, "a number is not a " + type.TypeName + " value (" + DescribeTypeExamples(type) + ")");
    }
}

} // namespace

// Tests exact GUIDs first and the object kind after them, ending in a general text for a type that
// matches neither.
std::string DescribeTypeExamples(const CKParameterTypeDesc& type)
{
    if (Is(type, CKPGUID_BOOL))
        return "true, false or \"TRUE\"";
    if (Is(type, CKPGUID_INT))
        return "a whole number such as 2";
    if (Is(type, CKPGUID_FLOAT))
        return "a number such as 1.5";
    if (Is(type, CKPGUID_PERCENTAGE))
        return "a fraction such as 0.5, or \"50\" for percent";
    if (Is(type, CKPGUID_ANGLE))
        return "radians such as 1.5708, or \"0:90\" for turns:degrees";
    if (Is(type, CKPGUID_TIME))
        return "milliseconds such as 3000, or \"0m 3s 0ms\"";
    if (Is(type, CKPGUID_VECTOR))
        return "[x, y, z] or \"1,2,3\"";
    if (Is(type, CKPGUID_EULERANGLES))
        return "[x, y, z] in radians, or \"0:0,0:90,0:0\"";
    if (Is(type, CKPGUID_QUATERNION))
        return "[x, y, z, w], or Euler angles such as \"0:90\"";
    if (Is(type, CKPGUID_MATRIX))
        return "4 rows of 4 numbers, or \"Identity\"";
    if (Is(type, CKPGUID_DIRECTION))
        return "\"X\", \"-X\", \"Y\", \"-Y\", \"Z\", \"-Z\" or 1 to 6";
    if (Is(type, CKPGUID_2DCURVE))
        return "{\"points\": [[0, 0], [1, 1]], \"smooth\": false}";
    if (Is(type, CKPGUID_OBJECTARRAY))
        return "a list of object names";
    if (type.Kind == CKPARAMETERKIND_OBJECT)
        return "the name of a " + ClassName(type.ObjectClass);
    return "a text in the type's syntax";
}

// Picks the conversion by the kind of the JSON value first and by the parameter's type second, so
// one type can take several forms. For a percentage, the text "50" goes through SetStringValue as
// percent, while the number 0.5 is stored as it stands. A combination without a conversion, null
// included, ends in the last Fail.
void SetParameterFromJson(const SceneReader& reader, CKParameter& parameter, const Json& value,
                          const std::string& path, const SceneObjectNames& objects)
{
    const CKParameterTypeDesc* typeDesc = parameter.GetTypeDesc();
    if (!typeDesc || !typeDesc->Guid.IsValid())
        reader.Fail(path, "the parameter has no known type");
    const CKParameterTypeDesc& type = *typeDesc;

    if (value.is_string()) {
        std::string text = value.get<std::string>();
        if (type.Kind == CKPARAMETERKIND_OBJECT) {
            // Names are looked up among the scene's objects, so that the message can say which
            // name is missing or of the wrong class.
            CK_ID id = ObjectIdFromName(reader, type, text, path, objects);
            parameter.SetValue(&id, sizeof id);
            return;
        }
        // For types other than objects the host's own parser judges the text, and a text it
        // refuses is reported with examples of the type.
        if (!parameter.SetStringValue(text.c_str()))
            reader.Fail(path, "\"" + text + "\" is not a " + type.TypeName + " value (" + DescribeTypeExamples(type) +
                                  ")");
        return;
    }
    if (value.is_boolean()) {
        if (!Is(type, CKPGUID_BOOL))
            reader.Fail(path, "true or false is not a " + type.TypeName + " value (" + DescribeTypeExamples(type) +
                                  ")");
        // The flag is stored as an int, so the size passed is that of an int and not of a bool.
        int flag = value.get<bool>() ? 1 : 0;
        parameter.SetValue(&flag, sizeof flag);
        return;
    }
    if (value.is_number()) {
        SetFromNumber(reader, type, parameter, value, path);
        return;
    }
    if (value.is_array()) {
        SetFromArray(reader, type, parameter, value, path, objects);
        return;
    }
    // A JSON object fits one type, the 2D curve; for others it falls through to the message below.
    if (value.is_object() && Is(type, CKPGUID_2DCURVE)) {
        SetCurve(reader, parameter, value, path);
        return;
    }
    reader.Fail(path, DescribeJson(value) + " is not a " + type.TypeName + " value (" + DescribeTypeExamples(type) +
                          ")");
}
