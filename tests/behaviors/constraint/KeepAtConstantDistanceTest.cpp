// Keep At Constant Distance with what a scene cannot give it: a "Position" input whose direct
// source is a parameter of another type. (Its other cases are played as scenarios.)
#include "behaviors/constraint/ConstraintBehaviors.h"
#include "tests/support/TestScene.h"

namespace {

enum { IN_POSITION, IN_REFERENTIAL, IN_DISTANCE, IN_ATTENUATION, IN_HIERARCHY };
enum { SET_TIME_BASED };

// A source of another type than Vector: a plain value of at most 12 bytes fills the point's
// leading bytes and leaves the rest 0; a larger one gives the origin rather than a vector made
// of its first bytes.
struct PositionSourceCase {
    const char* name;
    CKGUID type;
    float value[16]; // the source's value, of the type's size
    MkVector point;  // where the follower is kept at a distance of 4 from
};

const PositionSourceCase POSITION_SOURCE_CASES[] = {
    {"a Vector is the point", CKPGUID_VECTOR, {1, 2, 3}, {1, 2, 3}},
    {"a Float gives x", CKPGUID_FLOAT, {2.5f}, {2.5f, 0, 0}},
    {"Euler Angles give all three", CKPGUID_EULERANGLES, {-1, 2, 0.5f}, {-1, 2, 0.5f}},
    {"a Quaternion (16 bytes) gives the origin", CKPGUID_QUATERNION, {0, 0, 7, 1}, {0, 0, 0}},
    {"a Matrix gives the origin", CKPGUID_MATRIX, {0, 0, 7, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 0}},
};

TEST(KeepAtConstantDistance, APositionFedByAnotherTypeIsReadByItsLeadingBytes)
{
    for (const PositionSourceCase& c : POSITION_SOURCE_CASES) {
        SCOPED_TRACE(c.name);
        TestScene scene;
        CK3dEntity* entity = scene.AddEntity("follower");
        CKBehavior* beh = scene.AddBehavior(CreateKeepAtConstantDistancePrototype, entity);
        CKParameterLocal* source = scene.Context.CreateCKParameterLocal("source", c.type);
        ASSERT_EQ(source->SetValue(c.value), CK_OK);
        beh->GetInputParameter(IN_POSITION)->SetDirectSource(source);
        scene.SetInput(beh, IN_DISTANCE, 4.0f);
        scene.SetLocal(beh, SET_TIME_BASED, CKBOOL(FALSE));
        // Ten units from the point along Z: kept four units from it.
        entity->SetPosition(c.point + MkVector(0, 0, 10));
        scene.Run(beh);
        MkVector position;
        entity->GetPosition(&position);
        ExpectNear(position, c.point + MkVector(0, 0, 4));
    }
}

} // namespace
