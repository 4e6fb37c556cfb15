// The context: ids, class lists, deletion, managers and behaviours built from prototypes.
#include "host/CKBaseManager.h"
#include "host/CKBehavior.h"
#include "host/CKCamera.h"
#include "host/CKContext.h"
#include "host/CKFlatEntity.h"
#include "host/CKGroup.h"
#include "host/CKParameter.h"
#include "math/MkMatrix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Exact comparison is enough here: the values are small whole numbers that get copied, not
// computed. The expectations are non-fatal, so a mismatch in x still lets y and z be reported.
void ExpectVector(const MkVector& actual, const MkVector& expected)
{
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}

TEST(Context, IdsAreStableAndDeletedIdsGiveNull)
{
    CKContext context;
    auto* a = context.CreateObjectOfClass<CK3dEntity>("a");
    auto* b = context.CreateObjectOfClass<CKFlatEntity>("b");
    // The id is read while the object still exists. After the deletion the pointer dangles, so the
    // later checks, the second deletion among them, go through the id.
    CK_ID aId = a->GetID();
    EXPECT_NE(aId, 0u);
    EXPECT_EQ(context.GetObject(aId), a);
    // Zero is the id of no object, which is why the first object's id must differ from it.
    EXPECT_EQ(context.GetObject(0), nullptr);
    EXPECT_EQ(context.GetObject(99999), nullptr);
    EXPECT_EQ(context.DestroyObject(a), CK_OK);
    EXPECT_EQ(context.GetObject(aId), nullptr);
    EXPECT_NE(context.DestroyObject(aId), CK_OK) << "a second deletion is refused";
    auto* c = context.CreateObjectOfClass<CK3dEntity>("c");
    EXPECT_NE(c->GetID(), aId) << "ids are never reused";
    EXPECT_EQ(context.GetObjectByName("b"), b);
    // The name matches, but "b" is a flat entity and not a camera: the class filter must reject an
    // object that the name alone would find.
    EXPECT_EQ(context.GetObjectByName("b", CKCID_CAMERA), nullptr);
}

TEST(Context, ClassListsHoldSubclasses)
{
    CKContext context;
    auto* entity = context.CreateObjectOfClass<CK3dEntity>("e");
    auto* flat = context.CreateObjectOfClass<CKFlatEntity>("f");
    auto* camera = context.CreateObjectOfClass<CKCamera>("cam");
    const XObjectArray& entities = context.GetObjectsListByClassID(CKCID_3DENTITY);
    // Fatal, because the next line indexes the list. All three objects count as 3D entities, and
    // they stand in creation order, so entry 0 is the plain entity.
    ASSERT_EQ(entities.Size(), 3);
    EXPECT_EQ(entities[0], entity->GetID());
    EXPECT_EQ(context.GetObjectsCountByClassID(CKCID_FLATENTITY), 1);
    // One deletion has to leave two lists, the object's own class and its parent's: the counts go
    // from 3 to 2 and from 1 to 0.
    context.DestroyObject(flat);
    EXPECT_EQ(context.GetObjectsCountByClassID(CKCID_3DENTITY), 2);
    EXPECT_EQ(context.GetObjectsCountByClassID(CKCID_FLATENTITY), 0);
    EXPECT_TRUE(CKIsChildClassOf(camera, CKCID_3DENTITY));
    EXPECT_FALSE(CKIsChildClassOf(camera, CKCID_FLATENTITY));
    // The cast picks the overload that takes an object rather than a class id. A null object
    // belongs to no class, not even the root one.
    EXPECT_FALSE(CKIsChildClassOf(static_cast<CKObject*>(nullptr), CKCID_OBJECT));
    // This class serves as a parent in the hierarchy but cannot be instantiated, so asking for one
    // by id gives null.
    EXPECT_EQ(context.CreateObject(CKCID_BEOBJECT, "abstract"), nullptr);
}

TEST(ClassHierarchy, TheIdsTheModuleUses)
{
    struct Case {
        CK_CLASSID child, parent;
        bool expected;
    };
    // The relation counts a class as its own child and runs one way: a flat entity is a 3D entity,
    // but not the reverse. An unknown child id must answer false even against the root class,
    // whether it is negative, a gap in the table or past its end.
    const Case cases[] = {
        {CKCID_FLATENTITY, CKCID_3DENTITY, true}, {CKCID_CURVE, CKCID_3DENTITY, true},
        {CKCID_CURVEPOINT, CKCID_3DENTITY, true}, {CKCID_PLACE, CKCID_3DENTITY, true},
        {CKCID_CHARACTERPART, CKCID_3DOBJECT, true}, {CKCID_3DOBJECT, CKCID_BEOBJECT, true},
        {CKCID_COMPOSITEANIMATION, CKCID_GLOBALANIMATION, true}, {CKCID_GROUP, CKCID_3DENTITY, false},
        {CKCID_3DENTITY, CKCID_FLATENTITY, false},
        // Ids the class table does not know, inside and outside its index range.
        {CKCID_OBJECT, CKCID_OBJECT, true}, {63, CKCID_OBJECT, false}, {-1, CKCID_OBJECT, false},
        {CKCID_MAXCLASSID, CKCID_OBJECT, false}, {1000, CKCID_OBJECT, false},
    };
    // The answer is turned into a bool before comparing, so any non-zero result counts as true.
    // The ids are printed because a failure inside the loop would not otherwise tell which row it
    // came from.
    for (const Case& c : cases)
        EXPECT_EQ(CKIsChildClassOf(c.child, c.parent) != 0, c.expected) << c.child << " of " << c.parent;
}

// A manager that writes down what the context tells it. It registers itself on construction, and
// the mask given by the test decides which callbacks it asks for, so a test can check both the
// calls that arrive and those that must not.
class RecordingManager : public CKBaseManager {
public:
    // Every instance has the same GUID, which lets a test provoke a clash by making two.
    // Registration comes in the body, when the mask and the recording members are already
    // initialised, so the context may call back from then on.
    RecordingManager(CKContext* context, CKDWORD mask)
        : CKBaseManager(context, CKGUID(1, 2), "Recorder"), Mask(mask)
    {
        context->RegisterNewManager(this);
    }
    int HandleObjectsDeleting(CK_ID* ids, int count) override
    {
        for (int i = 0; i < count; ++i) {
            Deleted.push_back(ids[i]);
            // The object still exists while the managers hear of it.
            StillThere.push_back(CKGetObject(ids[i]) != nullptr);
        }
        return 0;
    }
    // Counts without looking at the mask itself. A count of zero therefore proves that the context
    // did the filtering.
    int HandleEngineStart() override
    {
        ++Starts;
        return 0;
    }
    CKDWORD GetCallbackMask() override { return Mask; }

    CKDWORD Mask;
    // Runs parallel to StillThere: entry i of both belongs to the same deleted object.
    std::vector<CK_ID> Deleted;
    std::vector<bool> StillThere;
    int Starts = 0;
};

TEST(Context, ManagersByGuidAndTheirCallbacks)
{
    CKContext context;
    {
        // The inner block ends the managers' lives while the context is still there, so the check
        // after it sees what their destructors did to the list. This one asks for deletions but
        // not for engine starts.
        RecordingManager manager(&context, CKMANAGER_FUNC_ObjectsDeleting);
        EXPECT_EQ(context.GetManagerByGuid(CKGUID(1, 2)), &manager);
        RecordingManager twin(&context, 0);
        EXPECT_EQ(context.GetManagerCount(), 1) << "a second manager with the same GUID is refused";
        context.NotifyEngineStart();
        EXPECT_EQ(manager.Starts, 0) << "only callbacks in the mask are called";
        auto* e = context.CreateObjectOfClass<CK3dEntity>("e");
        CK_ID id = e->GetID();
        context.DestroyObject(e);
        ASSERT_EQ(manager.Deleted.size(), 1u);
        EXPECT_EQ(manager.Deleted[0], id);
        EXPECT_TRUE(manager.StillThere[0]);
    }
    EXPECT_EQ(context.GetManagerByGuid(CKGUID(1, 2)), nullptr) << "a deleted manager leaves the list";
}

TEST(Context, ManagerMayOutliveItsContext)
{
    // Held by pointer so that the context can be destroyed first; as plain locals the manager
    // would go before it. The manager's destructor then runs at the end of the test with no
    // context left to unregister from.
    auto context = std::make_unique<CKContext>();
    RecordingManager manager(context.get(), 0);
    context.reset();
    EXPECT_EQ(manager.GetCKContext(), nullptr);
    // A lookup through the manager must notice that the context is gone and give null instead of
    // following a dead pointer.
    EXPECT_EQ(manager.CKGetObject(1), nullptr);
}

TEST(Context, ConsoleCollectsFormattedLines)
{
    CKContext context;
    context.OutputToConsoleEx("group %s has %d members", "G", 3);
    ASSERT_EQ(context.GetConsoleLines().size(), 1u);
    EXPECT_EQ(context.GetConsoleLines()[0], "group G has 3 members");
    context.ClearConsoleLines();
    EXPECT_TRUE(context.GetConsoleLines().empty());
}

// Leaves two traces for the caller: output 0 becomes active, and the elapsed time comes back as
// the result, so 16.0 in gives 16 out.
int CountingFunction(const CKBehaviorContext& behContext)
{
    behContext.Behavior->ActivateOutput(0, TRUE);
    return static_cast<int>(behContext.DeltaTime);
}

// Globals, because the callback is a plain function and has nowhere else to keep state. Nothing
// resets them: the test that reads them expects to start from zero, so another test installing
// CountingCallback would disturb its counts.
int Callbacks = 0;
int LastMessage = 0;
void* LastArgument = nullptr;
int CountingCallback(const CKBehaviorContext& behContext)
{
    ++Callbacks;
    LastMessage = behContext.CallbackMessage;
    LastArgument = behContext.CallbackArg;
    return 0;
}

TEST(Behavior, InstanceFromPrototype)
{
    CKContext context;
    CKBehaviorPrototype prototype("Probe");
    prototype.DeclareInput("In");
    prototype.DeclareOutput("Out");
    // A percentage is written in text as 0 to 100 but held as a fraction: "50" is read back below
    // as 0.5.
    prototype.DeclareInputParameter("Speed", CKPGUID_PERCENTAGE, "50");
    prototype.DeclareInputParameter("Target", CKPGUID_3DENTITY);
    prototype.DeclareOutputParameter("Result", CKPGUID_FLOAT, "2");
    // A local may be declared without a name; it is reached by index. Being declared first it
    // takes index 0, and the setting after it takes 1.
    prototype.DeclareLocalParameter(nullptr, CKPGUID_INT, "7");
    prototype.DeclareSetting("Time Based", CKPGUID_BOOL, "TRUE");
    prototype.SetFunction(CountingFunction);
    int argument = 0;
    // The mask has one bit per message number, so this lets MESSAGE_LOAD through and nothing else.
    prototype.SetBehaviorCallbackFct(CountingCallback, 1u << MESSAGE_LOAD, &argument);
    prototype.SetBehaviorFlags(BEHAVIOR_FLAG_HAS_TARGET);

    CKBehavior* beh = context.CreateBehavior(&prototype, "probe");
    ASSERT_NE(beh, nullptr);
    EXPECT_EQ(beh->GetInputParameterCount(), 2);
    float speed = 0;
    EXPECT_EQ(beh->GetInputParameterValue(0, &speed), CK_OK);
    EXPECT_FLOAT_EQ(speed, 0.5f);
    EXPECT_EQ(beh->GetInputParameterObject(1), nullptr);
    EXPECT_FALSE(beh->GetOutputParameter(0)->WasWritten()) << "a declared default is not a write";
    int local = 0, setting = 0;
    beh->GetLocalParameterValue(0, &local);
    beh->GetLocalParameterValue(1, &setting);
    EXPECT_EQ(local, 7);
    EXPECT_EQ(setting, 1) << "settings share the local parameters' indices";
    EXPECT_TRUE(beh->GetLocalParameter(1)->IsSetting());

    // Out-of-range indices never touch the caller's buffer or crash.
    float untouched = 3.0f;
    // There are two inputs, so 5 is past the end, and -1 below tests the other side. The 3.0 in
    // the buffer would show a write made despite the error.
    EXPECT_NE(beh->GetInputParameterValue(5, &untouched), CK_OK);
    EXPECT_NE(beh->GetLocalParameterValue(-1, &untouched), CK_OK);
    EXPECT_FLOAT_EQ(untouched, 3.0f);
    beh->ActivateOutput(9, TRUE);
    EXPECT_FALSE(beh->IsOutputActive(9));

    // The result is CountingFunction's own return value, which shows that the time reaches the
    // function and that Execute passes its answer back.
    EXPECT_EQ(beh->Execute(16.0f), 16);
    EXPECT_TRUE(beh->IsOutputActive(0));
    beh->CallCallbackFunction(MESSAGE_SETTINGS_EDITED);
    // The zero also shows that creating and executing the behaviour sent no MESSAGE_LOAD, since
    // that message's bit is set and would have been counted.
    EXPECT_EQ(Callbacks, 0) << "message 13 is not in the mask";
    beh->CallCallbackFunction(MESSAGE_LOAD);
    EXPECT_EQ(Callbacks, 1);
    EXPECT_EQ(LastMessage, MESSAGE_LOAD);
    EXPECT_EQ(LastArgument, &argument) << "the callback gets the prototype's argument";
}

// Each input and output flag is its own, and a reshaped block keeps them all.
TEST(Behavior, ActivationFlagsAreSeparateAndSurviveReshaping)
{
    CKContext context;
    CKBehaviorPrototype prototype("Flags");
    for (const char* name : {"In 0", "In 1", "In 2"})
        prototype.DeclareInput(name);
    for (const char* name : {"Out 0", "Out 1"})
        prototype.DeclareOutput(name);
    prototype.DeclareInputParameter("Hierarchy", CKPGUID_BOOL, "TRUE");
    CKBehavior* beh = context.CreateBehavior(&prototype);
    ASSERT_NE(beh, nullptr);
    // Draws the flags as five characters, three inputs and then two outputs, with a dot for an
    // inactive one. Comparing the whole string catches a call that disturbs a neighbour's flag as
    // well as one that misses its own.
    auto active = [&] {
        std::string flags;
        for (int i = 0; i < 3; ++i)
            flags += beh->IsInputActive(i) ? 'I' : '.';
        for (int o = 0; o < 2; ++o)
            flags += beh->IsOutputActive(o) ? 'O' : '.';
        return flags;
    };
    beh->ActivateInput(2, TRUE);
    EXPECT_EQ(active(), "..I..");
    // Input 2 and output 0 are the last of one group and the first of the next, so an index
    // running from one group into the other would show here.
    beh->ActivateOutput(0, TRUE);
    EXPECT_EQ(active(), "..IO.");
    beh->ActivateInput(2, FALSE);
    beh->ActivateOutput(1, TRUE);
    beh->ActivateInput(0, TRUE);
    EXPECT_EQ(active(), "I..OO");
    EXPECT_TRUE(beh->IsAnyInputActive());

    int angle = context.GetParameterManager()->ParameterGuidToType(CKPGUID_ANGLE);
    // Inserting at 0 moves the existing parameter up and forces a new layout while input 0 and
    // both outputs are active.
    ASSERT_NE(beh->InsertInputParameter(0, "Angle", angle), nullptr);
    EXPECT_EQ(active(), "I..OO") << "laying the block out again keeps the flags";
    beh->ActivateInput(0, FALSE);
    // Both outputs are still active at this point, so the answer must come from the inputs alone.
    EXPECT_FALSE(beh->IsAnyInputActive());
    EXPECT_EQ(active(), "...OO");
}

TEST(Behavior, ReshapingInputs)
{
    CKContext context;
    CKBehaviorPrototype prototype("Shape");
    prototype.DeclareInputParameter("Orientation", CKPGUID_EULERANGLES);
    prototype.DeclareInputParameter("Hierarchy", CKPGUID_BOOL, "TRUE");
    CKBehavior* beh = context.CreateBehavior(&prototype);
    CKParameterManager* pm = context.GetParameterManager();
    int angle = pm->ParameterGuidToType(CKPGUID_ANGLE);
    ASSERT_GE(angle, 0);
    // Both insertions use index 1. Z goes in first, then Y takes its place and pushes it to 2,
    // giving Orientation, Y, Z, Hierarchy.
    ASSERT_NE(beh->InsertInputParameter(1, "Z", angle), nullptr);
    ASSERT_NE(beh->InsertInputParameter(1, "Y", angle), nullptr);
    const char* names[] = {"Orientation", "Y", "Z", "Hierarchy"};
    ASSERT_EQ(beh->GetInputParameterCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(beh->GetInputParameter(i)->GetName(), names[i]);
    // Starts at a value other than zero, so reading 0 proves that the call wrote to it.
    float y = 5.0f;
    EXPECT_EQ(beh->GetInputParameterValue(1, &y), CK_OK);
    EXPECT_EQ(y, 0.0f) << "an inserted input holds its type's initial value";
    // Removal detaches the input but does not delete it. The object goes to the caller, who has to
    // destroy it, as happens below.
    CKParameterIn* removed = beh->RemoveInputParameter(1);
    ASSERT_NE(removed, nullptr);
    CK_ID removedId = removed->GetID();
    EXPECT_EQ(beh->GetInputParameterCount(), 3);
    EXPECT_EQ(CKDestroyObject(removed), CK_OK);
    EXPECT_EQ(context.GetObject(removedId), nullptr);
    // Three inputs remain, so position 9 is out of range; the next call has a valid position but
    // no such type. Either one gives null.
    EXPECT_EQ(beh->InsertInputParameter(9, "bad", angle), nullptr);
    EXPECT_EQ(beh->InsertInputParameter(0, "bad", 999), nullptr);
    // Destroying the behaviour takes its parameters with it.
    CK_ID inputId = beh->GetInputParameter(0)->GetID();
    context.DestroyObject(beh);
    EXPECT_EQ(context.GetObject(inputId), nullptr);
}

// A vector followed by a guard: what a behaviour's read writes past the vector shows there.
struct GuardedVector {
    // The nines mark components that a read left alone. The guard is long enough that even a whole
    // matrix written at the vector stays inside this struct, so an overrun is seen without
    // damaging other memory.
    MkVector Value{9, 9, 9};
    float Guard[16] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    bool GuardIntact() const
    {
        for (float g : Guard)
            if (g != 7.0f)
                return false;
        return true;
    }
};

// Stands for a behaviour that changes its own input's type. It is bound to MESSAGE_LOAD, so the
// cases that retype from outside can run first and this change comes when the test sends the
// message.
int RetypeFirstInputToMatrix(const CKBehaviorContext& behContext)
{
    behContext.Behavior->GetInputParameter(0)->SetGUID(CKPGUID_MATRIX, TRUE);
    return 0;
}

// An input retyped from outside the behaviour is read at the size the behaviour reads it as;
// one its own callback retyped is read whole, at its new type.
TEST(Behavior, ReadsNeverWriteMoreThanTheBehaviourReadsTheInputAs)
{
    CKContext context;
    CKBehaviorPrototype prototype("Reader");
    prototype.DeclareInputParameter("Vector", CKPGUID_VECTOR);
    prototype.DeclareInputParameter("Flag", CKPGUID_BOOL, "TRUE");
    prototype.SetBehaviorCallbackFct(RetypeFirstInputToMatrix, 1u << MESSAGE_LOAD, nullptr);
    CKBehavior* beh = context.CreateBehavior(&prototype);
    MkMatrix matrix;
    // Fills the matrix row by row with 1 to 16, so the first row starts 1, 2, 3 and any copied
    // prefix can be recognised.
    for (int i = 0; i < 16; ++i)
        matrix.m[i / 4][i % 4] = static_cast<float>(i + 1);

    struct Case {
        const char* name;
        CKGUID type;
        bool readable;
        MkVector expected;
    };
    // A read copies no more than the smaller of the two sizes. A matrix is cut to the vector's
    // three floats, while an angle has one float to give and leaves y and z at 9. The last two
    // types have no plain numbers to copy, so the read fails and the buffer stays as it was.
    const Case cases[] = {
        {"a Matrix gives its first three numbers", CKPGUID_MATRIX, true, {1, 2, 3}},
        {"an Angle fills x alone", CKPGUID_ANGLE, true, {1, 9, 9}},
        {"a 2D curve gives nothing", CKPGUID_2DCURVE, false, {9, 9, 9}},
        {"an object array gives nothing", CKPGUID_OBJECTARRAY, false, {9, 9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKParameterIn* input = beh->GetInputParameter(0);
        // The same input is retyped on each pass, starting from the type the previous case left,
        // so the behaviour's own idea of the input has to hold throughout.
        ASSERT_EQ(input->SetGUID(c.type, TRUE), CK_OK);
        if (c.type == CKPGUID_MATRIX)
            input->GetOwnSource()->SetValue(&matrix);
        if (c.type == CKPGUID_ANGLE)
            input->GetOwnSource()->SetValue(&matrix.m[0][0], sizeof(float));
        GuardedVector read;
        EXPECT_EQ(beh->GetInputParameterValue(0, &read.Value) == CK_OK, c.readable);
        ExpectVector(read.Value, c.expected);
        EXPECT_TRUE(read.GuardIntact());
        // Refused even where the copying read succeeds: a copy can be cut to size, but a bare
        // pointer would let the caller read it as the wrong type.
        EXPECT_EQ(beh->GetInputParameterReadDataPtr(0), nullptr) << "no pointer to a value of another type";
    }

    // A Vector where a Boolean is read: four bytes, the flag's room.
    beh->GetInputParameter(1)->SetGUID(CKPGUID_VECTOR, TRUE);
    MkVector v(1, 2, 3);
    beh->GetInputParameter(1)->GetOwnSource()->SetValue(&v);
    GuardedVector flag;
    EXPECT_EQ(beh->GetInputParameterValue(1, &flag.Value.x), CK_OK);
    // The bytes are copied as they are, with no conversion to a Boolean: x arrives as the float
    // 1.0, and y keeps its 9 because only four bytes were written.
    EXPECT_EQ(flag.Value.x, 1.0f);
    EXPECT_EQ(flag.Value.y, 9.0f);

    // The behaviour's own callback retypes input 0 to a Matrix: that is its layout now.
    beh->CallCallbackFunction(MESSAGE_LOAD);
    // The value is set after the callback, when the source already has room for a matrix.
    beh->GetInputParameter(0)->GetOwnSource()->SetValue(&matrix);
    EXPECT_EQ(beh->GetInputReadType(0), beh->GetInputParameter(0)->GetTypeDesc());
    MkMatrix whole;
    EXPECT_EQ(beh->GetInputParameterValue(0, &whole), CK_OK);
    EXPECT_EQ(whole, matrix);
    EXPECT_EQ(beh->GetInputReadType(2), nullptr) << "past the layout nothing is read";
}

TEST(Behavior, OwnerThatIsDeletedIsNoTarget)
{
    CKContext context;
    CKBehaviorPrototype prototype("P");
    CKBehavior* beh = context.CreateBehavior(&prototype);
    auto* e = context.CreateObjectOfClass<CK3dEntity>("e");
    beh->SetOwner(e);
    EXPECT_EQ(beh->GetTarget(), e);
    context.DestroyObject(e);
    // With no separate target set, the owner is the target. The behaviour itself outlives its
    // owner and must answer null once that is gone.
    EXPECT_EQ(beh->GetTarget(), nullptr);
    EXPECT_EQ(beh->Execute(1.0f), BEHAVIOR_GENERIC_ERROR) << "no function";
}

} // namespace
