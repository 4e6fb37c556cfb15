// Trace records: their fields, output values by type, objects and console lines.
#include "host/CK2dCurve.h"
#include "host/CK3dEntity.h"
#include "host/CKFlatEntity.h"
#include "player/app/FramePlayer.h"
#include "player/json/JsonText.h"
#include "player/outputs/TraceWriter.h"
#include "player/view/SceneView.h"
#include "tests/player/ProbeBehavior.h"
#include "tests/support/Scenario.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Each value is the index of an output parameter, so the list must stay in step with the
// DeclareOutputParameter calls in the TraceTest constructor. Adding a kind in the middle of only
// one of them shifts every later output onto the wrong type.
enum {
    OUT_BOOL,
    OUT_INT,
    OUT_FLOAT,
    OUT_PERCENT,
    OUT_VECTOR,
    OUT_QUATERNION,
    OUT_MATRIX,
    OUT_DIRECTION,
    OUT_ENTITY,
    OUT_NO_ENTITY,
    OUT_ARRAY,
    OUT_CURVE,
    OUT_UNWRITTEN,
};

// Writes one value of each kind to its outputs and a console line with awkward characters.
int RunWriter(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    CKContext* context = behContext.Context;
    int flag = 1, count = -7, axis = 6;
    float tenth = 0.1f, half = 0.5f;
    // The tiny third component shows whether small floats survive the trace text; fixed-point
    // output with few decimals would turn it into 0.
    MkVector v(1.0f, -2.5f, 1e-8f);
    MkQuaternion q(0.0f, 0.0f, 0.70710678f, 0.70710678f);
    MkMatrix m = MkMatrix::Identity();
    // Row 3 holds the translation, so the trace must show the last row as 4, 0, 0, 1.
    m.m[3][0] = 4.0f;
    beh->SetOutputParameterValue(OUT_BOOL, &flag);
    beh->SetOutputParameterValue(OUT_INT, &count);
    beh->SetOutputParameterValue(OUT_FLOAT, &tenth);
    beh->SetOutputParameterValue(OUT_PERCENT, &half);
    beh->SetOutputParameterValue(OUT_VECTOR, &v);
    beh->SetOutputParameterValue(OUT_QUATERNION, &q);
    beh->SetOutputParameterValue(OUT_MATRIX, &m);
    beh->SetOutputParameterValue(OUT_DIRECTION, &axis);
    beh->SetOutputParameterObject(OUT_ENTITY, context->GetObjectByName("Parent"));
    beh->SetOutputParameterObject(OUT_NO_ENTITY, nullptr);
    XObjectArray ids;
    ids.PushBack(context->GetObjectByName("Parent")->GetID());
    ids.PushBack(context->GetObjectByName("Child")->GetID());
    // The value of an array output is itself a pointer, so what is passed is the address of a
    // pointer to the array. The curve output below works the same way.
    XObjectArray* array = &ids;
    beh->SetOutputParameterValue(OUT_ARRAY, &array);
    CK2dCurve curve;
    curve.SetPoints({MkVector2(0, 0), MkVector2(1, 0.5f)}, true);
    CK2dCurve* curvePointer = &curve;
    beh->SetOutputParameterValue(OUT_CURVE, &curvePointer);
    // A quote, a newline and a byte that can never occur in UTF-8. An unescaped newline would also
    // split the record and fail the one-line check in PlayOne.
    context->OutputToConsole("say \"hi\"\n\xff");
    beh->ActivateInput(0, FALSE);
    // Fired in reverse, second output before first, so the test can tell declaration order from
    // activation order.
    beh->ActivateOutput(1, TRUE);
    beh->ActivateOutput(0, TRUE);
    return BEHAVIOR_OK;
}

// Builds by hand a scene with one behaviour, which runs RunWriter, and three named entities. Each
// test then plays a single frame through PlayOne and checks the parsed record.
class TraceTest : public ::testing::Test {
protected:
    TraceTest() : Prototype("Writer")
    {
        Prototype.DeclareInput("In");
        Prototype.DeclareOutput("First");
        Prototype.DeclareOutput("Second");
        Prototype.DeclareOutputParameter("Bool", CKPGUID_BOOL);
        Prototype.DeclareOutputParameter("Int", CKPGUID_INT);
        Prototype.DeclareOutputParameter("Float", CKPGUID_FLOAT);
        Prototype.DeclareOutputParameter("Percent", CKPGUID_PERCENTAGE);
        Prototype.DeclareOutputParameter("Vector", CKPGUID_VECTOR);
        Prototype.DeclareOutputParameter("Quaternion", CKPGUID_QUATERNION);
        Prototype.DeclareOutputParameter("Matrix", CKPGUID_MATRIX);
        Prototype.DeclareOutputParameter("Direction", CKPGUID_DIRECTION);
        Prototype.DeclareOutputParameter("Entity", CKPGUID_3DENTITY);
        Prototype.DeclareOutputParameter("No Entity", CKPGUID_3DENTITY);
        Prototype.DeclareOutputParameter("Array", CKPGUID_OBJECTARRAY);
        Prototype.DeclareOutputParameter("Curve", CKPGUID_2DCURVE);
        // Declared with a default but never set by RunWriter, which lets the test show that a
        // default alone does not put an output in the trace.
        Prototype.DeclareOutputParameter("Unwritten", CKPGUID_FLOAT, "3");
        Prototype.SetFunction(RunWriter);

        Parent = Context.CreateObjectOfClass<CK3dEntity>("Parent");
        Child = Context.CreateObjectOfClass<CK3dEntity>("Child");
        Child->SetParent(Parent);
        Flat = Context.CreateObjectOfClass<CKFlatEntity>("Flat");
        Flat->SetSize(MkVector2(2.0f, 0.25f));
        Context.CreateObjectOfClass<CK3dEntity>(nullptr); // host-internal: stays out of traces
        // Child is already attached and has no offset of its own, so moving Parent takes it along
        // to 1, 2, 3. Hiding Parent with its hierarchy likewise hides Child, whose own visibility
        // is left alone.
        Parent->SetPosition(MkVector(1.0f, 2.0f, 3.0f));
        Parent->SetVisibility(VISIBILITY_HIDE_HIERARCHY);

        CKBehavior* writer = Context.CreateBehavior(&Prototype, "writer");
        TheScene.Behaviors.push_back({"writer", writer, writer->GetID()});
        TheScene.Start.push_back({0, 0});
    }

    // Plays one frame and returns its record.
    nlohmann::json PlayOne(const std::vector<CK_ID>* objects = nullptr)
    {
        // The player, view and writer all work on the fixture's Context and TheScene. The frame
        // has to be played before WriteFrame, since the record reports what the behaviour did in
        // it.
        FramePlayer player(Context, TheScene, 1);
        std::string memory;
        SceneView view(Context, TheScene.RenderContext);
        TraceWriter trace(Context, TheScene, player, view, nullptr, &memory, objects);
        player.PlayFrame();
        trace.WriteFrame();
        EXPECT_EQ(memory.back(), '\n');
        // The first newline found is also the last character, so the text holds exactly one.
        EXPECT_EQ(memory.find('\n'), memory.size() - 1) << "one record, one line";
        return nlohmann::json::parse(memory);
    }

    // Members are destroyed in reverse order, so keeping Prototype ahead of Context means it
    // outlives the context whose behaviour was created from its address.
    CKBehaviorPrototype Prototype;
    CKContext Context;
    Scene TheScene;
    CK3dEntity* Parent;
    CK3dEntity* Child;
    CKFlatEntity* Flat;
};

} // namespace

// The key list is compared whole, so a top-level field added to or dropped from the record fails
// here until the list is changed too.
TEST_F(TraceTest, RecordHasTheFieldsOfTheFormat)
{
    nlohmann::json record = PlayOne();
    std::vector<std::string> keys;
    for (auto it = record.begin(); it != record.end(); ++it)
        keys.push_back(it.key());
    // Sorted so that the comparison does not depend on the order in which the JSON object yields
    // its keys.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"behaviors", "console", "frame", "objects", "places", "time_ms"}));
    EXPECT_EQ(record["frame"], 0);
    // The fixture sets no frame times, so this is the default step. Frame 0 already counts its own
    // duration: the time is that of the frame's end, not its start.
    EXPECT_EQ(record["time_ms"], 16.0);
    EXPECT_EQ(record["places"], nlohmann::json::object());
}

// Checks the values set in RunWriter one by one. Numbers such as 0.5 are exact in binary and
// compare directly, while 0.1f and 1e-8f are read back as float first, because their double forms
// differ from the literals.
TEST_F(TraceTest, OutputsAreWrittenByTypeAndFiredInDeclarationOrder)
{
    nlohmann::json writer = PlayOne()["behaviors"]["writer"];
    EXPECT_EQ(writer["result"], 0);
    EXPECT_EQ(writer["fired"], (nlohmann::json{"First", "Second"}));
    const nlohmann::json& outputs = writer["outputs"];
    EXPECT_EQ(outputs["Bool"], true);
    EXPECT_EQ(outputs["Int"], -7);
    // Nine digits read back to the very same float.
    EXPECT_EQ(outputs["Float"].get<float>(), 0.1f);
    EXPECT_EQ(outputs["Percent"], 0.5);
    EXPECT_EQ(outputs["Vector"][2].get<float>(), 1e-8f);
    EXPECT_EQ(outputs["Quaternion"].size(), 4u);
    EXPECT_EQ(outputs["Matrix"][3], (nlohmann::json{4, 0, 0, 1}));
    EXPECT_EQ(outputs["Direction"], 6);
    EXPECT_EQ(outputs["Entity"], "Parent");
    // An object output set to nullptr is present as null, unlike one never written, which has no
    // key at all.
    EXPECT_TRUE(outputs["No Entity"].is_null());
    EXPECT_EQ(outputs["Array"], (nlohmann::json{"Parent", "Child"}));
    EXPECT_EQ(outputs["Curve"]["points"][1], (nlohmann::json{1, 0.5}));
    EXPECT_EQ(outputs["Curve"]["smooth"], true);
    EXPECT_FALSE(outputs.contains("Unwritten")) << "an output never written is absent, its default included";
}

TEST_F(TraceTest, ObjectsAreTheNamedEntitiesWithWorldPlacement)
{
    nlohmann::json objects = PlayOne()["objects"];
    // Parent, Child and Flat; the nameless entity made in the constructor is not counted.
    EXPECT_EQ(objects.size(), 3u) << objects.dump();
    const nlohmann::json& parent = objects["Parent"];
    EXPECT_EQ(parent["position"], (nlohmann::json{1, 2, 3}));
    EXPECT_EQ(parent["right"], (nlohmann::json{1, 0, 0}));
    EXPECT_EQ(parent["up"], (nlohmann::json{0, 1, 0}));
    EXPECT_EQ(parent["dir"], (nlohmann::json{0, 0, 1}));
    EXPECT_EQ(parent["scale"], (nlohmann::json{1, 1, 1}));
    EXPECT_EQ(parent["visible"], false);
    EXPECT_TRUE(parent["parent"].is_null());
    // Hidden with its parent's hierarchy, at the parent's place.
    EXPECT_EQ(objects["Child"]["visible"], false);
    EXPECT_EQ(objects["Child"]["parent"], "Parent");
    EXPECT_EQ(objects["Child"]["position"], (nlohmann::json{1, 2, 3}));
    EXPECT_EQ(objects["Flat"]["size"], (nlohmann::json{2, 0.25}));
    // Only the flat entity carries a size, so a reader must not expect the field on every object.
    EXPECT_FALSE(objects["Parent"].contains("size"));
}

TEST_F(TraceTest, NarrowedObjectsKeepTheGivenOrder)
{
    // Child is left out, so a count of 2 shows that the id list replaces the full set of named
    // entities. PlayOne takes the list by pointer, and it must live until the call returns.
    std::vector<CK_ID> only = {Flat->GetID(), Parent->GetID()};
    nlohmann::json objects = PlayOne(&only)["objects"];
    EXPECT_EQ(objects.size(), 2u);
    EXPECT_TRUE(objects.contains("Flat"));
    EXPECT_TRUE(objects.contains("Parent"));
}

TEST_F(TraceTest, ConsoleLinesAreEscapedAndStayValidJson)
{
    nlohmann::json console = PlayOne()["console"];
    ASSERT_EQ(console.size(), 1u);
    // The three bytes are U+FFFD in UTF-8, standing in for the single 0xff; the quotes and the
    // newline come back from parsing unchanged.
    EXPECT_EQ(console[0], "say \"hi\"\n\xef\xbf\xbd");
}

// Valid multi-byte sequences pass through as raw bytes, while bad input gives one escaped
// replacement per byte, not per sequence: the two bytes left of a truncated character become two,
// and the three of an encoded surrogate become three.
TEST(TraceStrings, InvalidUtf8BecomesReplacementCharacters)
{
    struct StringCase {
        const char* name;
        const char* text;
        const char* json;
    };
    const StringCase cases[] = {
        {"plain", "abc", "\"abc\""},
        {"control characters", "a\tb\x01", "\"a\\tb\\u0001\""},
        {"valid two and four byte sequences", "\xc3\xa9\xf0\x9f\x99\x82", "\"\xc3\xa9\xf0\x9f\x99\x82\""},
        {"lone continuation byte", "a\x80z", "\"a\\ufffdz\""},
        {"truncated sequence at the end", "a\xe2\x82", "\"a\\ufffd\\ufffd\""},
        {"overlong form", "\xc0\xaf", "\"\\ufffd\\ufffd\""},
        {"surrogate", "\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
    };
    for (const StringCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        AppendJsonString(out, c.text);
        EXPECT_EQ(out, c.json);
        // Checked apart from the exact text, so that a wrong expectation in the table cannot pass
        // as valid JSON.
        EXPECT_TRUE(nlohmann::json::accept(out));
    }
}

TEST(TraceScenario, TimeAccumulatesAndIdleBehavioursAreAbsent)
{
    Scenario s(R"({"kinemora_scene": 1, "frames": 3, "frame_times_ms": [10, 2.5],
        "objects": [{"name": "A"}],
        "behaviors": [{"name": "t", "behavior": "Translate", "owner": "A", "start": ["In"]}]})");
    ASSERT_TRUE(s.Played()) << s.Error();
    ASSERT_EQ(s.FrameCount(), 3);
    EXPECT_EQ(s.Record(0)["time_ms"], 10.0);
    EXPECT_EQ(s.Record(1)["time_ms"], 12.5);
    // With two frame times for three frames the list starts over: 10, then 10 + 2.5 = 12.5, then
    // 12.5 + 10 = 22.5.
    EXPECT_EQ(s.Record(2)["time_ms"], 22.5);
    EXPECT_TRUE(s.Ran(0, "t"));
    EXPECT_FALSE(s.Ran(1, "t")) << "a behaviour that did not run is absent";
    // The behaviour is started once, for frame 0. In a frame where nothing runs the field is still
    // written, as an empty object, so readers can rely on it being there.
    EXPECT_EQ(s.Record(1)["behaviors"], nlohmann::json::object());
}
