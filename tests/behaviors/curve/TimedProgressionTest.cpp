// The clock callback of the timed behaviours, called directly: which clock each message picks
// from "Time Based", the version and the duration input's type, and how it retypes, renames and
// upgrades.
#include "behaviors/curve/CurveBehaviors.h"
#include "behaviors/movement/MovementBehaviors.h"
#include "tests/support/TestScene.h"

#include <string>

namespace {

struct Timed {
    const char* name;
    CKDLL_CREATEPROTOFUNCTION create;
    CKBEHAVIORFCT time, ms, frames;
    int duration;     // index of the duration input in the current layout
    int timeBased;    // local index of "Time Based"
    CKGUID frameType; // and the frame clock's duration
    const char* frameName;
};

const Timed TIMED[] = {
    {"Curve Follow", CreateCurveFollowPrototype, RunCurveFollow, RunCurveFollowMs, RunCurveFollowFrames, 1, 3,
     CKPGUID_FLOAT, "Velocity"},
    {"Move To", CreateMoveToPrototype, RunMoveTo, RunMoveToMs, RunMoveToFrames, 2, 4, CKPGUID_INT,
     "Number of Frame"},
};

struct ClockCase {
    const char* name;
    CKDWORD version;
    bool timeBased;
    bool durationIsTime; // the duration input's type before the message
    int message;
    // What the behaviour has after the message: 't' time, 'm' millisecond, 'f' frame clock, or
    // '-' unchanged (the prototype's time clock and the declared input).
    char clock;
    CKDWORD versionAfter;
};

const ClockCase CLOCK_CASES[] = {
    {"a current behaviour loads with the time clock", 0x10005, true, true, MESSAGE_LOAD, 't', 0x10005},
    {"an old one whose duration is still an integer counts whole ms", 0x10000, true, false, MESSAGE_LOAD, 'm',
     0x10000},
    {"an old one whose duration is a Time is upgraded", 0x10000, true, true, MESSAGE_LOAD, 't', 0x10005},
    {"0x10004 is old", 0x10004, true, false, MESSAGE_SETTINGS_EDITED, 'm', 0x10004},
    {"a later version than current keeps the time clock", 0x20000, true, false, MESSAGE_LOAD, 't', 0x20000},
    {"Time Based off gives the frame clock", 0x10005, false, true, MESSAGE_SETTINGS_EDITED, 'f', 0x10005},
    {"Time Based off on an old one gives the frame clock too", 0x10000, false, false, MESSAGE_LOAD, 'f',
     0x10000},
    {"a reset changes nothing", 0x10000, false, false, MESSAGE_RESET, '-', 0x10000},
};

TEST(TimedProgressionCallback, PicksTheClockAndReshapesTheDuration)
{
    for (const Timed& t : TIMED) {
        for (const ClockCase& c : CLOCK_CASES) {
            SCOPED_TRACE(std::string(t.name) + ": " + c.name);
            TestScene scene;
            CKBehavior* beh = scene.AddBehavior(t.create, scene.AddEntity("target"), c.version);
            CKParameterIn* duration = beh->GetInputParameter(t.duration);
            std::string declaredName = duration->GetName();
            if (!c.durationIsTime)
                duration->SetGUID(CKPGUID_INT, TRUE);
            scene.SetLocal(beh, t.timeBased, CKBOOL(c.timeBased ? TRUE : FALSE));
            EXPECT_EQ(beh->CallCallbackFunction(c.message), 0);

            EXPECT_EQ(beh->GetVersion(), c.versionAfter);
            switch (c.clock) {
            case 't':
                EXPECT_EQ(beh->GetFunction(), t.time);
                EXPECT_EQ(duration->GetGUID(), CKPGUID_TIME);
                EXPECT_STREQ(duration->GetName(), "Duration");
                break;
            case 'm':
                EXPECT_EQ(beh->GetFunction(), t.ms);
                EXPECT_EQ(duration->GetGUID(), CKPGUID_INT);
                EXPECT_STREQ(duration->GetName(), "Duration (ms)");
                break;
            case 'f':
                EXPECT_EQ(beh->GetFunction(), t.frames);
                EXPECT_EQ(duration->GetGUID(), t.frameType);
                EXPECT_STREQ(duration->GetName(), t.frameName);
                break;
            default:
                EXPECT_EQ(beh->GetFunction(), t.time);
                EXPECT_STREQ(duration->GetName(), declaredName.c_str());
                break;
            }
        }
    }
}

TEST(TimedProgressionCallback, TurningTimeBasedOffAndOnAgainComesBackToTheTimeClock)
{
    for (const Timed& t : TIMED) {
        SCOPED_TRACE(t.name);
        TestScene scene;
        CKBehavior* beh = scene.AddBehavior(t.create, scene.AddEntity("target"), 0x10005);
        scene.SetLocal(beh, t.timeBased, CKBOOL(FALSE));
        beh->CallCallbackFunction(MESSAGE_SETTINGS_EDITED);
        EXPECT_EQ(beh->GetFunction(), t.frames);
        scene.SetLocal(beh, t.timeBased, CKBOOL(TRUE));
        beh->CallCallbackFunction(MESSAGE_SETTINGS_EDITED);
        EXPECT_EQ(beh->GetFunction(), t.time);
        EXPECT_EQ(beh->GetInputParameter(t.duration)->GetGUID(), CKPGUID_TIME);
        // The same message again changes nothing, the value set in between included.
        scene.SetInput(beh, t.duration, 1234.0f);
        beh->CallCallbackFunction(MESSAGE_LOAD);
        float duration = 0.0f;
        beh->GetInputParameterValue(t.duration, &duration);
        EXPECT_EQ(duration, 1234.0f);
    }
}

TEST(TimedProgressionCallback, MoveToFindsTheDurationOfTheOlderLayout)
{
    // Without the referential the duration is input 1.
    TestScene scene;
    CKBehavior* beh = scene.AddBehavior(CreateMoveToPrototype, scene.AddEntity("target"), 0x10000);
    CKParameterIn* removed = beh->RemoveInputParameter(1);
    ASSERT_NE(removed, nullptr);
    CKDestroyObject(removed);
    beh->GetInputParameter(1)->SetGUID(CKPGUID_INT, TRUE);
    beh->CallCallbackFunction(MESSAGE_LOAD);
    EXPECT_EQ(beh->GetFunction(), RunMoveToMs);
    EXPECT_STREQ(beh->GetInputParameter(1)->GetName(), "Duration (ms)");
    EXPECT_STREQ(beh->GetInputParameter(2)->GetName(), "Progression Curve");
}

} // namespace
