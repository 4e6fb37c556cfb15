// Parameter values in scenes and traces: every host type finds its row, every row reads back the
// JSON it writes, and a value the type does not take is refused with what it does take.
#include "host/CK3dEntity.h"
#include "host/CKContext.h"
#include "host/CKGroup.h"
#include "host/CKParameter.h"
#include "math/MkMatrix.h"
#include "math/MkQuaternion.h"
#include "player/scene/ParameterValues.h"
#include "tests/support/TurnedFrames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const CKGUID PAIR_GUID(0x2718, 0x2818);

// A parent turned and unevenly scaled with a child turned again under it, a group, and a
// structure type: values of every kind, and real frames for the matrix and quaternion.
class SceneValues : public ::testing::Test {
protected:
    CKContext context;
    CKParameterManager* manager = context.GetParameterManager();
    CK3dEntity* parent = context.CreateObjectOfClass<CK3dEntity>("Arm");
    CK3dEntity* child = context.CreateObjectOfClass<CK3dEntity>("Hand");
    CKGroup* group = context.CreateObjectOfClass<CKGroup>("Crowd");
    SceneObjectNames objects = {{"Arm", parent}, {"Hand", child}, {"Crowd", group}};
    SceneReader reader{"t.json"};

    void SetUp() override
    {
        ASSERT_EQ(manager->RegisterNewStructure(PAIR_GUID, "Pair", "Mesh,On", {CKPGUID_MESH, CKPGUID_BOOL}), CK_OK);
        TurnScaleAndNest(parent, child);
    }

    // The value as the trace writes it, after setting it from `value` as a scene gives it.
    std::string SetAndWrite(CKGUID type, const Json& value)
    {
        CKParameterLocal* p = context.CreateCKParameterLocal("p", type);
        SetParameterFromJson(reader, *p, value, "value", objects);
        std::string written;
        AppendParameterJson(written, context, *p);
        CKDestroyObject(p);
        return written;
    }
};

// Numbers as floats (what the parameter holds); everything else exactly.
void ExpectSameJson(const Json& actual, const Json& expected, const std::string& where = "value")
{
    SCOPED_TRACE(where);
    if (expected.is_number()) {
        ASSERT_TRUE(actual.is_number()) << actual.dump();
        EXPECT_EQ(actual.get<float>(), expected.get<float>());
    } else if (expected.is_array() || expected.is_object()) {
        ASSERT_EQ(actual.type(), expected.type()) << actual.dump();
        ASSERT_EQ(actual.size(), expected.size()) << actual.dump();
        if (expected.is_array())
            for (size_t i = 0; i < expected.size(); ++i)
                ExpectSameJson(actual[i], expected[i], where + "[" + std::to_string(i) + "]");
        else
            for (auto it = expected.begin(); it != expected.end(); ++it) {
                ASSERT_TRUE(actual.contains(it.key())) << it.key();
                ExpectSameJson(actual[it.key()], it.value(), where + "." + it.key());
            }
    } else {
        EXPECT_EQ(actual, expected);
    }
}

Json Rows(const MkMatrix& m)
{
    Json rows = Json::array();
    for (const auto& row : m.m)
        rows.push_back({row[0], row[1], row[2], row[3]});
    return rows;
}

TEST_F(SceneValues, EveryHostTypeHasItsRow)
{
    const SceneParameterType& objectRow = GetSceneParameterType(manager->GetParameterTypeDescription(CKPGUID_GROUP));
    const SceneParameterType& textRow = GetSceneParameterType(nullptr);
    for (int i = 0; i < manager->GetParameterTypesCount(); ++i) {
        const CKParameterTypeDesc* type = manager->GetParameterTypeDescription(i);
        ASSERT_NE(type, nullptr);
        SCOPED_TRACE(type->TypeName);
        const SceneParameterType& row = GetSceneParameterType(type);
        EXPECT_NE(row.Read, nullptr);
        EXPECT_NE(row.Write, nullptr);
        EXPECT_FALSE(DescribeTypeExamples(*type).empty());
        switch (type->Kind) {
        case CKPARAMETERKIND_PLAIN:
        case CKPARAMETERKIND_OWNED:
            // Without a row of its own, a scene could give it only as text, and the trace would
            // write it as a string.
            EXPECT_EQ(row.Guid, type->Guid) << "no row of its own";
            EXPECT_NE(row.Examples, nullptr);
            break;
        case CKPARAMETERKIND_OBJECT:
            EXPECT_EQ(&row, &objectRow) << "object values are names";
            break;
        case CKPARAMETERKIND_STRUCTURE:
            EXPECT_EQ(&row, &textRow) << "structures are their members' text";
            break;
        }
    }
    // And every row is a type the host registers.
    int count = 0;
    const SceneParameterType* rows = GetSceneParameterTypeRows(count);
    for (int i = 0; i < count; ++i) {
        const CKParameterTypeDesc* type = manager->GetParameterTypeDescription(rows[i].Guid);
        ASSERT_NE(type, nullptr) << "row " << i << " has no host type";
        EXPECT_TRUE(type->Kind == CKPARAMETERKIND_PLAIN || type->Kind == CKPARAMETERKIND_OWNED) << type->TypeName;
    }
}

TEST_F(SceneValues, EveryRowReadsBackWhatItWrites)
{
    MkQuaternion turned;
    child->GetQuaternion(&turned);
    struct JsonCase {
        const char* name;
        CKGUID type;
        Json value;
    };
    const JsonCase cases[] = {
        {"boolean", CKPGUID_BOOL, true},
        {"integer", CKPGUID_INT, -2147483647 - 1},
        {"float", CKPGUID_FLOAT, 0.1f},
        {"percentage", CKPGUID_PERCENTAGE, 1.37f},
        {"angle", CKPGUID_ANGLE, -7.5f},
        {"time", CKPGUID_TIME, 3725250.5f},
        {"vector", CKPGUID_VECTOR, {-1.5f, 1e-7f, 12345.678f}},
        {"euler angles", CKPGUID_EULERANGLES, {-0.3f, 2.5f, 7.0f}},
        {"quaternion of a nested frame", CKPGUID_QUATERNION, {turned.x, turned.y, turned.z, turned.w}},
        {"matrix of a turned, scaled, nested frame", CKPGUID_MATRIX, Rows(child->GetWorldMatrix())},
        {"direction", CKPGUID_DIRECTION, 4},
        {"2D curve", CKPGUID_2DCURVE, {{"points", {{0, 0}, {0.25f, 1}, {1, -0.5f}}}, {"smooth", true}}},
        {"object array", CKPGUID_OBJECTARRAY, {"Crowd", "Hand", "Arm"}},
        {"3D entity", CKPGUID_3DENTITY, "Hand"},
        {"group", CKPGUID_GROUP, "Crowd"},
        {"structure", PAIR_GUID, "NULL;TRUE"},
    };
    for (const JsonCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string written = SetAndWrite(c.type, c.value);
        SCOPED_TRACE(written);
        Json back = Json::parse(written);
        ExpectSameJson(back, c.value);
        EXPECT_EQ(SetAndWrite(c.type, back), written);
    }
    // Each row has a case, so that a new row comes with one.
    int count = 0;
    const SceneParameterType* rows = GetSceneParameterTypeRows(count);
    std::vector<const SceneParameterType*> all;
    for (int i = 0; i < count; ++i)
        all.push_back(&rows[i]);
    all.push_back(&GetSceneParameterType(manager->GetParameterTypeDescription(CKPGUID_3DENTITY)));
    all.push_back(&GetSceneParameterType(nullptr));
    for (const SceneParameterType* row : all) {
        bool covered = false;
        for (const JsonCase& c : cases)
            covered |= &GetSceneParameterType(manager->GetParameterTypeDescription(c.type)) == row;
        EXPECT_TRUE(covered) << "a row has no JSON round trip case: " << (row->Examples ? row->Examples : "objects");
    }
}

// Which JSON kinds a type takes is decided by its row; each refusal says what the type takes.
TEST_F(SceneValues, ValuesOfAKindTheTypeDoesNotTakeAreRefused)
{
    struct RefusedCase {
        CKGUID type;
        Json value;
        const char* message;
    };
    const RefusedCase cases[] = {
        {CKPGUID_FLOAT, {1, 2}, "t.json: value: an array is not a Float value (a number such as 1.5)"},
        {CKPGUID_VECTOR, false, "t.json: value: true or false is not a Vector value ([x, y, z] or \"1,2,3\")"},
        {CKPGUID_VECTOR, {{"x", 1}}, "t.json: value: an object is not a Vector value ([x, y, z] or \"1,2,3\")"},
        {CKPGUID_BOOL, 1, "t.json: value: a number is not a Boolean value (true, false or \"TRUE\")"},
        {CKPGUID_3DENTITY, 5, "t.json: value: a number is not a 3D Entity value (the name of a 3dEntity)"},
        {CKPGUID_GROUP, "Arm", "t.json: value: \"Arm\" is a 3dEntity, but a Group parameter takes a Group"},
        {CKPGUID_DIRECTION, 7, "t.json: value: 7 is out of range (1 to 6)"},
        {CKPGUID_MATRIX, {{1, 0, 0, 0}}, "t.json: value: expected 4 rows of 4 numbers, got 1 rows"},
        {CKPGUID_2DCURVE, "0,1; 0,2",
         "t.json: value: \"0,1; 0,2\" is not a 2D Curve value ({\"points\": [[0, 0], [1, 1]], \"smooth\": false})"},
        {PAIR_GUID, 1, "t.json: value: a number is not a Pair value (a text in the type's syntax)"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.value.dump());
        try {
            SetAndWrite(c.type, c.value);
            ADD_FAILURE() << "accepted";
        } catch (const SceneError& error) {
            EXPECT_EQ(error.Message, c.message);
        }
    }
}

} // namespace
