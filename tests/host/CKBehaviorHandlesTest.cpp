// A behaviour's parameter handles made when first asked for: the ids they get, the values they
// see, reshaping, and what deleting the behaviour takes with it.
#include "host/CK3dEntity.h"
#include "host/CKBehavior.h"
#include "host/CKContext.h"
#include "host/CKParameter.h"
#include "math/MkVector.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Values as the scene loader hands them over.
CKLoadedValue Text(const char* text) { return {text, nullptr, 0}; }
CKLoadedValue Bytes(const void* buffer) { return {nullptr, buffer, 0}; }

enum { PARAM_POSITION, PARAM_REFERENTIAL, PARAM_SPEED, PARAM_COUNT };
enum { LOCAL_STEPS, SETTING_TIME_BASED, LOCAL_COUNT };

// Three inputs, an output and two locals. With `curveLocal` the first local is a 2D curve,
// whose value needs its parameter object: such a behaviour makes every handle at once, which
// gives the ids to compare with.
void Declare(CKBehaviorPrototype& prototype, bool curveLocal)
{
    prototype.DeclareInput("In");
    prototype.DeclareOutput("Out");
    prototype.DeclareInputParameter("Position", CKPGUID_VECTOR, "1,2,3");
    prototype.DeclareInputParameter("Referential", CKPGUID_3DENTITY);
    prototype.DeclareInputParameter("Speed", CKPGUID_PERCENTAGE, "50");
    prototype.DeclareOutputParameter("Progression", CKPGUID_FLOAT);
    prototype.DeclareLocalParameter("Steps", curveLocal ? CKPGUID_2DCURVE : CKPGUID_INT, curveLocal ? nullptr : "7");
    prototype.DeclareSetting("Time Based", CKPGUID_BOOL, "TRUE");
}

// Every object's id as an offset from the behaviour's: inputs, their own sources, the output,
// the locals, and the object made right after the behaviour.
std::vector<int> IdOffsets(CKContext& context, CKBehavior* beh, const std::vector<int>& askOrder)
{
    CK_ID next = context.CreateObject(CKCID_3DENTITY, "after")->GetID();
    // Handles asked for in `askOrder`: inputs 0..2, then locals as 10 + index.
    for (int item : askOrder)
        if (item < 10)
            beh->GetInputParameter(item);
        else
            beh->GetLocalParameter(item - 10);
    auto offset = [&](const CKObject* object) { return static_cast<int>(object->GetID() - beh->GetID()); };
    std::vector<int> offsets;
    for (int i = 0; i < PARAM_COUNT; ++i) {
        offsets.push_back(offset(beh->GetInputParameter(i)));
        offsets.push_back(offset(beh->GetInputParameter(i)->GetOwnSource()));
    }
    offsets.push_back(offset(beh->GetOutputParameter(0)));
    for (int i = 0; i < LOCAL_COUNT; ++i)
        offsets.push_back(offset(beh->GetLocalParameter(i)));
    offsets.push_back(static_cast<int>(next - beh->GetID()));
    return offsets;
}

class BehaviorHandlesTest : public ::testing::Test {
protected:
    CKContext context;
    CKBehaviorPrototype prototype{"Probe"};
    CKBehavior* beh = nullptr;
    CK_ID firstId = 0; // the id the first handle would have had

    void SetUp() override
    {
        Declare(prototype, false);
        context.CreateObject(CKCID_3DENTITY, "before"); // the behaviour's id is not the first
        beh = context.CreateBehavior(&prototype, "probe");
        ASSERT_NE(beh, nullptr);
        firstId = beh->GetID() + 1;
    }
    // Whether the handle with this offset from the first id exists in the context.
    bool Made(int offset) const { return context.GetObject(firstId + static_cast<CK_ID>(offset)) != nullptr; }
};

TEST_F(BehaviorHandlesTest, HandlesMadeLateTakeTheIdsOfHandlesMadeAtOnce)
{
    EXPECT_FALSE(Made(0)) << "no handle before one is asked for";
    // Asked for out of order, one at a time: each still gets its own id.
    CKBehavior* late = context.CreateBehavior(&prototype, "late");
    std::vector<int> lateOffsets = IdOffsets(context, late, {11, 2, 0});

    CKBehaviorPrototype eagerPrototype("Eager");
    Declare(eagerPrototype, true);
    CKBehavior* eager = context.CreateBehavior(&eagerPrototype, "eager");
    std::vector<int> expected = IdOffsets(context, eager, {});
    EXPECT_EQ(expected, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(lateOffsets, expected);
}

TEST_F(BehaviorHandlesTest, AnswersWithoutHandlesWhatTheHandlesAnswer)
{
    MkVector position;
    EXPECT_EQ(beh->GetInputParameterValue(PARAM_POSITION, &position), CK_OK);
    EXPECT_EQ(position.x, 1.0f);
    EXPECT_EQ(position.z, 3.0f);
    int steps = 0, timeBased = 0;
    EXPECT_EQ(beh->GetLocalParameterValue(LOCAL_STEPS, &steps), CK_OK);
    EXPECT_EQ(beh->GetLocalParameterValue(SETTING_TIME_BASED, &timeBased), CK_OK);
    EXPECT_EQ(steps, 7);
    EXPECT_EQ(timeBased, 1);
    CK3dEntity* entity = context.CreateObjectOfClass<CK3dEntity>("target");
    CK_ID entityId = entity->GetID();
    EXPECT_EQ(beh->LoadInputParameterValue(PARAM_REFERENTIAL, Bytes(&entityId)), CK_OK);
    EXPECT_EQ(beh->GetInputParameterObject(PARAM_REFERENTIAL), entity);
    EXPECT_EQ(beh->LoadInputParameterValue(PARAM_SPEED, Text("25")), CK_OK);
    EXPECT_NE(beh->LoadInputParameterValue(PARAM_SPEED, Text("fast")), CK_OK) << "a bad text changes nothing";
    int written = 12;
    EXPECT_EQ(beh->SetLocalParameterValue(LOCAL_STEPS, &written), CK_OK);
    EXPECT_EQ(beh->LoadLocalParameterValue(SETTING_TIME_BASED, Text("FALSE")), CK_OK);
    EXPECT_STREQ(beh->GetInputParameterName(PARAM_SPEED), "Speed");
    EXPECT_EQ(beh->GetInputParameterType(PARAM_SPEED)->Guid, CKPGUID_PERCENTAGE);
    EXPECT_FALSE(beh->IsLocalParameterSetting(LOCAL_STEPS));
    EXPECT_TRUE(beh->IsLocalParameterSetting(SETTING_TIME_BASED));
    EXPECT_EQ(beh->GetLocalParameterName(PARAM_COUNT), nullptr) << "out of range";
    for (int offset = 0; offset < 2 * PARAM_COUNT; ++offset)
        EXPECT_FALSE(Made(offset)) << "input handle " << offset;

    // The handles made now hold what was written without them, and what is written through
    // them is what the behaviour reads.
    CKParameterIn* speed = beh->GetInputParameter(PARAM_SPEED);
    EXPECT_STREQ(speed->GetName(), "Speed");
    EXPECT_EQ(speed->GetOwner(), beh);
    ASSERT_NE(speed->GetOwnSource(), nullptr);
    EXPECT_EQ(speed->GetDirectSource(), speed->GetOwnSource()) << "it reads its own source";
    EXPECT_EQ(speed->GetOwnSource()->GetOwner(), speed);
    float value = 0;
    EXPECT_EQ(speed->GetValue(&value), CK_OK);
    EXPECT_FLOAT_EQ(value, 0.25f);
    CKParameterLocal* stepsLocal = beh->GetLocalParameter(LOCAL_STEPS);
    EXPECT_EQ(stepsLocal->GetOwner(), beh);
    EXPECT_EQ(stepsLocal->GetWriteCount(), 2) << "its default and the write before it was made";
    stepsLocal->GetValue(&steps);
    EXPECT_EQ(steps, 12);
    EXPECT_EQ(beh->GetLocalParameter(SETTING_TIME_BASED)->GetStringValue(), "FALSE");
    EXPECT_TRUE(beh->GetLocalParameter(SETTING_TIME_BASED)->IsSetting());
    float half = 0.5f;
    speed->GetOwnSource()->SetValue(&half);
    beh->GetInputParameterValue(PARAM_SPEED, &value);
    EXPECT_FLOAT_EQ(value, 0.5f);
    int thirteen = 13;
    stepsLocal->SetValue(&thirteen);
    beh->GetLocalParameterValue(LOCAL_STEPS, &steps);
    EXPECT_EQ(steps, 13);
}

TEST_F(BehaviorHandlesTest, ReshapingMakesEveryHandleAndKeepsEveryValue)
{
    EXPECT_EQ(beh->LoadInputParameterValue(PARAM_SPEED, Text("25")), CK_OK);
    int steps = 11;
    beh->SetLocalParameterValue(LOCAL_STEPS, &steps);
    // Retyping the setting lays the block out again around the values of handles never asked for.
    ASSERT_EQ(beh->GetLocalParameter(SETTING_TIME_BASED)->SetGUID(CKPGUID_FLOAT), CK_OK);
    for (int offset = 0; offset < 2 * PARAM_COUNT + 1 + LOCAL_COUNT; ++offset)
        EXPECT_TRUE(Made(offset)) << "handle " << offset;
    float speed = 0;
    beh->GetInputParameterValue(PARAM_SPEED, &speed);
    EXPECT_FLOAT_EQ(speed, 0.25f);
    MkVector position;
    beh->GetInputParameterValue(PARAM_POSITION, &position);
    EXPECT_EQ(position.y, 2.0f);
    beh->GetLocalParameterValue(LOCAL_STEPS, &steps);
    EXPECT_EQ(steps, 11);

    // Removing an input from a behaviour whose handles were never asked for keeps the others'.
    CKBehavior* other = context.CreateBehavior(&prototype, "other");
    other->LoadInputParameterValue(PARAM_SPEED, Text("75"));
    CKParameterIn* removed = other->RemoveInputParameter(PARAM_POSITION);
    ASSERT_NE(removed, nullptr);
    MkVector kept;
    EXPECT_EQ(removed->GetValue(&kept), CK_OK) << "the removed input takes its value with it";
    EXPECT_EQ(kept.x, 1.0f);
    EXPECT_EQ(CKDestroyObject(removed), CK_OK);
    ASSERT_EQ(other->GetInputParameterCount(), PARAM_COUNT - 1);
    EXPECT_STREQ(other->GetInputParameterName(1), "Speed");
    EXPECT_FLOAT_EQ(*static_cast<const float*>(other->GetInputParameter(1)->GetReadDataPtr()), 0.75f);
}

TEST_F(BehaviorHandlesTest, DeletingTheBehaviourTakesMadeAndUnmadeHandles)
{
    const int handles = 2 * PARAM_COUNT + 1 + LOCAL_COUNT;
    int before = context.GetObjectsCount();
    CKBehavior* second = context.CreateBehavior(&prototype, "second");
    EXPECT_EQ(context.GetObjectsCount(), before + 1 + handles) << "handles not made yet count as objects";
    CK_ID input = second->GetInputParameter(PARAM_REFERENTIAL)->GetID();
    CK_ID local = second->GetLocalParameter(LOCAL_STEPS)->GetID();
    EXPECT_EQ(context.GetObjectsCount(), before + 1 + handles);
    EXPECT_EQ(context.DestroyObject(second), CK_OK);
    EXPECT_EQ(context.GetObjectsCount(), before);
    EXPECT_EQ(context.GetObject(input), nullptr);
    EXPECT_EQ(context.GetObject(local), nullptr);
    // The first behaviour goes with the context, one handle made and the rest not (the leak
    // check of the sanitizer build sees what either would leave).
    beh->GetInputParameter(PARAM_SPEED);
}

} // namespace
