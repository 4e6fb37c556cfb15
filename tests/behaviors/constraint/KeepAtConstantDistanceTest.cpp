// Keep At Constant Distance with what a scene cannot give it: a "Position" input whose direct
// source is a parameter of another type. (Its other cases are played as scenarios.)
#include "behaviors/constraint/ConstraintBehaviors.h"
#include "tests/behaviors/constraint/ConstraintTestSupport.h"

namespace {

enum { IN_POSITION, IN_REFERENTIAL, IN_DISTANCE, IN_ATTENUATION, IN_HIERARCHY };
enum { SET_TIME_BASED };

TEST(KeepAtConstantDistance, APositionFedByAnotherTypeIsNoPoint)
{
    TestScene scene;
    CK3dEntity* entity = scene.AddEntity("follower");
    CKBehavior* beh = scene.AddBehavior(CreateKeepAtConstantDistancePrototype, entity);
    // A matrix's bytes are no vector (and would not fit one): the point stays the origin.
    CKParameterLocal* matrix = scene.Context.CreateCKParameterLocal("matrix", CKPGUID_MATRIX);
    MkMatrix m = MkMatrix::Identity();
    m.SetRow(0, MkVector(0, 0, 7));
    matrix->SetValue(&m);
    beh->GetInputParameter(IN_POSITION)->SetDirectSource(matrix);
    scene.SetInput(beh, IN_DISTANCE, 4.0f);
    scene.SetLocal(beh, SET_TIME_BASED, CKBOOL(FALSE));
    entity->SetPosition(MkVector(0, 0, 10));
    scene.Run(beh);
    MkVector position;
    entity->GetPosition(&position);
    ExpectNear(position, MkVector(0, 0, 4));
}

} // namespace
