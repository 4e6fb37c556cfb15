// The built-in parameter types: one row each (size, initial value, text syntax, and release
// and copy for owned values), and the text of structures.
#include "host/CKParameterTypes.h"

#include "host/CK2dCurve.h"
#include "host/CKContext.h"
#include "host/CKParameter.h"
#include "math/MkMatrix.h"
#include "math/MkQuaternion.h"
#include "math/MkVector.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// One factor serves both directions: ParseAngle multiplies by it and FormatAngle divides by it, so
// the two stay inverse. "90" becomes about 1.5708.
constexpr float DEGREES_TO_RADIANS = 3.14159265358979323846f / 180.0f;

// Null text gives an empty string, so hooks that trim first need no null check of their own. The
// casts to unsigned char matter because isspace is undefined for a negative char, as bytes above
// 127 can be.
std::string Trim(const char* text)
{
    if (!text)
        return {};
    const char* begin = text;
    while (*begin && std::isspace(static_cast<unsigned char>(*begin)))
        ++begin;
    const char* end = begin + std::strlen(begin);
    while (end > begin && std::isspace(static_cast<unsigned char>(end[-1])))
        --end;
    return std::string(begin, end);
}

// Gives one part more than there are separators, each trimmed: "a, ,b" gives "a", "" and "b".
// Empty text therefore gives one empty part, not an empty list, and callers that count parts or
// allow empty text depend on that.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        parts.push_back(Trim(text.substr(start, at == std::string::npos ? std::string::npos : at - start).c_str()));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

// Succeeds only if the whole text is one finite number, and writes value only then, so a hook can
// pass its live storage straight in.
bool ParseFloat(const std::string& text, float& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    float v = std::strtof(text.c_str(), &end);
    // Nothing was converted. Without this test a lone "f" would pass as 0, since the suffix step
    // below would skip its only character.
    if (end == text.c_str())
        return false;
    if (*end == 'f' || *end == 'F')
        ++end;
    // Leftover characters fail ("1.0ff", "2x"), and so do "inf", "nan" and numbers too large for a
    // float, which strtof reads as infinity.
    if (*end != '\0' || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// Base 10 only: "010" is 10 and "0x10" fails at the x. As with ParseFloat, value is written only
// on success.
bool ParseInt(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // The range is tested on the long, before the cast could cut a wider value down to an int.
    if (*end != '\0' || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

// Needs exactly count numbers. A failure at a later number leaves the earlier ones already
// written, so callers pass a local array and copy it to the value only after success.
bool ParseFloats(const std::string& text, float* values, int count)
{
    std::vector<std::string> parts = Split(text, ',');
    if (static_cast<int>(parts.size()) != count)
        return false;
    for (int i = 0; i < count; ++i)
        if (!ParseFloat(parts[i], values[i]))
            return false;
    return true;
}

// Nine significant digits are enough for any finite float to read back as the same value.
std::string FormatFloat(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    return buffer;
}

std::string FormatFloats(const float* values, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i)
            text += ",";
        text += FormatFloat(values[i]);
    }
    return text;
}

// "T:D" turns and degrees, or "D" degrees; the result in radians.
bool ParseAngle(const std::string& text, float& radians)
{
    size_t colon = text.find(':');
    float degrees = 0.0f;
    if (colon == std::string::npos) {
        if (!ParseFloat(text, degrees))
            return false;
    } else {
        float turns = 0.0f, rest = 0.0f;
        if (!ParseFloat(Trim(text.substr(0, colon).c_str()), turns) ||
            !ParseFloat(Trim(text.substr(colon + 1).c_str()), rest))
            return false;
        // Turns are kept, not wrapped: "1:45" is 405 degrees. Each part has its own sign, so
        // "-1:-45" is -405 but "-1:45" is -315.
        degrees = turns * 360.0f + rest;
    }
    radians = degrees * DEGREES_TO_RADIANS;
    return true;
}

// Truncating toward zero leaves the remainder with the same sign as the turns, so about -405
// degrees is written as "-1:-45", which ParseAngle adds back to the same angle.
std::string FormatAngle(float radians)
{
    float degrees = radians / DEGREES_TO_RADIANS;
    float turns = std::trunc(degrees / 360.0f);
    return FormatFloat(turns) + ":" + FormatFloat(degrees - turns * 360.0f);
}

// --- Hooks for each kind of value ----------------------------------------------------------

template <class T> T& As(void* data) { return *static_cast<T*>(data); }
// Neither form of As checks anything: the hook's type must agree with the Size and Kind of the row
// that names the hook, or it reads or writes outside the value.
template <class T> const T& As(const void* data) { return *static_cast<const T*>(data); }

// Only these four spellings are taken; "2" or "yes" fails and leaves the value alone.
bool BoolFromText(CKContext*, const CKParameterTypeDesc&, const char* text, void* data)
{
    std::string t = Trim(text);
    if (strcasecmp(t.c_str(), "TRUE") == 0 || t == "1")
        As<int>(data) = 1;
    else if (strcasecmp(t.c_str(), "FALSE") == 0 || t == "0")
        As<int>(data) = 0;
    else
        return false;
    return true;
}
void BoolToText(CKContext*, const CKParameterTypeDesc&, const void* data, std::string& text)
{
    // Any nonzero int is written as TRUE, so a stored 7 reads back as 1.
    text = As<int>(data) ? "TRUE" : "FALSE";
}

bool IntFromText(CKContext*, const CKParameterTypeDesc&, const char* text, void* data)
{
    // The live value can be handed over directly because ParseInt does not touch it on failure.
    return ParseInt(Trim(text), As<int>(data));
}
void IntToText(CKContext*, const CKParameterTypeDesc&, const void* data, std::string& text)
{
    text = std::to_string(As<int>(data));
}

bool FloatFromText(CKContext*, const CKParameterTypeDesc&, const char* text, void* data)
{
    return ParseFloat(Trim(text), As<float>(data));
}
void FloatToText(CKContext*, const CKParameterTypeDesc&, const void* data, std::string& text)
{
    text = FormatFloat(As<float>(data));
}

bool PercentageFromText(CKContext*, const CKParameterTypeDesc&, const char* text, void* data)
{
    std::string t = Trim(text);
    // One percent sign is dropped and the rest trimmed again, so "50 %" works as well as "50%".
    if (!t.empty() && t.back() == '%')
        t = Trim(t.substr(0, t.size() - 1).c_str());
    float percent = 0.0f;
    if (!ParseFloat(t, percent))
        return false;
    // Stored as a fraction: "50" becomes 0.5. PercentageToText multiplies by 100 again and writes
    // no sign, which this reader accepts.
    As<float>(data) = percent / 100.0f;
    return true;
}
void PercentageToText(CKContext*, const CKParameterTypeDesc&, const void* data, std::string& text)
{
    text = FormatFloat(As<float>(data) * 100.0f);
}

bool AngleFromText(CKContext*, const CKParameterTypeDesc&, const char* text, void* data)
{
    return ParseAngle(Trim(text), As<float>(data));
}
void AngleToText(CKContext*, const CKParameterTypeDesc&, const void* data, std::string& text)
{
    text = FormatAngle(As<float>(data));
}

// "0m 3s 0ms": parts of a number and a unit (h, m, s, ms), in any order; a bare number is ms.
bool TimeFromText(CKContext*, const CKParameterTypeDesc&, const char* text, void* data)
{
    std::string t = Trim(text);
    float bare = 0.0f;
    // A bare number must take up the whole text to count as milliseconds. "3s" fails here at the s
    // and goes on to the loop below.
    if (ParseFloat(t, bare)) {
        As<float>(data) = bare;
        return true;
    }
    // The sum is kept in double and narrowed once at the end, so rounding does not build up over
    // the parts.
    double total = 0.0;
    const char* p = t.c_str();
    bool any = false;
    while (*p) {
        while (std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        if (!*p)
            break;
        char* end = nullptr;
        double value = std::strtod(p, &end);
        if (end == p)
            return false;
        p = end;
        double scale;
        // "ms" has to be tested before "m"; otherwise "250ms" would be taken as 250 minutes
        // followed by a stray s and refused.
        if (std::strncmp(p, "ms", 2) == 0) {
            scale = 1.0, p += 2;
        } else if (*p == 's') {
            scale = 1000.0, ++p;
        } else if (*p == 'm') {
            scale = 60000.0, ++p;
        } else if (*p == 'h') {
            scale = 3600000.0, ++p;
        } else {
            return false;
        }
        // A unit must be followed by white space or the end: "1m 30s" is 90000, while "1m30s" is
        // refused. A space between a number and its unit also fails, at the unit test above.
        if (*p && !std::isspace(static_cast<unsigned char>(*p)))
            return false;
        total += value * scale;
        any = true;
    }
    // Empty text never enters the loop, so any stays false and the call fails instead of storing
    // 0.
    if (!any || !std::isfinite(total))
        return false;
    As<float>(data) = static_cast<float>(total);
    return true;
}
// The parts are added up when read, each with its own sign, so a negative time carries the
// sign on every part ("-1m -30s -500ms").
void TimeToText(CKContext*, const CKParameterTypeDesc&, const void* data, std::string& text)
{
    double ms = As<float>(data);
    bool negative = ms < 0.0;
    // The split works on the magnitude, because floor on a negative number would round away from
    // zero and give parts that do not share one sign.
    double magnitude = negative ? -ms : ms;
    // Minutes are the largest unit written, so two hours come out as "120m 0s 0ms". For 3500 ms,
    // minutes is 0, seconds is 3 and rest is 500, giving "0m 3s 500ms".
    double minutes = std::floor(magnitude / 60000.0);
    double seconds = std::floor((magnitude - minutes * 60000.0) / 1000.0);
    double rest = magnitude - minutes * 60000.0 - seconds * 1000.0;
    const char* sign = negative ? "-" : "";
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%s%.0fm %s%.0fs %s%.9gms", sign, minutes, sign, seconds, sign, rest);
    text = buffer;
}

bool VectorFromText(CKContext*, const CKParameterTypeDesc&, const char* text, void* data)
{
    // Parsed into a local array first, so a bad third number does not leave a half-written vector.
    float v[3];
    if (!ParseFloats(Trim(text), v, 3))
        return false;
    As<MkVector>(data) = MkVector(v[0], v[1], v[2]);
    return true;
}
void VectorToText(CKContext*, const CKParameterTypeDesc&, const void* data, std::string& text)
{
    const MkVector& v = As<MkVector>(data);
    float f[3] = {v.x, v.y, v.z};
    text = FormatFloats(f, 3);
}

bool EulerFromText(CKContext*, const CKParameterTypeDesc&, const char* text, void* data)
{
    std::vector<std::string> parts = Split(Trim(text), ',');
    if (parts.size() != 3)
        return false;
    // The three angles are collected here and copied together, so the value changes only when all
    // of them parse.
    float angles[3];
    for (int i = 0; i < 3; ++i)
        if (!ParseAngle(parts[i], angles[i]))
            return false;
    std::memcpy(data, angles, sizeof angles);
    return true;
}
void EulerToText(CKContext*, const CKParameterTypeDesc&, const void* data, std::string& text)
{
    const float* angles = static_cast<const float*>(data);
    text = FormatAngle(angles[0]) + "," + FormatAngle(angles[1]) + "," + FormatAngle(angles[2]);
}

void QuaternionInit(CKContext*, void* data) { As<MkQuaternion>(data) = MkQuaternion(); }
// The number of parts picks the reading: four are the components themselves, passed on as given;
// one to three are Euler angles. Empty text gives one empty part, which fails as an angle.
bool QuaternionFromText(CKContext*, const CKParameterTypeDesc&, const char* text, void* data)
{
    std::string t = Trim(text);
    std::vector<std::string> parts = Split(t, ',');
    if (parts.size() == 4) {
        float q[4];
        if (!ParseFloats(t, q, 4))
            return false;
        As<MkQuaternion>(data) = MkQuaternion(q[0], q[1], q[2], q[3]);
        return true;
    }
    if (parts.size() > 3)
        return false;
    // Angles left out stay 0, so "0:90" is a quarter turn on the first angle alone.
    float angles[3] = {0.0f, 0.0f, 0.0f};
    for (size_t i = 0; i < parts.size(); ++i)
        if (!ParseAngle(parts[i], angles[i]))
            return false;
    // Euler angles reach the quaternion by way of a rotation matrix, so their order and sense are
    // those of Mk3DMatrixFromEulerAngles.
    MkMatrix m;
    Mk3DMatrixFromEulerAngles(m, angles[0], angles[1], angles[2]);
    As<MkQuaternion>(data) = MkQuaternionFromMatrix(m);
    return true;
}
// Always writes four components, so a value read from angles does not come back as angles.
void QuaternionToText(CKContext*, const CKParameterTypeDesc&, const void* data, std::string& text)
{
    const MkQuaternion& q = As<MkQuaternion>(data);
    float f[4] = {q.x, q.y, q.z, q.w};
    text = FormatFloats(f, 4);
}

void MatrixInit(CKContext*, void* data) { As<MkMatrix>(data) = MkMatrix::Identity(); }
bool MatrixFromText(CKContext*, const CKParameterTypeDesc&, const char* text, void* data)
{
    std::string t = Trim(text);
    // Empty text is a valid value here, unlike for vectors or numbers, and sets the identity.
    if (t.empty() || strcasecmp(t.c_str(), "Identity") == 0) {
        As<MkMatrix>(data) = MkMatrix::Identity();
        return true;
    }
    float v[16];
    if (!ParseFloats(t, v, 16))
        return false;
    // Relies on m being 16 floats without gaps, row after row; MatrixToText reads them in the same
    // order.
    std::memcpy(As<MkMatrix>(data).m, v, sizeof v);
    return true;
}
void MatrixToText(CKContext*, const CKParameterTypeDesc&, const void* data, std::string& text)
{
    text = FormatFloats(&As<MkMatrix>(data).m[0][0], 16);
}

// The order defines the stored value: entry i stands for i + 1, so "X" is 1 and "-Z" is 6. Moving
// an entry changes the meaning of values already stored.
const char* const AXIS_NAMES[] = {"X", "-X", "Y", "-Y", "Z", "-Z"};

// 5 is "Z", the entry at index 4 of AXIS_NAMES.
void DirectionInit(CKContext*, void* data) { As<int>(data) = 5; }
bool DirectionFromText(CKContext*, const CKParameterTypeDesc&, const char* text, void* data)
{
    std::string t = Trim(text);
    // A leading plus is dropped so that "+X" matches "X".
    if (!t.empty() && t[0] == '+')
        t = t.substr(1);
    for (int i = 0; i < 6; ++i)
        if (strcasecmp(t.c_str(), AXIS_NAMES[i]) == 0) {
            As<int>(data) = i + 1;
            return true;
        }
    // Names are tried first, then a number; 0 or 7 parses but is out of range and fails.
    int axis = 0;
    if (ParseInt(t, axis) && axis >= 1 && axis <= 6) {
        As<int>(data) = axis;
        return true;
    }
    return false;
}
void DirectionToText(CKContext*, const CKParameterTypeDesc&, const void* data, std::string& text)
{
    int axis = As<int>(data);
    // A value outside 1 to 6 is written as its number, which keeps the index into AXIS_NAMES
    // within bounds.
    text = axis >= 1 && axis <= 6 ? AXIS_NAMES[axis - 1] : std::to_string(axis);
}

// Keeps the id, not the pointer, so an object deleted later shows up as a failed lookup. The
// object must already exist when the text is read; an unknown name fails and keeps the old id.
bool ObjectFromText(CKContext* context, const CKParameterTypeDesc& type, const char* text, void* data)
{
    std::string t = Trim(text);
    // These spellings are taken before the lookup, so an object actually named "NULL" or "0"
    // cannot be reached by its name.
    if (t.empty() || t == "NULL" || t == "0") { // "0": the null id, as default texts write it
        As<CK_ID>(data) = 0;
        return true;
    }
    CKObject* object = context->GetObjectByName(t.c_str(), type.ObjectClass);
    if (!object)
        return false;
    As<CK_ID>(data) = object->GetID();
    return true;
}
void ObjectToText(CKContext* context, const CKParameterTypeDesc&, const void* data, std::string& text)
{
    CKObject* object = context->GetObject(As<CK_ID>(data));
    // An id that no longer resolves is written like the null id, and ObjectFromText reads it back
    // as 0.
    text = object ? object->GetName() : "NULL";
}

// Expects fresh storage: the old pointer is overwritten without being freed, so a second call
// without CurveRelease between would leak a curve.
void CurveInit(CKContext*, void* data) { As<CK2dCurve*>(data) = new CK2dCurve(); }
void CurveRelease(CKContext*, void* data)
{
    delete As<CK2dCurve*>(data);
    // Clearing the pointer makes a second release do nothing, and the copy and text hooks test for
    // null.
    As<CK2dCurve*>(data) = nullptr;
}
// Copies the contents into the curve dst already owns. Copying the pointer would leave two
// storages owning one curve, and both would delete it. If either side is null, nothing happens.
void CurveCopy(CKContext*, void* dst, const void* src)
{
    const CK2dCurve* from = As<CK2dCurve*>(src);
    CK2dCurve* to = As<CK2dCurve*>(dst);
    if (from && to && from != to)
        *to = *from;
}
// "x,y; x,y; ..." with x rising.
bool CurveFromText(CKContext*, const CKParameterTypeDesc&, const char* text, void* data)
{
    // Points are gathered before the curve is touched, so a bad pair changes nothing. Empty text
    // fails, because its single empty part is not a pair.
    std::vector<MkVector2> points;
    for (const std::string& part : Split(Trim(text), ';')) {
        float xy[2];
        if (!ParseFloats(part, xy, 2))
            return false;
        points.emplace_back(xy[0], xy[1]);
    }
    CK2dCurve* curve = As<CK2dCurve*>(data);
    // The text carries points only, so the curve's present smooth setting is passed back in. The
    // outcome of SetPoints is the outcome of the read.
    return curve && curve->SetPoints(points, curve->IsSmooth());
}
void CurveToText(CKContext*, const CKParameterTypeDesc&, const void* data, std::string& text)
{
    text.clear();
    const CK2dCurve* curve = As<CK2dCurve*>(data);
    if (!curve)
        return;
    for (const MkVector2& p : curve->GetPoints()) {
        if (!text.empty())
            text += "; ";
        text += FormatFloat(p.x) + "," + FormatFloat(p.y);
    }
}

// The array hooks follow the same ownership as the curve hooks: initialise fresh storage once,
// copy contents between two live arrays, release once.
void ArrayInit(CKContext*, void* data) { As<XObjectArray*>(data) = new XObjectArray(); }
void ArrayRelease(CKContext*, void* data)
{
    delete As<XObjectArray*>(data);
    As<XObjectArray*>(data) = nullptr;
}
void ArrayCopy(CKContext*, void* dst, const void* src)
{
    const XObjectArray* from = As<XObjectArray*>(src);
    XObjectArray* to = As<XObjectArray*>(dst);
    if (from && to && from != to)
        *to = *from;
}
bool ArrayFromText(CKContext* context, const CKParameterTypeDesc&, const char* text, void* data)
{
    // Ids are collected here first, so one unknown name fails the whole text and leaves the array
    // as it was.
    XObjectArray ids;
    std::string t = Trim(text);
    // Split would turn empty text into one empty name to look up; skipping it makes empty text an
    // empty array.
    if (!t.empty())
        for (const std::string& name : Split(t, ',')) {
            CKObject* object = context->GetObjectByName(name.c_str());
            if (!object)
                return false;
            ids.PushBack(object->GetID());
        }
    XObjectArray* array = As<XObjectArray*>(data);
    if (!array)
        return false;
    *array = ids;
    return true;
}
void ArrayToText(CKContext* context, const CKParameterTypeDesc&, const void* data, std::string& text)
{
    text.clear();
    const XObjectArray* array = As<XObjectArray*>(data);
    if (!array)
        return;
    for (CK_ID id : *array) {
        CKObject* object = context->GetObject(id);
        if (!text.empty())
            text += ",";
        text += object ? object->GetName() : "NULL";
    }
}

// Structures hold the ids of member parameters that they own.
void StructureInitMembers(CKContext* context, const CKParameterTypeDesc& type, void* data)
{
    // The value is one id per member type, in the order of MemberTypes. The other structure
    // functions index it the same way, and MemberNames must be as long as MemberTypes.
    CK_ID* members = static_cast<CK_ID*>(data);
    for (size_t i = 0; i < type.MemberTypes.size(); ++i) {
        CKParameterLocal* member = context->CreateCKParameterLocal(type.MemberNames[i].c_str(), type.MemberTypes[i]);
        members[i] = member->GetID();
    }
}

// Declared ahead because this and MemberTextFits call each other: a member may itself be a
// structure.
bool StructureTextFits(CKContext* context, const CKParameterTypeDesc& type, const std::vector<std::string>& parts,
                       const void* data);

// Whether text would set the member's value: it is parsed into scratch storage of the member's
// type (a copy of a plain or object value, a fresh owned value), and nothing is written.
bool MemberTextFits(CKContext* context, const CKParameter& member, const std::string& text)
{
    const CKParameterTypeDesc* type = member.GetTypeDesc();
    if (!type || !type->FromText)
        return false;
    switch (type->Kind) {
    case CKPARAMETERKIND_PLAIN:
    case CKPARAMETERKIND_OBJECT: {
        // Plain and object values hold no owned pointer, so a byte copy is independent of the
        // member and the hook can write to it freely. The member's size must not exceed
        // MAX_DATA_SIZE.
        alignas(16) unsigned char scratch[CKParameter::MAX_DATA_SIZE];
        std::memcpy(scratch, member.GetReadDataPtr(), static_cast<size_t>(member.GetDataSize()));
        return type->FromText(context, *type, text.c_str(), scratch);
    }
    case CKPARAMETERKIND_OWNED: {
        if (!type->Initialise || !type->Release)
            return false;
        // An owned value cannot be tried on a byte copy: that would copy the pointer, and FromText
        // would change the member's live curve or array. A new object is made, tried and released
        // whether or not the text fits.
        alignas(void*) unsigned char slot[sizeof(void*)];
        type->Initialise(context, slot);
        bool fits = type->FromText(context, *type, text.c_str(), slot);
        type->Release(context, slot);
        return fits;
    }
    case CKPARAMETERKIND_STRUCTURE:
        // A nested structure is checked against its own members, found through the ids in its
        // data.
        return StructureTextFits(context, *type, Split(Trim(text.c_str()), ';'), member.GetReadDataPtr());
    }
    return false;
}

bool StructureTextFits(CKContext* context, const CKParameterTypeDesc& type, const std::vector<std::string>& parts,
                       const void* data)
{
    // One part is needed per member, so a text with too few or too many is refused before any
    // member is looked up.
    if (parts.size() != type.MemberTypes.size())
        return false;
    const CK_ID* members = static_cast<const CK_ID*>(data);
    for (size_t i = 0; i < parts.size(); ++i) {
        auto* member = static_cast<CKParameter*>(context->GetObject(members[i]));
        if (!member || !MemberTextFits(context, *member, parts[i]))
            return false;
    }
    return true;
}

// Every member's text is checked before any is written, so that a bad one changes nothing and
// the call fails.
bool StructureFromText(CKContext* context, const CKParameterTypeDesc& type, const char* text, void* data)
{
    std::vector<std::string> parts = Split(Trim(text), ';');
    if (!StructureTextFits(context, type, parts, data))
        return false;
    const CK_ID* members = static_cast<const CK_ID*>(data);
    bool written = true;
    // The &= does not short-circuit, so every member is set even after one reports failure. The
    // lookups are not tested for null because StructureTextFits has just found each member.
    for (size_t i = 0; i < parts.size(); ++i)
        written &= static_cast<CKParameter*>(context->GetObject(members[i]))->SetStringValue(parts[i].c_str());
    return written;
}
void StructureToText(CKContext* context, const CKParameterTypeDesc& type, const void* data, std::string& text)
{
    text.clear();
    const CK_ID* members = static_cast<const CK_ID*>(data);
    for (size_t i = 0; i < type.MemberTypes.size(); ++i) {
        // The separator is written even when a member is gone, so the others keep their places:
        // with the middle of three missing the text is "a;;c".
        if (i)
            text += ";";
        auto* member = static_cast<CKParameter*>(context->GetObject(members[i]));
        if (member)
            text += member->GetStringValue();
    }
}

// Common base of the three row builders; Object and Owned start from it and change the kind.
// Release and Copy stay null, since plain bytes own nothing.
CKParameterTypeDesc Plain(CKGUID guid, const char* name, int size,
                          bool (*fromText)(CKContext*, const CKParameterTypeDesc&, const char*, void*),
                          void (*toText)(CKContext*, const CKParameterTypeDesc&, const void*, std::string&),
                          void (*init)(CKContext*, void*) = nullptr)
{
    CKParameterTypeDesc desc;
    desc.Guid = guid;
    desc.TypeName = name;
    desc.Size = size;
    desc.Kind = CKPARAMETERKIND_PLAIN;
    desc.Initialise = init;
    desc.FromText = fromText;
    desc.ToText = toText;
    return desc;
}

// All object types share one pair of hooks; cid is what limits the lookup in ObjectFromText to the
// right class.
CKParameterTypeDesc Object(CKGUID guid, const char* name, CK_CLASSID cid)
{
    CKParameterTypeDesc desc = Plain(guid, name, sizeof(CK_ID), ObjectFromText, ObjectToText);
    desc.Kind = CKPARAMETERKIND_OBJECT;
    desc.ObjectClass = cid;
    return desc;
}

// The parameter's buffer holds just the pointer, hence the size. init and release must both be
// given, as MemberTextFits refuses owned types lacking either.
CKParameterTypeDesc Owned(CKGUID guid, const char* name, void (*init)(CKContext*, void*),
                          void (*release)(CKContext*, void*), void (*copy)(CKContext*, void*, const void*),
                          bool (*fromText)(CKContext*, const CKParameterTypeDesc&, const char*, void*),
                          void (*toText)(CKContext*, const CKParameterTypeDesc&, const void*, std::string&))
{
    CKParameterTypeDesc desc = Plain(guid, name, sizeof(void*), fromText, toText, init);
    desc.Kind = CKPARAMETERKIND_OWNED;
    desc.Release = release;
    desc.Copy = copy;
    return desc;
}

} // namespace

const std::vector<CKParameterTypeDesc>& CKBuiltInParameterTypes()
{
    // Built on the first call and never changed after, so references to rows stay valid for
    // callers that keep them.
    static const std::vector<CKParameterTypeDesc> rows = {
        Plain(CKPGUID_BOOL, "Boolean", sizeof(int), BoolFromText, BoolToText),
        Plain(CKPGUID_INT, "Integer", sizeof(int), IntFromText, IntToText),
        Plain(CKPGUID_FLOAT, "Float", sizeof(float), FloatFromText, FloatToText),
        Plain(CKPGUID_PERCENTAGE, "Percentage", sizeof(float), PercentageFromText, PercentageToText),
        Plain(CKPGUID_ANGLE, "Angle", sizeof(float), AngleFromText, AngleToText),
        Plain(CKPGUID_TIME, "Time", sizeof(float), TimeFromText, TimeToText),
        Plain(CKPGUID_VECTOR, "Vector", sizeof(MkVector), VectorFromText, VectorToText),
        Plain(CKPGUID_EULERANGLES, "Euler Angles", 3 * sizeof(float), EulerFromText, EulerToText),
        Plain(CKPGUID_QUATERNION, "Quaternion", sizeof(MkQuaternion), QuaternionFromText, QuaternionToText,
              QuaternionInit),
        Plain(CKPGUID_MATRIX, "Matrix", sizeof(MkMatrix), MatrixFromText, MatrixToText, MatrixInit),
        Plain(CKPGUID_DIRECTION, "Direction", sizeof(int), DirectionFromText, DirectionToText, DirectionInit),
        Object(CKPGUID_3DENTITY, "3D Entity", CKCID_3DENTITY),
        Object(CKPGUID_CURVE, "Curve", CKCID_CURVE),
        Object(CKPGUID_CURVEPOINT, "Curve Point", CKCID_CURVEPOINT),
        Owned(CKPGUID_2DCURVE, "2D Curve", CurveInit, CurveRelease, CurveCopy, CurveFromText, CurveToText),
        Object(CKPGUID_ENTITYANIMATION, "Entity Animation", CKCID_ENTITYANIMATION),
        Object(CKPGUID_GLOBALANIMATION, "Global Animation", CKCID_GLOBALANIMATION),
        Object(CKPGUID_GROUP, "Group", CKCID_GROUP),
        Owned(CKPGUID_OBJECTARRAY, "Object Array", ArrayInit, ArrayRelease, ArrayCopy, ArrayFromText, ArrayToText),
        Object(CKPGUID_PLACE, "Place", CKCID_PLACE),
        Object(CKPGUID_MESH, "Mesh", CKCID_MESH),
    };
    return rows;
}

bool CKMakeStructureType(CKGUID guid, const char* name, const char* memberNames,
                         const std::vector<CKGUID>& memberTypes, CKParameterTypeDesc& desc)
{
    // Names are trimmed, so "Mesh, Active?" gives "Mesh" and "Active?". An empty list still counts
    // as one name.
    std::vector<std::string> names = Split(Trim(memberNames), ',');
    if (names.size() != memberTypes.size() || memberTypes.empty())
        return false;
    // Starts from a blank description so that nothing set in desc before carries over. This also
    // empties desc's own lists, so memberTypes must not refer to desc.MemberTypes.
    desc = CKParameterTypeDesc();
    desc.Guid = guid;
    desc.TypeName = name ? name : "";
    desc.Size = static_cast<int>(memberTypes.size() * sizeof(CK_ID));
    desc.Kind = CKPARAMETERKIND_STRUCTURE;
    desc.MemberNames = names;
    desc.MemberTypes = memberTypes;
    // Only the text hooks are set. Initialise has no type argument and so could not know which
    // members to create; CKParameterStructureInitialise does that instead.
    desc.FromText = StructureFromText;
    desc.ToText = StructureToText;
    return true;
}

// Structure values are made and unmade by the parameter itself (it needs the type's members).
void CKParameterStructureInitialise(CKContext* context, const CKParameterTypeDesc& type, void* data)
{
    // data needs room for one CK_ID per member, the Size that CKMakeStructureType computes. Ids
    // already there are overwritten.
    StructureInitMembers(context, type, data);
}
