// The built-in parameter types: every row has what its kind of value needs, and every type's
// text reads back as the value it was written from.
#include "host/CK2dCurve.h"
#include "host/CK3dEntity.h"
#include "host/CKContext.h"
#include "host/CKGroup.h"
#include "host/CKParameter.h"
#include "host/CKParameterTypes.h"
#include "math/MkMatrix.h"
#include "math/MkQuaternion.h"
#include "tests/support/TurnedFrames.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(ParameterTypes, EveryRowHasTheColumnsItsKindNeeds)
{
    const std::vector<CKParameterTypeDesc>& rows = CKBuiltInParameterTypes();
    std::set<std::string> names;
    std::set<std::pair<CKDWORD, CKDWORD>> guids;
    for (const CKParameterTypeDesc& row : rows) {
        SCOPED_TRACE(row.TypeName);
        EXPECT_TRUE(row.Guid.IsValid());
        EXPECT_TRUE(guids.insert({row.Guid.d1, row.Guid.d2}).second) << "GUID given twice";
        EXPECT_FALSE(row.TypeName.empty());
        EXPECT_TRUE(names.insert(row.TypeName).second) << "name given twice";
        EXPECT_GT(row.Size, 0);
        EXPECT_LE(row.Size, CKParameter::MAX_DATA_SIZE);
        EXPECT_NE(row.FromText, nullptr);
        EXPECT_NE(row.ToText, nullptr);
        switch (row.Kind) {
        case CKPARAMETERKIND_PLAIN:
            EXPECT_EQ(row.Release, nullptr) << "plain bytes own nothing";
            break;
        case CKPARAMETERKIND_OBJECT:
            EXPECT_EQ(row.Size, static_cast<int>(sizeof(CK_ID)));
            EXPECT_NE(row.ObjectClass, 0) << "an object type names its class";
            break;
        case CKPARAMETERKIND_OWNED:
            // Without all three a value would leak, be shared between parameters, or be null.
            EXPECT_EQ(row.Size, static_cast<int>(sizeof(void*)));
            EXPECT_NE(row.Initialise, nullptr);
            EXPECT_NE(row.Release, nullptr);
            EXPECT_NE(row.Copy, nullptr);
            break;
        case CKPARAMETERKIND_STRUCTURE:
            ADD_FAILURE() << "structures are registered at run time, not built in";
            break;
        }
    }

    // A new context registers every row, in the table's order.
    CKContext context;
    CKParameterManager* manager = context.GetParameterManager();
    ASSERT_EQ(manager->GetParameterTypesCount(), static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(manager->ParameterGuidToType(rows[i].Guid), static_cast<int>(i)) << rows[i].TypeName;
}

// A value, given by setting a parameter of its type. `ints` says the value is ints (compared
// exactly) rather than floats (compared to a relative tolerance of a few float steps, since
// percentages, angles and times go through products on the way).
struct TextRoundTripCase {
    std::string name;
    CKGUID type;
    std::function<void(CKParameter&)> set;
    bool ints = false;
};

template <class T> std::function<void(CKParameter&)> Raw(T value)
{
    return [value](CKParameter& p) { ASSERT_EQ(p.SetValue(&value, sizeof value), CK_OK); };
}

std::function<void(CKParameter&)> Text(const char* text)
{
    return [text](CKParameter& p) { ASSERT_TRUE(p.SetStringValue(text)) << text; };
}

void ExpectSameValue(const CKParameter& a, const CKParameter& b, bool ints)
{
    const CKParameterTypeDesc* type = a.GetTypeDesc();
    if (type->Kind != CKPARAMETERKIND_PLAIN) {
        // Objects by name, curves by their points (%.9g gives a float back exactly).
        EXPECT_EQ(a.GetStringValue(), b.GetStringValue());
        return;
    }
    const auto* x = static_cast<const unsigned char*>(a.GetReadDataPtr());
    const auto* y = static_cast<const unsigned char*>(b.GetReadDataPtr());
    for (int offset = 0; offset < type->Size; offset += 4) {
        if (ints) {
            EXPECT_EQ(std::memcmp(x + offset, y + offset, 4), 0) << "at byte " << offset;
            continue;
        }
        float u, v;
        std::memcpy(&u, x + offset, 4);
        std::memcpy(&v, y + offset, 4);
        EXPECT_NEAR(u, v, 1e-6f * std::fabs(u)) << "at byte " << offset;
    }
}

// A parent turned and unevenly scaled, with a child turned again under it: its world matrix and
// orientation are real frames, not the identity.
class TextRoundTrip : public ::testing::Test {
protected:
    CKContext context;
    CK3dEntity* parent = context.CreateObjectOfClass<CK3dEntity>("Arm");
    CK3dEntity* child = context.CreateObjectOfClass<CK3dEntity>("Hand");
    CKGroup* group = context.CreateObjectOfClass<CKGroup>("Crowd");

    void SetUp() override
    {
        TurnScaleAndNest(parent, child);
    }

    std::vector<TextRoundTripCase> Cases()
    {
        MkQuaternion turned;
        child->GetQuaternion(&turned);
        const MkMatrix world = child->GetWorldMatrix();
        const std::array<float, 3> euler = {-0.3f, 2.5f, 7.0f}; // beyond a turn, and negative
        return {
            {"true", CKPGUID_BOOL, Raw(1), true},
            {"false", CKPGUID_BOOL, Raw(0), true},
            {"negative integer", CKPGUID_INT, Raw(-2147483647 - 1), true},
            {"float with many digits", CKPGUID_FLOAT, Raw(0.1f), false},
            {"tiny float", CKPGUID_FLOAT, Raw(1.17549435e-38f), false},
            {"percentage above 100", CKPGUID_PERCENTAGE, Raw(1.37f), false},
            {"negative percentage", CKPGUID_PERCENTAGE, Raw(-0.3f), false},
            {"angle of more than a turn", CKPGUID_ANGLE, Raw(7.5f), false},
            {"negative angle", CKPGUID_ANGLE, Raw(-2.0f), false},
            {"time of hours", CKPGUID_TIME, Raw(3725250.5f), false},
            {"time under a second", CKPGUID_TIME, Raw(0.25f), false},
            {"negative time", CKPGUID_TIME, Raw(-250.0f), false},
            {"negative time of minutes", CKPGUID_TIME, Raw(-90500.0f), false},
            {"vector", CKPGUID_VECTOR, Raw(MkVector(-1.5f, 1e-7f, 12345.678f)), false},
            {"euler angles", CKPGUID_EULERANGLES, Raw(euler), false},
            {"quaternion of a nested frame", CKPGUID_QUATERNION, Raw(turned), false},
            {"matrix of a turned, scaled, nested frame", CKPGUID_MATRIX, Raw(world), false},
            {"direction -Y", CKPGUID_DIRECTION, Raw(4), true},
            {"direction Z", CKPGUID_DIRECTION, Raw(5), true},
            {"3D entity", CKPGUID_3DENTITY, Text("Arm"), false},
            {"no 3D entity", CKPGUID_3DENTITY, Raw(CK_ID(0)), false},
            {"curve", CKPGUID_CURVE, Raw(CK_ID(0)), false},
            {"curve point", CKPGUID_CURVEPOINT, Raw(CK_ID(0)), false},
            {"2D curve", CKPGUID_2DCURVE, Text("0,0; 0.25,1; 1,-0.5"), false},
            {"entity animation", CKPGUID_ENTITYANIMATION, Raw(CK_ID(0)), false},
            {"global animation", CKPGUID_GLOBALANIMATION, Raw(CK_ID(0)), false},
            {"group", CKPGUID_GROUP, Text("Crowd"), false},
            {"object array", CKPGUID_OBJECTARRAY, Text("Crowd,Arm"), false},
            {"empty object array", CKPGUID_OBJECTARRAY, Text(""), false},
            {"place", CKPGUID_PLACE, Raw(CK_ID(0)), false},
            {"mesh", CKPGUID_MESH, Raw(CK_ID(0)), false},
        };
    }
};

TEST_F(TextRoundTrip, EveryTypesTextReadsBackAsItsValue)
{
    std::vector<TextRoundTripCase> cases = Cases();
    for (const TextRoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        CKParameterLocal* written = context.CreateCKParameterLocal("written", c.type);
        CKParameterLocal* read = context.CreateCKParameterLocal("read", c.type);
        c.set(*written);
        std::string text = written->GetStringValue();
        SCOPED_TRACE(text);
        ASSERT_TRUE(read->SetStringValue(text.c_str()));
        ExpectSameValue(*written, *read, c.ints);
        EXPECT_EQ(read->GetStringValue(), text) << "the text is stable";
        CKDestroyObject(written);
        CKDestroyObject(read);
    }
    // Each built-in type has a case, so that a new row comes with one.
    for (const CKParameterTypeDesc& row : CKBuiltInParameterTypes()) {
        bool covered = false;
        for (const TextRoundTripCase& c : cases)
            covered |= c.type == row.Guid;
        EXPECT_TRUE(covered) << row.TypeName << " has no text round trip case";
    }
}

// A structure's text is its members' texts; it reads back whole. (A 2D curve member of several
// points would not: its text has the ';' that separates members.)
TEST_F(TextRoundTrip, StructureTextReadsBackAsItsMembers)
{
    const CKGUID guid(0x3141, 0x5926);
    ASSERT_EQ(context.GetParameterManager()->RegisterNewStructure(
                  guid, "Rig", "Root,Pose,Weights,Axis", {CKPGUID_3DENTITY, CKPGUID_MATRIX, CKPGUID_OBJECTARRAY,
                                                          CKPGUID_DIRECTION}),
              CK_OK);
    CKParameterLocal* written = context.CreateCKParameterLocal("written", guid);
    CKParameterLocal* read = context.CreateCKParameterLocal("read", guid);
    const MkMatrix world = child->GetWorldMatrix();
    auto* members = static_cast<const CK_ID*>(written->GetReadDataPtr());
    auto member = [&](int i) { return static_cast<CKParameter*>(context.GetObject(members[i])); };
    ASSERT_TRUE(member(0)->SetStringValue("Arm"));
    ASSERT_EQ(member(1)->SetValue(&world), CK_OK);
    ASSERT_TRUE(member(2)->SetStringValue("Crowd,Hand"));
    ASSERT_TRUE(member(3)->SetStringValue("-Y"));
    std::string text = written->GetStringValue();
    ASSERT_TRUE(read->SetStringValue(text.c_str())) << text;
    EXPECT_EQ(read->GetStringValue(), text);
    MkMatrix back;
    auto* readMembers = static_cast<const CK_ID*>(read->GetReadDataPtr());
    static_cast<CKParameter*>(context.GetObject(readMembers[1]))->GetValue(&back);
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(back.m[r][k], world.m[r][k]) << r << "," << k;
}

} // namespace
