// Parameters: the text syntax of each type, sources, sharing, retyping and conversions.
#include "host/CK2dCurve.h"
#include "host/CK3dEntity.h"
#include "host/CKGroup.h"
#include "host/CKContext.h"
#include "host/CKParameter.h"
#include "tests/support/MathExpect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Checks how parameters turn text into values and back, and how inputs find the value they read.
// The text tests create a parameter from a context, set it from a string, then compare its raw
// data or its written text; refused text must change nothing. The input tests link inputs to
// direct, own or shared sources and read through them, including after a source is destroyed or a
// type changed. The structure tests register a type at run time, reach its members by object id,
// and unregister it once the parameter is destroyed.
constexpr float DEG = 3.14159265358979f / 180.0f;

// The flag asInts must match how the type stores its data: the same four bytes read the wrong way
// give an unrelated number.
struct TextCase {
    const char* text;
    CKGUID type;
    std::vector<float> expected; // the value read as floats (ints compared as their value)
    bool asInts;
};

// A colon separates whole turns from degrees, so "1:90" is 360 + 90 = 450 degrees, held in
// radians. Times are held in milliseconds, so "1m 500ms" is 60000 + 500. Percentages are held as
// fractions, so "50" is 0.5. Spaces around a number and the case of a direction's letter do not
// matter.
const TextCase GOOD_TEXTS[] = {
    {"TRUE", CKPGUID_BOOL, {1}, true},
    {"false", CKPGUID_BOOL, {0}, true},
    {"-1", CKPGUID_INT, {-1}, true},
    {"1.0f", CKPGUID_FLOAT, {1.0f}, false},
    {" 0.0 ", CKPGUID_FLOAT, {0.0f}, false},
    {"50", CKPGUID_PERCENTAGE, {0.5f}, false},
    {"100%", CKPGUID_PERCENTAGE, {1.0f}, false},
    {"0:2", CKPGUID_ANGLE, {2 * DEG}, false},
    {"1:90", CKPGUID_ANGLE, {450 * DEG}, false},
    {"45", CKPGUID_ANGLE, {45 * DEG}, false},
    {"0m 3s 0ms", CKPGUID_TIME, {3000}, false},
    {"1m 500ms", CKPGUID_TIME, {60500}, false},
    {"250", CKPGUID_TIME, {250}, false},
    {"1,1,1", CKPGUID_VECTOR, {1, 1, 1}, false},
    {"0, -2.5, 1e2", CKPGUID_VECTOR, {0, -2.5f, 100}, false},
    {"0:90,0:0,0:45", CKPGUID_EULERANGLES, {90 * DEG, 0, 45 * DEG}, false},
    {"0:0", CKPGUID_QUATERNION, {0, 0, 0, 1}, false},
    {"0,0,0.70710678,0.70710678", CKPGUID_QUATERNION, {0, 0, 0.70710678f, 0.70710678f}, false},
    {"Z", CKPGUID_DIRECTION, {5}, true},
    {"-X", CKPGUID_DIRECTION, {2}, true},
    {"-y", CKPGUID_DIRECTION, {4}, true},
    {"0", CKPGUID_ENTITYANIMATION, {0}, true}, // no object, as the animation defaults write it
};

// Splits the parameter's data into four-byte components, so a vector of 12 bytes gives three
// values. Copying with memcpy avoids reading the bytes through a pointer of another type. Ints
// become floats only so that one table can hold both.
std::vector<float> Read(const CKParameter* p, bool asInts)
{
    std::vector<float> values;
    int count = p->GetDataSize() / 4;
    const unsigned char* data = static_cast<const unsigned char*>(p->GetReadDataPtr());
    for (int i = 0; i < count; ++i) {
        if (asInts) {
            int v;
            std::memcpy(&v, data + 4 * i, 4);
            values.push_back(static_cast<float>(v));
        } else {
            float v;
            std::memcpy(&v, data + 4 * i, 4);
            values.push_back(v);
        }
    }
    return values;
}

TEST(ParameterText, DefaultTextsParse)
{
    CKContext context;
    for (const TextCase& c : GOOD_TEXTS) {
        SCOPED_TRACE(c.text);
        CKParameterLocal* p = context.CreateCKParameterLocal("p", c.type);
        ASSERT_TRUE(p->SetStringValue(c.text));
        std::vector<float> values = Read(p, c.asInts);
        // A wrong number of components must stop the test here, because the loop below indexes the
        // expected list by the number of values read.
        ASSERT_EQ(values.size(), c.expected.size());
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], c.expected[i], 1e-5f) << "component " << i;
    }
}

TEST(ParameterText, TextRoundTripsThroughItsOwnFormat)
{
    CKContext context;
    for (const TextCase& c : GOOD_TEXTS) {
        SCOPED_TRACE(c.text);
        CKParameterLocal* p = context.CreateCKParameterLocal("p", c.type);
        CKParameterLocal* q = context.CreateCKParameterLocal("q", c.type);
        ASSERT_TRUE(p->SetStringValue(c.text));
        // Values are compared rather than strings, since the written form may differ from the
        // table's text. The second parameter starts at its initial value, so it can only match by
        // parsing.
        ASSERT_TRUE(q->SetStringValue(p->GetStringValue().c_str())) << p->GetStringValue();
        std::vector<float> a = Read(p, c.asInts), b = Read(q, c.asInts);
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_NEAR(a[i], b[i], 1e-4f);
    }
}

TEST(ParameterText, BadTextsLeaveTheValueAlone)
{
    struct Bad {
        const char* text;
        CKGUID type;
    };
    // The texts fail in different ways: an unknown word, too few or too many components, an
    // unknown unit, an index outside the directions, a number that is not finite, a name nobody
    // has, and two curve points with the same x.
    const Bad bad[] = {{"yes", CKPGUID_BOOL},        {"1.5", CKPGUID_INT},     {"abc", CKPGUID_FLOAT},
                       {"1,2", CKPGUID_VECTOR},      {"1,2,3,4", CKPGUID_VECTOR}, {"3 parsecs", CKPGUID_TIME},
                       {"W", CKPGUID_DIRECTION},     {"7", CKPGUID_DIRECTION}, {"1:x", CKPGUID_ANGLE},
                       {"nan", CKPGUID_FLOAT},       {"No Such Object", CKPGUID_3DENTITY},
                       {"1,2,3,4,5", CKPGUID_QUATERNION}, {"0,1;0,2", CKPGUID_2DCURVE}};
    CKContext context;
    for (const Bad& c : bad) {
        SCOPED_TRACE(c.text);
        CKParameterLocal* p = context.CreateCKParameterLocal("p", c.type);
        // The value before the attempt is the type's initial one, taken as text so that one
        // comparison serves types of every size.
        std::string before = p->GetStringValue();
        EXPECT_FALSE(p->SetStringValue(c.text));
        EXPECT_EQ(p->GetStringValue(), before);
    }
}

TEST(ParameterText, InitialValuesOfTypes)
{
    CKContext context;
    MkMatrix m;
    context.CreateCKParameterLocal("m", CKPGUID_MATRIX)->GetValue(&m);
    EXPECT_EQ(m, MkMatrix::Identity());
    // Preset to values unlike the expected ones, so the check passes only if GetValue really
    // writes the buffer.
    MkQuaternion q(1, 2, 3, 4);
    context.CreateCKParameterLocal("q", CKPGUID_QUATERNION)->GetValue(&q);
    EXPECT_EQ(q, MkQuaternion());
    // A 2D curve parameter's value is a pointer, so the buffer handed over is a pointer to a curve
    // and not a curve.
    CK2dCurve* curve = nullptr;
    context.CreateCKParameterLocal("c", CKPGUID_2DCURVE)->GetValue(&curve);
    ASSERT_NE(curve, nullptr);
    EXPECT_FLOAT_EQ(curve->GetY(0.25f), 0.25f) << "a new progression curve is the identity";
}

TEST(ParameterText, ObjectsByNameAndDeletedObjects)
{
    CKContext context;
    auto* entity = context.CreateObjectOfClass<CK3dEntity>("Turret");
    auto* group = context.CreateObjectOfClass<CKGroup>("Crowd");
    CKParameterLocal* p = context.CreateCKParameterLocal("p", CKPGUID_3DENTITY);
    ASSERT_TRUE(p->SetStringValue("Turret"));
    EXPECT_EQ(p->GetValueObject(), entity);
    // The name does exist, so it is the object's class that makes the text fail.
    EXPECT_FALSE(p->SetStringValue("Crowd")) << "a group is not a 3D entity";
    CKDestroyObject(entity);
    EXPECT_EQ(p->GetValueObject(), nullptr) << "the id of a deleted object gives null";
    EXPECT_EQ(p->GetStringValue(), "NULL");
    CKParameterLocal* g = context.CreateCKParameterLocal("g", CKPGUID_GROUP);
    ASSERT_TRUE(g->SetStringValue("Crowd"));
    EXPECT_EQ(g->GetValueObject(), group);
}

TEST(ParameterText, ProgressionCurveText)
{
    CKContext context;
    CKParameterLocal* p = context.CreateCKParameterLocal("p", CKPGUID_2DCURVE);
    ASSERT_TRUE(p->SetStringValue("0,0; 0.5,1; 1,0"));
    CK2dCurve* curve = nullptr;
    p->GetValue(&curve);
    // A quarter lies halfway between the points (0,0) and (0.5,1), so y is 0.5. At 0.75 the curve
    // is halfway down from 1 to 0, which gives 0.5 again.
    EXPECT_FLOAT_EQ(curve->GetY(0.25f), 0.5f);
    EXPECT_FLOAT_EQ(curve->GetY(-3.0f), 0.0f) << "the first y before the first point";
    EXPECT_FLOAT_EQ(curve->GetY(0.75f), 0.5f);
}

// A behaviour-less input and its sources, as a behaviour sees them.
class InputTest : public ::testing::Test {
protected:
    CKContext context;
    // Has no source at first; each test links one if it needs it. The context must stay declared
    // above it, as this initialiser uses it.
    CKParameterIn* input = context.CreateCKParameterIn("Position", CKPGUID_VECTOR);
};

// A caller can therefore put a default in the buffer before reading and keep it when the call
// fails.
TEST_F(InputTest, NoSourceLeavesTheBufferUntouched)
{
    MkVector preset(7, 8, 9);
    EXPECT_NE(input->GetValue(&preset), CK_OK);
    ExpectNear(preset, MkVector(7, 8, 9));
}

TEST_F(InputTest, ReadsItsDirectSource)
{
    CKParameterOut* out = context.CreateCKParameterOut("out", CKPGUID_VECTOR);
    MkVector v(1, 2, 3);
    out->SetValue(&v);
    input->SetDirectSource(out);
    MkVector read;
    EXPECT_EQ(input->GetValue(&read), CK_OK);
    ExpectNear(read, v);
    // The input still has its link when the source goes, so the next read must notice that the
    // object no longer exists.
    CKDestroyObject(out);
    MkVector preset(4, 4, 4);
    EXPECT_NE(input->GetValue(&preset), CK_OK) << "a deleted source feeds nothing";
    ExpectNear(preset, MkVector(4, 4, 4));
}

TEST_F(InputTest, SharedInputsFollowTheChainAndRefuseLoops)
{
    CKParameterIn* middle = context.CreateCKParameterIn("middle", CKPGUID_VECTOR);
    CKParameterIn* root = context.CreateCKParameterIn("root", CKPGUID_VECTOR);
    MkVector v(5, 6, 7);
    // Only the root owns a value. The input shares from middle and middle from root, so a read has
    // to walk two links to reach it.
    root->EnsureOwnSource()->SetValue(&v);
    ASSERT_EQ(middle->ShareSourceWith(root), CK_OK);
    ASSERT_EQ(input->ShareSourceWith(middle), CK_OK);
    EXPECT_EQ(input->GetRealSource(), root->GetOwnSource());
    MkVector read;
    EXPECT_EQ(input->GetValue(&read), CK_OK);
    ExpectNear(read, v);
    // Accepting this would close the ring root, input, middle, root, and the walk to a real source
    // would have no end. The refusal must also leave root without a shared source.
    EXPECT_NE(root->ShareSourceWith(input), CK_OK) << "a loop of shared inputs is refused";
    EXPECT_EQ(root->GetSharedSource(), nullptr);
}

TEST_F(InputTest, RetypingConvertsPlainValuesByTheirLeadingBytes)
{
    CKParameterIn* angle = context.CreateCKParameterIn("X", CKPGUID_ANGLE);
    float x = 0.5f;
    angle->EnsureOwnSource()->SetValue(&x);
    // FALSE keeps the existing source, so the input now expects three floats while its source
    // still holds the single float of an angle.
    ASSERT_EQ(angle->SetGUID(CKPGUID_EULERANGLES, FALSE, "Orientation"), CK_OK);
    EXPECT_STREQ(angle->GetName(), "Orientation");
    EXPECT_EQ(angle->GetGUID(), CKPGUID_EULERANGLES);
    // The nines mark what the read does not touch: the source supplies four bytes, which fill only
    // the first of the three floats.
    float euler[3] = {9, 9, 9};
    EXPECT_EQ(angle->GetValue(euler), CK_OK);
    EXPECT_FLOAT_EQ(euler[0], 0.5f);
    EXPECT_FLOAT_EQ(euler[1], 9.0f) << "only the source's bytes are copied";
    // Retyping with the source: the source takes the new type's initial value.
    ASSERT_EQ(angle->SetGUID(CKPGUID_INT, TRUE, nullptr), CK_OK);
    // Starts at -1 so that the 0 read back must come from the source. Had the source kept the bits
    // of 0.5f, the int would be a large number instead.
    int i = -1;
    EXPECT_EQ(angle->GetValue(&i), CK_OK);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(angle->GetOwnSource()->GetGUID(), CKPGUID_INT);
    // A refused retype must leave the input usable, so its type is read again afterwards.
    EXPECT_NE(angle->SetGUID(CKGUID(1, 2)), CK_OK) << "unknown type";
    EXPECT_EQ(angle->GetGUID(), CKPGUID_INT);
}

TEST_F(InputTest, IncompatibleSourcesGiveNothing)
{
    CKParameterIn* curveInput = context.CreateCKParameterIn("curve", CKPGUID_2DCURVE);
    CKParameterLocal* number = context.CreateCKParameterLocal("n", CKPGUID_FLOAT);
    curveInput->SetDirectSource(number);
    CK2dCurve* curve = nullptr;
    EXPECT_NE(curveInput->GetValue(&curve), CK_OK);
    EXPECT_EQ(curve, nullptr) << "a float never reaches a buffer that expects a curve pointer";
    // The direct data pointer is null as well, so code that skips GetValue cannot take the float's
    // bytes for a curve pointer.
    EXPECT_EQ(curveInput->GetReadDataPtr(), nullptr);

    // An object of the wrong class never comes out of an object input.
    CKParameterIn* entityInput = context.CreateCKParameterIn("e", CKPGUID_3DENTITY);
    CKParameterLocal* groupValue = context.CreateCKParameterLocal("g", CKPGUID_GROUP);
    CK_ID groupId = context.CreateObjectOfClass<CKGroup>("G")->GetID();
    // Both types store an object id of the same size, so only a check of the object's class can
    // tell that this value does not fit.
    groupValue->SetValue(&groupId);
    entityInput->SetDirectSource(groupValue);
    EXPECT_EQ(entityInput->GetValueObject(), nullptr);
}

TEST(ParameterStructure, MembersAreParametersOfTheirOwn)
{
    CKContext context;
    CKParameterManager* pm = context.GetParameterManager();
    const CKGUID guid(0x1234, 0x5678);
    // Names and types pair up by position: "Mesh" with the mesh type and "Active?" with the
    // Boolean.
    ASSERT_EQ(pm->RegisterNewStructure(guid, "Pair", "Mesh,Active?", {CKPGUID_MESH, CKPGUID_BOOL}), CK_OK);
    CKParameterLocal* p = context.CreateCKParameterLocal("p", guid);
    ASSERT_TRUE(p->SetStringValue("NULL;TRUE"));
    // A structure's data is an array of object ids, one for each member in the order registered,
    // and the context turns an id into its parameter.
    const CK_ID* members = static_cast<const CK_ID*>(p->GetReadDataPtr());
    auto* active = static_cast<CKParameter*>(context.GetObject(members[1]));
    ASSERT_NE(active, nullptr);
    int value = 0;
    active->ReadValue(&value);
    EXPECT_EQ(value, 1);
    EXPECT_STREQ(active->GetName(), "Active?");
    // Copied out first because the array belongs to p and cannot be read once p is destroyed.
    CK_ID memberId = members[1];
    CKDestroyObject(p);
    EXPECT_EQ(context.GetObject(memberId), nullptr) << "members go with their structure";
    EXPECT_EQ(pm->UnRegisterParameterType(guid), CK_OK);
    EXPECT_EQ(pm->GetParameterTypeDescription(guid), nullptr);
}

// A structure's text is taken whole or not at all: a member whose text is bad leaves every
// member as it was and the call fails, whatever the kind of that member.
TEST(ParameterStructure, ABadMemberTextChangesNothing)
{
    CKContext context;
    CKParameterManager* pm = context.GetParameterManager();
    // The object array member finds its objects by name, so this group must exist before any text
    // naming G can parse.
    context.CreateObjectOfClass<CKGroup>("G");
    const CKGUID guid(0x1234, 0x5679);
    ASSERT_EQ(pm->RegisterNewStructure(guid, "Mixed", "Speed,Curve,Objects,On",
                                       {CKPGUID_FLOAT, CKPGUID_2DCURVE, CKPGUID_OBJECTARRAY, CKPGUID_BOOL}),
              CK_OK);
    CKParameterLocal* p = context.CreateCKParameterLocal("p", guid);
    const std::string before = "1.5;0,0;G;TRUE";
    ASSERT_TRUE(p->SetStringValue(before.c_str()));
    // The reference is the parameter's own written form, because it need not spell the values as
    // the input text did.
    const std::string set = p->GetStringValue();

    // Each text also carries good members that differ from the stored ones, such as 2.5 against
    // 1.5 or FALSE against TRUE. A call that stored members as it parsed them would therefore
    // leave a visible change, even when the last member is the bad one.
    const char* const BAD_TEXTS[] = {
        "2.5;0,x;G;FALSE",       // the 2D curve's point is no number
        "2.5;0,0;Nobody;FALSE",  // the object array names no object
        "2.5;0,0;G;maybe",       // the last member is no Boolean
        "fast;0,0;G;FALSE",      // the first member is no number
        "2.5;0,0;G",             // a member is missing
    };
    for (const char* text : BAD_TEXTS) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(p->SetStringValue(text));
        EXPECT_EQ(p->GetStringValue(), set);
    }
    // An empty field is a valid object array with nothing in it, unlike the missing field above.
    // This success also shows that the earlier refusals left the parameter able to take new text.
    EXPECT_TRUE(p->SetStringValue("2.5;0,1;;FALSE"));
    EXPECT_NE(p->GetStringValue(), set);
    CKDestroyObject(p);
    EXPECT_EQ(pm->UnRegisterParameterType(guid), CK_OK);
}

} // namespace
