// Scene loading: every field of a scene file, checked, then built in the host context.
#include "player/SceneLoader.h"

#include "host/CK3dEntity.h"
#include "host/CKAttributeManager.h"
#include "host/CKBehavior.h"
#include "host/CKCamera.h"
#include "host/CKCharacter.h"
#include "host/CKCharacterPart.h"
#include "host/CKCompositeAnimation.h"
#include "host/CKContext.h"
#include "host/CKCurve.h"
#include "host/CKCurvePoint.h"
#include "host/CKEntityAnimation.h"
#include "host/CKGroup.h"
#include "host/CKMesh.h"
#include "host/CKParameter.h"
#include "host/CKParameterManager.h"
#include "host/CKPlace.h"
#include "host/CKRenderContext.h"
#include "host/CKScene.h"
#include "math/MkMatrix.h"
#include "math/MkQuaternion.h"
#include "player/Limits.h"
#include "player/ModuleLoader.h"
#include "player/ParameterValues.h"
#include "player/SceneMeshes.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <map>
#include <new>
#include <set>
#include <vector>

namespace {

// Turns a parsed JSON scene into host objects, behaviours and links, checking values as it reads
// them. LoadScene creates one SceneLoader, whose Load runs fixed phases: settings, objects,
// portals, behaviours, links, render. Each phase finds what earlier ones made through shared name
// tables. Objects and behaviours take several passes, because their fields may name items further
// down the list. A problem is reported through Reader.Fail, which must not return, as the code
// after it relies on the check; LoadScene turns the exception into a message. Nothing here undoes
// what was built before a failure.
constexpr int SCENE_FORMAT_VERSION = 1;

// The classes a scene may name, by the names scene files use.
struct SceneClass {
    const char* Name;
    CK_CLASSID Id;
};

// Names are matched with their exact case. A composite animation has no entry, since a
// GlobalAnimation with "animations" becomes one; curve points have none either, since a curve
// makes them. The loader casts each created object to CKSceneObject and CKBeObject, so a class
// added here must derive from both.
const SceneClass SCENE_CLASSES[] = {
    {"3dEntity", CKCID_3DENTITY},
    {"3dObject", CKCID_3DOBJECT},
    {"FlatEntity", CKCID_FLATENTITY},
    {"Camera", CKCID_CAMERA},
    {"Group", CKCID_GROUP},
    {"Place", CKCID_PLACE},
    {"Curve", CKCID_CURVE},
    {"Character", CKCID_CHARACTER},
    {"CharacterPart", CKCID_CHARACTERPART},
    {"EntityAnimation", CKCID_ENTITYANIMATION},
    {"GlobalAnimation", CKCID_GLOBALANIMATION},
};

// A list of the scene holds at most `limit` items.
void CheckListSize(const SceneReader& reader, const Json& list, const std::string& path, size_t limit,
                   const char* items)
{
    // The type is checked before the size, so that a value of the wrong kind is reported as such
    // and not counted.
    reader.ExpectArray(list, path);
    if (list.size() > limit)
        reader.Fail(path, std::to_string(list.size()) + " " + items + " are too many (at most " +
                              std::to_string(limit) + ")");
}

// Used to list the valid choices in messages: two names a and b give "a", "b", and an empty list
// gives the word none.
std::string QuoteList(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + ("\"" + name + "\"");
    return text.empty() ? "none" : text;
}

// Falls back to the number when the host has no name for the class, so that a message can still be
// built.
std::string ClassName(CK_CLASSID cid)
{
    const char* name = CKClassIDToString(cid);
    return name ? name : "class " + std::to_string(cid);
}

// One entry of "objects" while the scene is built.
struct ObjectEntry {
    // Points into the caller's document, which must stay alive and unchanged while the loader
    // works.
    const Json* Fields = nullptr;
    std::string Path;
    std::string Name;
    // The class really created, which CreateObject may change from the one the scene names: a
    // GlobalAnimation with "animations" is a composite animation here.
    CK_CLASSID Class = CKCID_3DENTITY;
    // Set by CreateObject, which fails when the host returns null, so the later passes use it
    // without a test.
    CKObject* Object = nullptr;
    std::string ParentName; // empty: none
    long long Parent = -1;  // index of the parent's entry
    size_t Depth = 1;       // 1 for a root
    // In the order of the JSON "points" array; LoadCurve pairs the two by index.
    std::vector<CKCurvePoint*> CurvePoints; // a curve's points, made with it
    std::string CharacterName; // a character part's character
};

// A `{"from": "behaviour.Output"}` or `{"share": "behaviour.Input"}` input, bound once every
// behaviour exists.
struct PendingSource {
    // Kept as an id and looked up again when the source is bound.
    CK_ID Input = 0;
    std::string Reference;
    // Where the reference stands in the file, so that a failure found later still points at the
    // right field.
    std::string Path;
    bool Share = false; // shares another input's value rather than reading an output
};

// Made for a single load: the tables below fill up as the phases run and are never reset.
class SceneLoader {
public:
    // The context, module and scene are held by reference and must outlive the loader. Out is
    // filled as loading goes on, so after a failure it holds whatever was read up to then.
    SceneLoader(CKContext& context, const LoadedModule& module, const std::string& fileName, Scene& scene)
        : Context(context), Module(module), Reader(fileName), Out(scene)
    {
        Out.FileName = fileName;
    }

    void Load(const Json& root);

private:
    void LoadSettings(const Json& root);
    void LoadObjects(const Json& list);
    void CreateObject(ObjectEntry& entry);
    void ResolveCharacters();
    void ResolveParents();
    void CheckWorldPlacements();
    void LinkParents();
    void PlaceObject(const ObjectEntry& entry);
    void LoadClassFields(const ObjectEntry& entry);
    void CreateCurvePoints(ObjectEntry& entry);
    void LoadCurve(const ObjectEntry& entry);
    void LoadEntityAnimation(const ObjectEntry& entry);
    void LoadAnimationKeys(CKEntityAnimation* animation, const Json& keys, const std::string& path);
    void LoadCompositeAnimation(const ObjectEntry& entry);
    // The object of that name, which must be of class `cid` ("not <what>" otherwise).
    CKObject* FindObjectOfClass(const std::string& name, const std::string& path, CK_CLASSID cid,
                                const char* what) const;
    void LoadAttributes(const ObjectEntry& entry);
    void SetAttributeValue(CKParameter* parameter, const Json& value, const std::string& path);
    void LoadPortals(const Json& list);
    CKObject* NamedObject(const Json& value, const std::string& path, CK_CLASSID cid, const char* what) const;
    MkMatrix ReadLocalMatrix(const Json& fields, const std::string& path) const;

    void LoadBehaviors(const Json& list);
    void LoadBehavior(const Json& fields, const std::string& path);
    void ApplyInputLayout(CKBehavior* beh, CKBehaviorPrototype* prototype, const Json& layout, const std::string& path,
                          std::map<CK_ID, std::string>& typePaths);
    void CheckReadableInputs(const CKBehavior* beh, const CKBehaviorPrototype* prototype,
                             const std::map<CK_ID, std::string>& typePaths) const;
    void SetInputValue(CKParameterIn* input, const Json& value, const std::string& path);
    void ReadActivations(const Json& list, const std::string& path, int behavior, std::vector<SceneActivation>& out);
    void BindPendingSources();

    void LoadLinks(const Json& list);
    void LoadRender(const Json& render);

    void ClaimName(const std::string& name, const std::string& path);
    CKParameterTypeDesc* TypeByName(const std::string& name, const std::string& path) const;
    // "behaviour.Item" where the behaviour's name may hold dots itself. `kind` is "output",
    // "input" or "output parameter"; returns the behaviour's index and the item's.
    void ResolveReference(const std::string& text, const std::string& path, const char* kind, int& behavior,
                          int& item) const;
    static int FindItem(const CKBehavior* beh, const char* kind, const std::string& name);
    static std::vector<std::string> ItemNames(const CKBehavior* beh, const char* kind);
    static int FindInputParameter(const CKBehavior* beh, const std::string& name);

    CKContext& Context;
    const LoadedModule& Module;
    SceneReader Reader;
    Scene& Out;

    // Objects, curve points and behaviours share this one set of names, so a behaviour cannot have
    // the name of an object.
    std::map<std::string, std::string> NamePaths; // every name -> where it was given
    // Holds the entries of "objects" and the curve points. Behaviours are in BehaviorIndex, and
    // meshes are added just for attribute values (SetAttributeValue).
    SceneObjectNames Objects;
    // One entry for each item of "objects", at the same index; ObjectEntry::Parent is an index
    // into it.
    std::vector<ObjectEntry> Entries;
    // From a behaviour's name to its index in Out.Behaviors.
    std::map<std::string, int> BehaviorIndex;
    std::vector<PendingSource> PendingSources;
    size_t MeshVertices = 0, MeshTriangles = 0; // in every mesh made so far
};

// --- The scene's own fields --------------------------------------------------------------------

void SceneLoader::Load(const Json& root)
{
    Reader.CheckFields(root, "",
                       {"kinemora_scene", "description", "frames", "frame_ms", "frame_times_ms", "playing", "objects",
                        "behaviors", "links", "portals", "render"},
                       "a scene");
    LoadSettings(root);
    // Set before any behaviour is made, so the callbacks run by LoadBehavior already see the
    // scene's playing state.
    Context.SetPlaying(Out.Playing ? TRUE : FALSE);

    // A named constant and not a temporary: both sides of the conditionals below are then const
    // references, so the list is passed without a copy and ObjectEntry::Fields points into the
    // document itself.
    static const Json EMPTY_LIST = Json::array();
    LoadObjects(root.contains("objects") ? root["objects"] : EMPTY_LIST);
    // Portals look up places and entities, behaviours look up their owners and object values,
    // links look up behaviours, and the render settings look up a camera. Each phase therefore has
    // to follow the one that makes what it names.
    LoadPortals(root.contains("portals") ? root["portals"] : EMPTY_LIST);
    LoadBehaviors(root.contains("behaviors") ? root["behaviors"] : EMPTY_LIST);
    LoadLinks(root.contains("links") ? root["links"] : EMPTY_LIST);
    if (root.contains("render"))
        LoadRender(root["render"]);
}

// The version is required and is checked before the other settings are read, so a scene for
// another format is refused for that reason and not for some field it spells differently. An
// absent optional setting leaves the value Out already had.
void SceneLoader::LoadSettings(const Json& root)
{
    if (!root.contains("kinemora_scene"))
        Reader.Fail("kinemora_scene", "missing: a scene starts with \"kinemora_scene\": " +
                                          std::to_string(SCENE_FORMAT_VERSION));
    // Read over the whole range of long long, so that a negative or huge version gets the message
    // below and not a general range error.
    long long version = Reader.ReadInteger(root["kinemora_scene"], "kinemora_scene", LLONG_MIN, LLONG_MAX);
    if (version != SCENE_FORMAT_VERSION)
        Reader.Fail("kinemora_scene", "version " + std::to_string(version) +
                                          " is not known to this player (it reads version " +
                                          std::to_string(SCENE_FORMAT_VERSION) + ")");
    if (root.contains("description")) {
        Out.Description = Reader.ReadString(root["description"], "description");
        if (Out.Description.size() > MAX_DESCRIPTION_BYTES)
            Reader.Fail("description", std::to_string(Out.Description.size()) + " bytes are too many (at most " +
                                           std::to_string(MAX_DESCRIPTION_BYTES) + ")");
    }
    if (root.contains("frames"))
        Out.Frames = static_cast<int>(Reader.ReadInteger(root["frames"], "frames", 0, MAX_FRAMES));
    if (root.contains("frame_ms") && root.contains("frame_times_ms"))
        Reader.Fail("frame_times_ms", "give either frame_ms or frame_times_ms, not both");
    if (root.contains("frame_ms")) {
        float ms = Reader.ReadFloat(root["frame_ms"], "frame_ms");
        if (ms < 0.0f)
            Reader.Fail("frame_ms", root["frame_ms"].dump() + " is out of range (0 or more)");
        // A single time is stored as a list of one, the same form that "frame_times_ms" gives. A
        // time of 0 is accepted in both.
        Out.FrameTimes = {ms};
    }
    if (root.contains("frame_times_ms")) {
        const Json& list = root["frame_times_ms"];
        CheckListSize(Reader, list, "frame_times_ms", MAX_FRAME_TIMES, "times");
        if (list.empty())
            Reader.Fail("frame_times_ms", "expected at least one time");
        // The list replaces the times Out already held; without this they would stay in front of
        // the scene's own.
        Out.FrameTimes.clear();
        for (size_t i = 0; i < list.size(); ++i) {
            float ms = Reader.ReadFloat(list[i], PathIndex("frame_times_ms", i));
            if (ms < 0.0f)
                Reader.Fail(PathIndex("frame_times_ms", i), list[i].dump() + " is out of range (0 or more)");
            Out.FrameTimes.push_back(ms);
        }
    }
    if (root.contains("playing"))
        Out.Playing = Reader.ReadBool(root["playing"], "playing");
}

// Registers a name or fails when it is taken. A refused emplace leaves the first entry in place,
// so it->second still tells where the name was first used.
void SceneLoader::ClaimName(const std::string& name, const std::string& path)
{
    auto [it, added] = NamePaths.emplace(name, path);
    if (!added)
        Reader.Fail(PathField(path, "name"), "\"" + name + "\" is already the name of " + it->second);
}

// --- Objects ----------------------------------------------------------------------------------------

void SceneLoader::LoadObjects(const Json& list)
{
    // Works in passes over Entries: create, resolve names, place, check, link, then fill in what
    // each class adds. Each pass relies on the earlier ones having succeeded for the whole list.
    CheckListSize(Reader, list, "objects", MAX_OBJECTS, "objects");
    Entries.resize(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        ObjectEntry& entry = Entries[i];
        entry.Fields = &list[i];
        entry.Path = PathIndex("objects", i);
        CreateObject(entry);
    }
    // Parents and members may name objects further down the list, so they come once all exist.
    // Entities are placed while they are still roots, then linked to their parents from the
    // deepest up, so that no step walks a chain of ancestors: a deep chain loads in linear time.
    ResolveCharacters();
    ResolveParents();
    // Groups and animations have no placement, so just the 3D entities take this step.
    for (const ObjectEntry& entry : Entries)
        if (CKIsChildClassOf(entry.Object, CKCID_3DENTITY))
            PlaceObject(entry);
    CheckWorldPlacements();
    LinkParents();
    // Runs once the hierarchy is complete, so members, animated entities and characters can be
    // found wherever they stand in the list, and a character part joins its character while
    // already hanging in its place.
    for (const ObjectEntry& entry : Entries)
        LoadClassFields(entry);
    // Attribute values may name any object's mesh, so they come once all meshes exist. Every
    // object belongs to the level and takes part in its scene.
    CKLevel* level = Context.GetCurrentLevel();
    CKScene* scene = Context.GetCurrentScene();
    for (const ObjectEntry& entry : Entries) {
        LoadAttributes(entry);
        level->AddObject(entry.Object);
        // The cast is right because each class in SCENE_CLASSES is a scene object. Curve points
        // have no entry of their own and are not added by this loop.
        scene->AddObjectToScene(static_cast<CKSceneObject*>(entry.Object), TRUE);
    }
}

// Takes one entry from JSON to a named host object: name, class, the field names its class
// accepts, creation, then registration in Objects. References to other objects are stored as
// names, because their targets may not exist yet.
void SceneLoader::CreateObject(ObjectEntry& entry)
{
    const Json& fields = *entry.Fields;
    Reader.ExpectObject(fields, entry.Path);
    if (!fields.contains("name"))
        Reader.Fail(entry.Path, "missing \"name\"");
    entry.Name = Reader.ReadName(fields["name"], PathField(entry.Path, "name"));
    // Claimed before the host object is made, so a duplicate name fails without leaving a second
    // object of that name.
    ClaimName(entry.Name, entry.Path);

    std::string className = "3dEntity";
    if (fields.contains("class"))
        className = Reader.ReadString(fields["class"], PathField(entry.Path, "class"));
    const SceneClass* sceneClass = nullptr;
    for (const SceneClass& c : SCENE_CLASSES)
        if (className == c.Name)
            sceneClass = &c;
    if (!sceneClass) {
        std::vector<std::string> names;
        for (const SceneClass& c : SCENE_CLASSES)
            names.push_back(c.Name);
        Reader.Fail(PathField(entry.Path, "class"), "unknown class \"" + className + "\" (classes: " +
                                                        QuoteList(names) + ")");
    }
    entry.Class = sceneClass->Id;

    // Picks the article for the messages: "an EntityAnimation", "a Camera". className matched an
    // entry of the table, so it is not empty.
    bool vowel = std::string("AEIOU").find(className[0]) != std::string::npos;
    std::string owner = (vowel ? "an " : "a ") + className;
    // Each case lists the fields its class accepts. A field that LoadClassFields or PlaceObject
    // reads must be named here too, for each class that may carry it.
    switch (entry.Class) {
    case CKCID_GROUP:
        Reader.CheckFields(fields, entry.Path, {"name", "class", "members", "active", "attributes"}, owner);
        break;
    case CKCID_3DOBJECT:
        Reader.CheckFields(fields, entry.Path,
                           {"name", "class", "parent", "position", "dir", "up", "euler", "quaternion", "scale",
                            "visible", "active", "attributes", "mesh"},
                           owner);
        break;
    case CKCID_FLATENTITY:
        Reader.CheckFields(fields, entry.Path,
                           {"name", "class", "parent", "position", "dir", "up", "euler", "quaternion", "scale",
                            "visible", "active", "attributes", "size", "material"},
                           owner);
        break;
    case CKCID_CAMERA:
        Reader.CheckFields(fields, entry.Path,
                           {"name", "class", "parent", "position", "dir", "up", "euler", "quaternion", "scale",
                            "visible", "active", "attributes", "fov", "near", "far", "aspect"},
                           owner);
        break;
    case CKCID_CURVE:
        Reader.CheckFields(fields, entry.Path,
                           {"name", "class", "parent", "position", "dir", "up", "euler", "quaternion",
                            "scale", "visible", "active", "attributes", "open", "steps", "fitting", "points"},
                           owner);
        break;
    case CKCID_CHARACTERPART:
        Reader.CheckFields(fields, entry.Path,
                           {"name", "class", "parent", "position", "dir", "up", "euler", "quaternion", "scale",
                            "visible", "active", "attributes", "character", "mesh"},
                           owner);
        if (!fields.contains("character"))
            Reader.Fail(entry.Path, "missing \"character\": the Character it is a part of");
        // Stored as a name for now; ResolveCharacters checks it once every object exists, so a
        // part may come before its character in the list.
        entry.CharacterName = Reader.ReadName(fields["character"], PathField(entry.Path, "character"));
        break;
    case CKCID_ENTITYANIMATION:
        Reader.CheckFields(fields, entry.Path, {"name", "class", "entity", "length", "keys", "active", "attributes"},
                           owner);
        break;
    case CKCID_GLOBALANIMATION:
        Reader.CheckFields(fields, entry.Path, {"name", "class", "animations", "active", "attributes"}, owner);
        // Made of entity animations, it is a composite animation.
        if (fields.contains("animations"))
            entry.Class = CKCID_COMPOSITEANIMATION;
        break;
    case CKCID_PLACE:
        Reader.CheckFields(fields, entry.Path,
                           {"name", "class", "parent", "position", "dir", "up", "euler", "quaternion", "scale",
                            "visible", "active", "attributes", "mesh"},
                           owner);
        break;
    default:
        Reader.CheckFields(fields, entry.Path,
                           {"name", "class", "parent", "position", "dir", "up", "euler", "quaternion", "scale",
                            "visible", "active", "attributes"},
                           owner);
        break;
    }
    // Read for whichever class has the field; the lists above name it just for the 3D classes, and
    // LinkParents relies on that when it casts the child to CK3dEntity.
    if (fields.contains("parent"))
        entry.ParentName = Reader.ReadName(fields["parent"], PathField(entry.Path, "parent"));

    entry.Object = Context.CreateObject(entry.Class, entry.Name.c_str());
    if (!entry.Object)
        Reader.Fail(PathField(entry.Path, "class"), "the host could not create a " + className);
    // From here on the name can be found by members, owners, parameter values and the other
    // references.
    Objects[entry.Name] = entry.Object;
    if (entry.Class == CKCID_CURVE)
        CreateCurvePoints(entry);
}

// A curve's points are objects of their own, named "<curve>.<i>" unless they say otherwise, so
// that behaviours can name them; they are made with the curve and shaped once it is placed.
void SceneLoader::CreateCurvePoints(ObjectEntry& entry)
{
    // For a curve named Path, three points without names become Path.0, Path.1 and Path.2. These
    // names are claimed like others, so an object called Path.1 clashes with the second point.
    const Json& fields = *entry.Fields;
    if (!fields.contains("points"))
        return;
    const Json& points = fields["points"];
    std::string pointsPath = PathField(entry.Path, "points");
    Reader.ExpectArray(points, pointsPath);
    if (points.size() > MAX_CURVE_POINTS)
        Reader.Fail(pointsPath, std::to_string(points.size()) + " points are too many (at most " +
                                    std::to_string(MAX_CURVE_POINTS) + ")");
    for (size_t i = 0; i < points.size(); ++i) {
        std::string path = PathIndex(pointsPath, i);
        Reader.ExpectObject(points[i], path);
        Reader.CheckFields(points[i], path, {"name", "position", "tension", "continuity", "bias", "linear"},
                           "a curve point");
        std::string name = entry.Name + "." + std::to_string(i);
        if (points[i].contains("name"))
            name = Reader.ReadName(points[i]["name"], PathField(path, "name"));
        ClaimName(name, path);
        CKObject* point = Context.CreateObject(CKCID_CURVEPOINT, name.c_str());
        if (!point)
            Reader.Fail(path, "the host could not create a curve point");
        Objects[name] = point;
        // Appended in array order, one for each JSON point, which LoadCurve depends on.
        entry.CurvePoints.push_back(static_cast<CKCurvePoint*>(point));
    }
}

// Shapes a curve whose points already exist. Fields left out keep the values the host gave the
// curve and its points at creation.
void SceneLoader::LoadCurve(const ObjectEntry& entry)
{
    const Json& fields = *entry.Fields;
    auto* curve = static_cast<CKCurve*>(entry.Object);
    // Just an explicit false has an effect: it closes the curve. A missing field or true leaves it
    // as it was created.
    if (fields.contains("open") && !Reader.ReadBool(fields["open"], PathField(entry.Path, "open")))
        curve->Close();
    if (fields.contains("steps"))
        curve->SetNumberOfSteps(static_cast<int>(
            Reader.ReadInteger(fields["steps"], PathField(entry.Path, "steps"), 1, MAX_CURVE_STEPS)));
    if (fields.contains("fitting"))
        curve->SetFittingCoef(Reader.ReadFloat(fields["fitting"], PathField(entry.Path, "fitting")));
    // CurvePoints is empty when the scene gives no "points", so the lookup inside the loop is
    // never made on a missing field.
    for (size_t i = 0; i < entry.CurvePoints.size(); ++i) {
        const Json& point = fields["points"][i];
        std::string path = PathIndex(PathField(entry.Path, "points"), i);
        CKCurvePoint* p = entry.CurvePoints[i];
        // The point joins the curve before its position is set, because the position is given
        // relative to the curve.
        if (curve->AddControlPoint(p) != CK_OK)
            Reader.Fail(path, "the host refused the point");
        // Positions are in the curve's frame, as every child's are in its parent's.
        if (point.contains("position"))
            p->SetPosition(Reader.ReadVector(point["position"], PathField(path, "position")), curve, FALSE);
        if (point.contains("tension"))
            p->SetTension(Reader.ReadFloat(point["tension"], PathField(path, "tension")));
        if (point.contains("continuity"))
            p->SetContinuity(Reader.ReadFloat(point["continuity"], PathField(path, "continuity")));
        if (point.contains("bias"))
            p->SetBias(Reader.ReadFloat(point["bias"], PathField(path, "bias")));
        if (point.contains("linear"))
            p->SetLinear(Reader.ReadBool(point["linear"], PathField(path, "linear")) ? TRUE : FALSE);
    }
}

void SceneLoader::ResolveCharacters()
{
    for (ObjectEntry& entry : Entries) {
        if (entry.Class != CKCID_CHARACTERPART)
            continue;
        // The result is dropped: the call is there to fail on a missing name or a wrong class.
        // LoadClassFields later casts the same object to CKCharacter without a test and relies on
        // this check.
        FindObjectOfClass(entry.CharacterName, PathField(entry.Path, "character"), CKCID_CHARACTER, "a Character");
        // A part hangs from its character unless the scene hangs it elsewhere (from another part).
        if (entry.ParentName.empty())
            entry.ParentName = entry.CharacterName;
    }
}

// Checks every parent and finds each entry's depth in one pass over the entries: a walk up from
// each entry stops at the first entry already done, and meeting an entry of the walk itself
// closes a cycle. Nothing is linked yet (LinkParents).
void SceneLoader::ResolveParents()
{
    // Built from Entries and not from Objects, since a parent is stored as an entry index. A curve
    // point has no entry and so cannot be a parent.
    std::map<std::string, size_t> byName;
    for (size_t i = 0; i < Entries.size(); ++i)
        byName[Entries[i].Name] = i;
    for (ObjectEntry& entry : Entries) {
        if (entry.ParentName.empty())
            continue;
        std::string path = PathField(entry.Path, "parent");
        auto it = byName.find(entry.ParentName);
        if (it == byName.end())
            Reader.Fail(path, "no object named \"" + entry.ParentName + "\"");
        const ObjectEntry& parent = Entries[it->second];
        if (!CKIsChildClassOf(parent.Object, CKCID_3DENTITY))
            Reader.Fail(path, "\"" + entry.ParentName + "\" is a " + ClassName(parent.Class) + ", not a 3D entity");
        // Signed, so that -1 can mark a root and end the walk below.
        entry.Parent = static_cast<long long>(it->second);
    }
    // ON_WALK marks entries of the current walk and DONE those of finished ones. Reaching the
    // first means a cycle; reaching the second means the depth above is already known.
    enum : unsigned char { UNSEEN, ON_WALK, DONE };
    std::vector<unsigned char> state(Entries.size(), UNSEEN);
    std::vector<size_t> walk;
    for (size_t i = 0; i < Entries.size(); ++i) {
        walk.clear();
        long long at = static_cast<long long>(i);
        // Visits an entry once over the whole pass, because none returns to UNSEEN. That keeps the
        // cost in line with the number of entries, even for one long chain.
        while (at >= 0 && state[static_cast<size_t>(at)] == UNSEEN) {
            state[static_cast<size_t>(at)] = ON_WALK;
            walk.push_back(static_cast<size_t>(at));
            at = Entries[static_cast<size_t>(at)].Parent;
        }
        if (at >= 0 && state[static_cast<size_t>(at)] == ON_WALK) {
            // The message starts where the cycle closes and leaves out the entries that merely
            // lead to it. With A under B, B under C and C under B, the walk is A, B, C and stops
            // at B: the chain reads B -> C -> B. An object that is its own parent gives A -> A.
            const ObjectEntry& first = Entries[static_cast<size_t>(at)];
            std::string chain = first.Name;
            for (size_t k = std::find(walk.begin(), walk.end(), static_cast<size_t>(at)) - walk.begin() + 1;
                 k < walk.size(); ++k)
                chain += " -> " + Entries[walk[k]].Name;
            Reader.Fail(PathField(first.Path, "parent"), "parent cycle: " + chain + " -> " + first.Name);
        }
        // Depths are handed out backwards, since the walk went from child to ancestor. For leaf,
        // middle, root the root gets 1, the middle 2 and the leaf 3. Had the walk stopped at a
        // finished entry of depth 2, its last item would get 3.
        size_t depth = at >= 0 ? Entries[static_cast<size_t>(at)].Depth : 0;
        for (size_t k = walk.size(); k-- > 0;) {
            Entries[walk[k]].Depth = ++depth;
            state[walk[k]] = DONE;
        }
    }
}

// Each entity's world placement, parents before children, must be in the engine's usable range
// (CK3dEntity::IsInUsableRange): the engine would drop it without a word.
void SceneLoader::CheckWorldPlacements()
{
    // Sorted by depth, so a parent's world matrix is ready before its children need it, and each
    // entity costs one multiplication.
    std::vector<size_t> order(Entries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t a, size_t b) { return Entries[a].Depth < Entries[b].Depth; });
    std::vector<MkMatrix> world(Entries.size(), MkMatrix::Identity());
    for (size_t i : order) {
        const ObjectEntry& entry = Entries[i];
        if (!CKIsChildClassOf(entry.Object, CKCID_3DENTITY))
            continue;
        const MkMatrix& local = static_cast<CK3dEntity*>(entry.Object)->GetLocalMatrix();
        // A root's local matrix is its world matrix, and PlaceObject has already checked it.
        if (entry.Parent < 0) {
            world[i] = local;
            continue;
        }
        // Each local matrix may pass alone while the product does not: a scale of 1e12 under
        // another of 1e12 comes to 1e24, past the 1e19 limit. A child at local x = 3 under a
        // parent at x = 10 with scale 2 gets world x = 16.
        Mk3DMultiplyMatrix(world[i], world[static_cast<size_t>(entry.Parent)], local);
        if (!CK3dEntity::IsInUsableRange(world[i]))
            Reader.Fail(entry.Path, "under \"" + entry.ParentName + "\" it would be placed beyond the engine's range "
                                    "(each axis and the position must add up to less than 1e19 in size)");
    }
}

// Links children to their parents, the deepest first: each parent is still a root when its
// children are linked to it.
void SceneLoader::LinkParents()
{
    std::vector<size_t> order;
    for (size_t i = 0; i < Entries.size(); ++i)
        if (Entries[i].Parent >= 0)
            order.push_back(i);
    // For root, middle and leaf, the leaf is linked to the middle first, and the middle to the
    // root after that. The order is the reverse of the one in CheckWorldPlacements.
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t a, size_t b) { return Entries[a].Depth > Entries[b].Depth; });
    for (size_t i : order) {
        const ObjectEntry& entry = Entries[i];
        auto* child = static_cast<CK3dEntity*>(entry.Object);
        auto* parent = static_cast<CK3dEntity*>(Entries[static_cast<size_t>(entry.Parent)].Object);
        // The local matrix stays as PlaceObject set it, so the entity moves along with its parent
        // instead of keeping its place in the world.
        if (!child->SetParent(parent, FALSE))
            Reader.Fail(PathField(entry.Path, "parent"), "the host refused \"" + entry.ParentName + "\" as parent");
    }
}

// Rows 0 to 2 hold the right, up and forward axes, row 3 the position. The steps go in the order
// orientation, scale, position, each building on the rows before it; an absent field leaves its
// part of the identity.
MkMatrix SceneLoader::ReadLocalMatrix(const Json& fields, const std::string& path) const
{
    MkMatrix local = MkMatrix::Identity();
    bool hasDir = fields.contains("dir"), hasUp = fields.contains("up");
    // "dir" and "up" count as one orientation together, so a scene giving both passes, while "dir"
    // with "euler" counts two and fails.
    int orientations = (hasDir || hasUp ? 1 : 0) + (fields.contains("euler") ? 1 : 0) +
                       (fields.contains("quaternion") ? 1 : 0);
    if (orientations > 1)
        Reader.Fail(path, "give one orientation: \"dir\" and \"up\", \"euler\" or \"quaternion\"");
    if (hasDir != hasUp)
        Reader.Fail(PathField(path, hasDir ? "up" : "dir"),
                    std::string("missing: \"") + (hasDir ? "dir" : "up") + "\" needs \"" + (hasDir ? "up" : "dir") +
                        "\" too");
    if (hasDir) {
        MkVector dir = Reader.ReadVector(fields["dir"], PathField(path, "dir"));
        MkVector up = Reader.ReadVector(fields["up"], PathField(path, "up"));
        // The squared length is compared, so 1e-12 refuses vectors shorter than about 1e-6, which
        // cannot be normalized reliably.
        if (dir.SquareMagnitude() < 1e-12f)
            Reader.Fail(PathField(path, "dir"), "a direction must not be zero");
        if (up.SquareMagnitude() < 1e-12f)
            Reader.Fail(PathField(path, "up"), "a direction must not be zero");
        dir.Normalize();
        // up x dir gives the right axis: (0,1,0) x (0,0,1) is (1,0,0), and dir x right then gives
        // (0,1,0) again, so this pair yields the identity. The given up need not be square to dir.
        MkVector right = CrossProduct(Normalize(up), dir);
        // Both vectors have length 1, so this is the squared sine of the angle between them. Below
        // 1e-8, an angle of about 0.006 degrees, no stable right axis can be derived.
        if (right.SquareMagnitude() < 1e-8f)
            Reader.Fail(PathField(path, "up"), "\"up\" must not be parallel to \"dir\"");
        // Needed because the cross product is shorter than 1 whenever up is not square to dir.
        right.Normalize();
        local.SetRow(0, right);
        local.SetRow(1, CrossProduct(dir, right)); // up made square to dir, in the plane of dir and up
        local.SetRow(2, dir);
    } else if (fields.contains("euler")) {
        MkVector angles = Reader.ReadVector(fields["euler"], PathField(path, "euler"));
        Mk3DMatrixFromEulerAngles(local, angles.x, angles.y, angles.z);
    } else if (fields.contains("quaternion")) {
        float q[4];
        Reader.ReadFloats(fields["quaternion"], PathField(path, "quaternion"), q, 4);
        float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        // Any clearly non-zero length is accepted and divided out, so (0, 0, 0, 2) means the same
        // as (0, 0, 0, 1). The negated test also refuses a NaN length.
        if (!(length > 1e-6f))
            Reader.Fail(PathField(path, "quaternion"), "a rotation quaternion must not be zero");
        MkQuaternionToMatrix(local, MkQuaternion(q[0] / length, q[1] / length, q[2] / length, q[3] / length));
    }
    // Multiplies each axis row by its own factor, so the scale acts along the object's own axes,
    // before its rotation. The position row is filled afterwards and stays unscaled.
    if (fields.contains("scale")) {
        MkVector scale = Reader.ReadVector(fields["scale"], PathField(path, "scale"));
        for (int axis = 0; axis < 3; ++axis)
            local.SetRow(axis, local.GetRow(axis) * scale[axis]);
    }
    if (fields.contains("position"))
        local.SetRow(3, Reader.ReadVector(fields["position"], PathField(path, "position")));
    // Restores the last column of an affine matrix, whatever the steps above left there.
    local.m[0][3] = local.m[1][3] = local.m[2][3] = 0.0f;
    local.m[3][3] = 1.0f;
    return local;
}

void SceneLoader::PlaceObject(const ObjectEntry& entry)
{
    const Json& fields = *entry.Fields;
    auto* entity = static_cast<CK3dEntity*>(entry.Object);
    // Placement is local to the parent, linked later with the local matrix kept. One beyond the
    // engine's usable range is refused here: the engine would drop it without a word.
    MkMatrix local = ReadLocalMatrix(fields, entry.Path);
    if (!CK3dEntity::IsInUsableRange(local)) {
        // Finds which field to blame: the position is tried alone on an identity matrix. If that
        // is already out of range, the message names "position", otherwise "scale".
        MkMatrix positionOnly = MkMatrix::Identity();
        positionOnly.SetRow(3, local.GetRow(3));
        bool position = !CK3dEntity::IsInUsableRange(positionOnly);
        Reader.Fail(position ? PathField(entry.Path, "position") : PathField(entry.Path, "scale"),
                    "beyond the engine's range (each axis and the position must add up to less than 1e19 in size)");
    }
    entity->SetLocalMatrix(local, FALSE);
    // Just an explicit false hides the entity; a missing field or true leaves its visibility
    // untouched.
    if (fields.contains("visible") && !Reader.ReadBool(fields["visible"], PathField(entry.Path, "visible")))
        entity->SetVisibility(VISIBILITY_HIDE);
}

// Reads what each class adds to the common fields. It runs after every object exists and is
// linked, so it may look up other entries, and it uses entry.Class, which tells a composite
// animation from a plain GlobalAnimation.
void SceneLoader::LoadClassFields(const ObjectEntry& entry)
{
    const Json& fields = *entry.Fields;
    const std::string& path = entry.Path;
    if (fields.contains("active")) {
        auto* sceneObject = static_cast<CKSceneObject*>(entry.Object);
        sceneObject->SetActiveInCurrentScene(Reader.ReadBool(fields["active"], PathField(path, "active")));
    }
    switch (entry.Class) {
    case CKCID_3DOBJECT:
    case CKCID_CHARACTERPART:
    case CKCID_PLACE:
        if (fields.contains("mesh")) {
            // The mesh gets the object's name with ".mesh" added, the name by which attribute
            // values can find it. That name is not claimed, so it does not take part in the check
            // for duplicates.
            CKMesh* mesh = LoadSceneMesh(Context, Reader, fields["mesh"], PathField(path, "mesh"), entry.Name + ".mesh");
            // Every mesh is the object's own (a model file is read again for each): the scene's
            // meshes together have a bound too.
            MeshVertices += static_cast<size_t>(mesh->GetVertexCount());
            MeshTriangles += static_cast<size_t>(mesh->GetFaceCount());
            if (MeshVertices > MAX_SCENE_VERTICES || MeshTriangles > MAX_SCENE_TRIANGLES)
                Reader.Fail(PathField(path, "mesh"), "the scene's meshes hold more than " +
                                                         std::to_string(MAX_SCENE_VERTICES) + " vertices or " +
                                                         std::to_string(MAX_SCENE_TRIANGLES) + " triangles in all");
            static_cast<CK3dEntity*>(entry.Object)->SetMesh(mesh);
        }
        // Placed already: the part's placement now is its rest placement.
        if (entry.Class == CKCID_CHARACTERPART)
            static_cast<CKCharacter*>(Objects[entry.CharacterName])
                ->AddPart(static_cast<CKCharacterPart*>(entry.Object));
        break;
    case CKCID_ENTITYANIMATION:
        LoadEntityAnimation(entry);
        break;
    case CKCID_COMPOSITEANIMATION:
        LoadCompositeAnimation(entry);
        break;
    case CKCID_FLATENTITY: {
        auto* flat = static_cast<CKFlatEntity*>(entry.Object);
        if (fields.contains("size")) {
            float size[2];
            Reader.ReadFloats(fields["size"], PathField(path, "size"), size, 2);
            // Zero is accepted for either side; negative sizes are refused.
            if (size[0] < 0.0f || size[1] < 0.0f)
                Reader.Fail(PathField(path, "size"), "a width and a height of 0 or more are expected");
            flat->SetSize(MkVector2(size[0], size[1]));
        }
        if (fields.contains("material"))
            flat->SetMaterial(LoadSceneMaterial(Context, Reader, fields["material"], PathField(path, "material"),
                                                entry.Name + ".material"));
        break;
    }
    case CKCID_CAMERA: {
        auto* camera = static_cast<CKCamera*>(entry.Object);
        if (fields.contains("fov")) {
            float fov = Reader.ReadFloat(fields["fov"], PathField(path, "fov"));
            // Written as a negation so that NaN fails too. The upper limit of 3.14 lies just under
            // pi, as a field of view of pi has no finite picture plane.
            if (!(fov > 0.0f && fov < 3.14f))
                Reader.Fail(PathField(path, "fov"), fields["fov"].dump() +
                                                        " is out of range (radians, more than 0 and less than pi)");
            camera->SetFieldOfView(fov);
        }
        // Starts from the camera's current distances, so that a scene giving just one of the two
        // is checked against the value the other really has.
        float nearPlane = camera->GetNearDistance(), farPlane = camera->GetFarDistance();
        if (fields.contains("near"))
            nearPlane = Reader.ReadFloat(fields["near"], PathField(path, "near"));
        if (fields.contains("far"))
            farPlane = Reader.ReadFloat(fields["far"], PathField(path, "far"));
        if (!(nearPlane > 0.0f))
            Reader.Fail(PathField(path, "near"), "the near distance must be more than 0");
        if (!(farPlane > nearPlane))
            Reader.Fail(PathField(path, "far"), "the far distance must be more than the near distance");
        // The camera keeps near < far at every step, so the order depends on where they move.
        if (nearPlane < camera->GetFarDistance()) {
            // The new near distance lies below the current far one, so near can move first. From 1
            // and 100 to 0.1 and 0.5, near goes to 0.1 and far then to 0.5.
            camera->SetNearDistance(nearPlane);
            camera->SetFarDistance(farPlane);
        } else {
            // The new near distance is at or past the current far one, so far has to make room
            // first. From 1 and 100 to 200 and 500, far goes to 500 before near goes to 200.
            camera->SetFarDistance(farPlane);
            camera->SetNearDistance(nearPlane);
        }
        if (fields.contains("aspect")) {
            const Json& aspect = fields["aspect"];
            std::string aspectPath = PathField(path, "aspect");
            if (!aspect.is_array() || aspect.size() != 2)
                Reader.Fail(aspectPath, "expected 2 numbers, got " + (aspect.is_array() ? std::to_string(aspect.size())
                                                                                        : DescribeJson(aspect)));
            // Each number is at least 1, so the ratio can be divided either way without meeting
            // zero.
            int width = static_cast<int>(Reader.ReadInteger(aspect[0], PathIndex(aspectPath, 0), 1, INT_MAX));
            int height = static_cast<int>(Reader.ReadInteger(aspect[1], PathIndex(aspectPath, 1), 1, INT_MAX));
            camera->SetAspectRatio(width, height);
        }
        break;
    }
    case CKCID_CURVE:
        LoadCurve(entry);
        break;
    case CKCID_GROUP: {
        if (!fields.contains("members"))
            break;
        auto* group = static_cast<CKGroup*>(entry.Object);
        const Json& members = fields["members"];
        std::string membersPath = PathField(path, "members");
        Reader.ExpectArray(members, membersPath);
        for (size_t i = 0; i < members.size(); ++i) {
            std::string memberPath = PathIndex(membersPath, i);
            std::string name = Reader.ReadName(members[i], memberPath);
            // Searches every named object, so curve points can be members as well as entries of
            // "objects".
            auto it = Objects.find(name);
            if (it == Objects.end())
                Reader.Fail(memberPath, "no object named \"" + name + "\"");
            // Compared by object, after the lookup, so that a group naming itself gets its own
            // message.
            if (it->second == group)
                Reader.Fail(memberPath, "a group cannot hold itself");
            if (!group->AddObject(it->second))
                Reader.Fail(memberPath, "\"" + name + "\" is listed twice");
        }
        break;
    }
    default:
        // The remaining classes, such as 3dEntity, Character and a GlobalAnimation without
        // "animations", have nothing more to read.
        break;
    }
}

// Both the entity and the length are required. The length has to be set before the keys are read,
// because LoadAnimationKeys takes it back from the animation to check each frame.
void SceneLoader::LoadEntityAnimation(const ObjectEntry& entry)
{
    const Json& fields = *entry.Fields;
    auto* animation = static_cast<CKEntityAnimation*>(entry.Object);
    std::string entityPath = PathField(entry.Path, "entity");
    if (!fields.contains("entity"))
        Reader.Fail(entry.Path, "missing \"entity\": the 3D entity the animation poses");
    std::string entityName = Reader.ReadName(fields["entity"], entityPath);
    animation->SetEntity(
        static_cast<CK3dEntity*>(FindObjectOfClass(entityName, entityPath, CKCID_3DENTITY, "a 3D entity")));

    std::string lengthPath = PathField(entry.Path, "length");
    if (!fields.contains("length"))
        Reader.Fail(entry.Path, "missing \"length\": the number of frames of the timeline");
    float length = Reader.ReadFloat(fields["length"], lengthPath);
    // The negated form refuses zero, negative values and NaN in one test.
    if (!(length > 0.0f && length <= MAX_ANIMATION_FRAMES))
        Reader.Fail(lengthPath, fields["length"].dump() + " is out of range (more than 0, at most " +
                                    std::to_string(static_cast<long>(MAX_ANIMATION_FRAMES)) + " frames)");
    animation->SetLength(length);
    if (fields.contains("keys"))
        LoadAnimationKeys(animation, fields["keys"], PathField(entry.Path, "keys"));
}

// Adds keys in file order. A key may set one, two or all three of position, rotation and scale, so
// the three tracks can have keys at different frames.
void SceneLoader::LoadAnimationKeys(CKEntityAnimation* animation, const Json& keys, const std::string& path)
{
    Reader.ExpectArray(keys, path);
    if (keys.size() > MAX_ANIMATION_KEYS)
        Reader.Fail(path, std::to_string(keys.size()) + " keys: at most " + std::to_string(MAX_ANIMATION_KEYS) +
                              " are allowed");
    float length = animation->GetLength();
    char lengthText[32];
    // %g writes a length of 120 as 120, where std::to_string would give 120.000000.
    std::snprintf(lengthText, sizeof lengthText, "%g", length);
    float previous = 0.0f;
    for (size_t i = 0; i < keys.size(); ++i) {
        std::string keyPath = PathIndex(path, i);
        const Json& key = keys[i];
        Reader.ExpectObject(key, keyPath);
        Reader.CheckFields(key, keyPath, {"frame", "position", "quaternion", "scale"}, "an animation key");
        std::string framePath = PathField(keyPath, "frame");
        if (!key.contains("frame"))
            Reader.Fail(keyPath, "missing \"frame\"");
        float frame = Reader.ReadFloat(key["frame"], framePath);
        if (!(frame >= 0.0f && frame <= length))
            Reader.Fail(framePath, key["frame"].dump() + " is out of range (0 to the length, " + lengthText + ")");
        // Two keys cannot share a frame. The first key is exempt because previous then holds a
        // starting value and not a real frame; without that, a first key at frame 0 would be
        // refused.
        if (i > 0 && !(frame > previous))
            Reader.Fail(framePath, "frames must rise from key to key");
        previous = frame;
        if (!key.contains("position") && !key.contains("quaternion") && !key.contains("scale"))
            Reader.Fail(keyPath, "a key gives at least one of \"position\", \"quaternion\" and \"scale\"");
        if (key.contains("position"))
            animation->SetPositionKey(frame, Reader.ReadVector(key["position"], PathField(keyPath, "position")));
        if (key.contains("quaternion")) {
            std::string quaternionPath = PathField(keyPath, "quaternion");
            float q[4];
            Reader.ReadFloats(key["quaternion"], quaternionPath, q, 4);
            // The four numbers are passed on without being normalized, unlike in ReadLocalMatrix;
            // the animation's return value decides whether they are usable.
            if (!animation->SetRotationKey(frame, MkQuaternion(q[0], q[1], q[2], q[3])))
                Reader.Fail(quaternionPath, "a rotation quaternion must not be zero");
        }
        if (key.contains("scale"))
            animation->SetScaleKey(frame, Reader.ReadVector(key["scale"], PathField(keyPath, "scale")));
    }
}

// The class is a composite just when "animations" is present, so the field can be read without a
// test. The animations named may stand before or after this entry, since they have all been
// created by now.
void SceneLoader::LoadCompositeAnimation(const ObjectEntry& entry)
{
    auto* composite = static_cast<CKCompositeAnimation*>(entry.Object);
    const Json& list = (*entry.Fields)["animations"];
    std::string path = PathField(entry.Path, "animations");
    Reader.ExpectArray(list, path);
    for (size_t i = 0; i < list.size(); ++i) {
        std::string itemPath = PathIndex(path, i);
        std::string name = Reader.ReadName(list[i], itemPath);
        CKObject* animation = FindObjectOfClass(name, itemPath, CKCID_ENTITYANIMATION, "an EntityAnimation");
        // A false result is taken to mean that the animation is already part of this composite.
        if (!composite->AddAnimation(static_cast<CKEntityAnimation*>(animation)))
            Reader.Fail(itemPath, "\"" + name + "\" is listed twice");
    }
}

// Accepts classes derived from cid too: a Camera passes where a 3D entity is asked for. The
// message names the object's own class, so the reader sees why it was refused.
CKObject* SceneLoader::FindObjectOfClass(const std::string& name, const std::string& path, CK_CLASSID cid,
                                         const char* what) const
{
    auto it = Objects.find(name);
    if (it == Objects.end())
        Reader.Fail(path, "no object named \"" + name + "\"");
    if (!CKIsChildClassOf(it->second, cid))
        Reader.Fail(path, "\"" + name + "\" is a " + ClassName(it->second->GetClassID()) + ", not " + what);
    return it->second;
}

// --- Attributes and portals --------------------------------------------------------------------------

// The member of a structure a scene key names: "mesh" for "Mesh", "active" for "Active?" (case
// and a trailing question mark do not count).
bool SameMemberName(const std::string& key, std::string member)
{
    // The question mark is dropped from the structure's name alone: the key "active" matches
    // "Active?", but "active?" does not, as its seven letters are compared with six.
    if (!member.empty() && member.back() == '?')
        member.pop_back();
    if (key.size() != member.size())
        return false;
    for (size_t i = 0; i < key.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(key[i])) != std::tolower(static_cast<unsigned char>(member[i])))
            return false;
    return true;
}

// Attaches each named attribute and then sets its value. The pass comes after LoadClassFields,
// because a value may name a mesh that was made there.
void SceneLoader::LoadAttributes(const ObjectEntry& entry)
{
    const Json& fields = *entry.Fields;
    if (!fields.contains("attributes"))
        return;
    const Json& attributes = fields["attributes"];
    std::string path = PathField(entry.Path, "attributes");
    Reader.ExpectObject(attributes, path);
    CKAttributeManager* manager = Context.GetAttributeManager();
    auto* object = static_cast<CKBeObject*>(entry.Object);
    for (auto it = attributes.begin(); it != attributes.end(); ++it) {
        std::string attributePath = PathField(path, it.key());
        int type = manager->GetAttributeTypeByName(it.key().c_str());
        if (type < 0) {
            std::vector<std::string> names;
            // Not every number below the count need be in use, so unregistered types are left out
            // of the list.
            for (int t = 0; t < manager->GetAttributeCount(); ++t)
                if (manager->IsRegistered(t))
                    names.push_back(manager->GetAttributeNameByType(t));
            Reader.Fail(attributePath, "unknown attribute \"" + it.key() + "\" (attributes: " + QuoteList(names) + ")");
        }
        if (!object->SetAttribute(type))
            Reader.Fail(attributePath, "the attribute \"" + it.key() + "\" does not suit a " + ClassName(entry.Class));
        // A null value attaches the attribute and keeps the value its parameter starts with.
        if (!it.value().is_null())
            SetAttributeValue(object->GetAttributeParameter(type), it.value(), attributePath);
    }
}

// An attribute's value: `{}` members by name for a structure, or a value of the attribute's
// type as a parameter takes it. Member values that are objects name any object of the scene,
// or a mesh as the player names them ("Wall.mesh").
void SceneLoader::SetAttributeValue(CKParameter* parameter, const Json& value, const std::string& path)
{
    // Works on a copy, so mesh names are usable in attribute values without entering Objects,
    // where owners or members would find them. emplace does not overwrite, so a scene object keeps
    // its name when a mesh has the same one.
    SceneObjectNames names = Objects;
    for (CK_ID id : Context.GetObjectsListByClassID(CKCID_MESH))
        if (CKObject* mesh = Context.GetObject(id); mesh && mesh->GetName()[0])
            names.emplace(mesh->GetName(), mesh);
    const CKParameterTypeDesc* type = parameter->GetTypeDesc();
    // A structure can also be given in another form than {}; such a value goes to
    // SetParameterFromJson whole, as do the values of the other kinds.
    if (!type || type->Kind != CKPARAMETERKIND_STRUCTURE || !value.is_object()) {
        SetParameterFromJson(Reader, *parameter, value, path, names);
        return;
    }
    // The data of a structure parameter is an array of object ids, one for each member parameter,
    // in the order of MemberNames. The index found below is therefore valid for both.
    const CK_ID* members = static_cast<const CK_ID*>(parameter->GetReadDataPtr());
    for (auto it = value.begin(); it != value.end(); ++it) {
        size_t member = 0;
        // Stops at the first matching member; reaching the end of the list means that the key
        // names none.
        while (member < type->MemberNames.size() && !SameMemberName(it.key(), type->MemberNames[member]))
            ++member;
        if (member == type->MemberNames.size())
            Reader.Fail(PathField(path, it.key()), "\"" + type->TypeName + "\" has no member \"" + it.key() +
                                                       "\" (members: " + QuoteList(type->MemberNames) + ")");
        auto* memberParameter = static_cast<CKParameter*>(Context.GetObject(members[member]));
        if (it.value().is_null()) {
            CK_ID none = 0; // no object
            // Null can mean "no object", which is written as id 0. A number or another plain
            // member has no such empty value, so null is refused there.
            if (memberParameter->GetTypeDesc()->Kind != CKPARAMETERKIND_OBJECT)
                Reader.Fail(PathField(path, it.key()), "a value is needed here");
            memberParameter->SetValue(&none);
            continue;
        }
        SetParameterFromJson(Reader, *memberParameter, it.value(), PathField(path, it.key()), names);
    }
}

// The object a name in the scene refers to, which must be of class `cid` (`what` names the
// class in the message).
CKObject* SceneLoader::NamedObject(const Json& value, const std::string& path, CK_CLASSID cid, const char* what) const
{
    return FindObjectOfClass(Reader.ReadName(value, path), path, cid, what);
}

// Runs after LoadObjects, since both places and the optional entity must exist. Members of the
// structure left out take their default: no entity, and a link that works both ways.
void SceneLoader::LoadPortals(const Json& list)
{
    CheckListSize(Reader, list, "portals", MAX_PORTALS, "portals");
    for (size_t i = 0; i < list.size(); ++i) {
        std::string path = PathIndex("portals", i);
        const Json& fields = list[i];
        Reader.ExpectObject(fields, path);
        Reader.CheckFields(fields, path, {"from", "to", "entity", "both_ways"}, "a portal");
        for (const char* side : {"from", "to"})
            if (!fields.contains(side))
                Reader.Fail(path, std::string("missing \"") + side + "\"");
        auto* from = static_cast<CKPlace*>(NamedObject(fields["from"], PathField(path, "from"), CKCID_PLACE, "a Place"));
        auto* to = static_cast<CKPlace*>(NamedObject(fields["to"], PathField(path, "to"), CKCID_PLACE, "a Place"));
        // Two names cannot lead to the same object, so this catches one place given on both sides.
        if (from == to)
            Reader.Fail(PathField(path, "to"), "a portal links two different places");
        CK3dEntity* entity = nullptr;
        if (fields.contains("entity")) {
            entity = static_cast<CK3dEntity*>(
                NamedObject(fields["entity"], PathField(path, "entity"), CKCID_3DENTITY, "a 3D entity"));
            // The flag is added to those already set, so that the entity keeps its other flags.
            entity->SetEntityFlags(entity->GetEntityFlags() | ENTITY_FLAG_PORTAL);
        }
        bool bothWays = true;
        if (fields.contains("both_ways"))
            bothWays = Reader.ReadBool(fields["both_ways"], PathField(path, "both_ways"));
        from->LinkPortal(to, entity, bothWays ? TRUE : FALSE);
    }
}

// --- Behaviours -------------------------------------------------------------------------------------

void SceneLoader::LoadBehaviors(const Json& list)
{
    CheckListSize(Reader, list, "behaviors", MAX_BEHAVIORS, "behaviours");
    for (size_t i = 0; i < list.size(); ++i)
        LoadBehavior(list[i], PathIndex("behaviors", i));
    // Waits until every behaviour has run its callbacks, so that references find the inputs and
    // outputs as they finally stand, in behaviours further down the list too.
    BindPendingSources();
}

// Returns the first input parameter with exactly that name, or -1. When several share a name, the
// later ones cannot be reached this way.
int SceneLoader::FindInputParameter(const CKBehavior* beh, const std::string& name)
{
    for (int i = 0; i < beh->GetInputParameterCount(); ++i)
        if (name == beh->GetInputParameter(i)->GetName())
            return i;
    return -1;
}

// The result is a position in the list from ItemNames. For the inputs, outputs and both kinds of
// parameter that is the host's own index; for "setting" it would count settings alone and not
// local parameters.
int SceneLoader::FindItem(const CKBehavior* beh, const char* kind, const std::string& name)
{
    std::vector<std::string> names = ItemNames(beh, kind);
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<int>(i);
    return -1;
}

// An "input" or "output" is an activation, while an "input parameter" or "output parameter"
// carries a value. Another kind yields an empty list. For the first four kinds the order is the
// host's, which FindItem relies on.
std::vector<std::string> SceneLoader::ItemNames(const CKBehavior* beh, const char* kind)
{
    std::vector<std::string> names;
    std::string k = kind;
    if (k == "input")
        for (int i = 0; i < beh->GetInputCount(); ++i)
            names.push_back(beh->GetInputName(i));
    else if (k == "output")
        for (int i = 0; i < beh->GetOutputCount(); ++i)
            names.push_back(beh->GetOutputName(i));
    else if (k == "input parameter")
        for (int i = 0; i < beh->GetInputParameterCount(); ++i)
            names.push_back(beh->GetInputParameter(i)->GetName());
    else if (k == "output parameter")
        for (int i = 0; i < beh->GetOutputParameterCount(); ++i)
            names.push_back(beh->GetOutputParameter(i)->GetName());
    else if (k == "setting")
        for (int i = 0; i < beh->GetLocalParameterCount(); ++i)
            if (beh->GetLocalParameter(i)->IsSetting())
                names.push_back(beh->GetLocalParameter(i)->GetName());
    return names;
}

CKParameterTypeDesc* SceneLoader::TypeByName(const std::string& name, const std::string& path) const
{
    CKParameterManager* manager = Context.GetParameterManager();
    CKParameterTypeDesc* type = manager->GetParameterTypeByName(name.c_str());
    // A type without a valid GUID is treated as unknown, and the list in the message leaves such
    // types out as well, so it never offers a name that would be refused.
    if (type && type->Guid.IsValid())
        return type;
    std::vector<std::string> names;
    for (int i = 0; i < manager->GetParameterTypesCount(); ++i)
        if (CKParameterTypeDesc* t = manager->GetParameterTypeDescription(i); t && t->Guid.IsValid())
            names.push_back(t->TypeName);
    // There is no return after this line: the method relies on Fail throwing.
    Reader.Fail(path, "unknown parameter type \"" + name + "\" (types: " + QuoteList(names) + ")");
}

// The order of the four numbered steps matters. Types and the layout come before the callbacks, so
// that these see the inputs as the scene declares them; plain values come after, because the
// callbacks may add, remove or retype inputs.
void SceneLoader::LoadBehavior(const Json& fields, const std::string& path)
{
    Reader.ExpectObject(fields, path);
    Reader.CheckFields(fields, path,
                       {"name", "behavior", "owner", "inputs", "settings", "locals", "version", "input_layout", "start",
                        "every_frame"},
                       "a behaviour");
    if (!fields.contains("name"))
        Reader.Fail(path, "missing \"name\"");
    std::string name = Reader.ReadName(fields["name"], PathField(path, "name"));
    ClaimName(name, path);
    if (!fields.contains("behavior"))
        Reader.Fail(path, "missing \"behavior\" (a declaration name, as `kinemora info` lists them)");
    std::string declarationName = Reader.ReadName(fields["behavior"], PathField(path, "behavior"));
    CKObjectDeclaration* declaration = Module.FindDeclaration(declarationName.c_str());
    if (!declaration)
        Reader.Fail(PathField(path, "behavior"), "unknown behaviour \"" + declarationName +
                                                     "\" (`kinemora info` lists the module's behaviours)");
    // The declaration can be known while its prototype could not be made, so the two cases have
    // separate messages. The steps below use the prototype without testing it again.
    if (!declaration->GetPrototype())
        Reader.Fail(PathField(path, "behavior"), "the module could not create the prototype of \"" +
                                                     declarationName + "\" (error " +
                                                     std::to_string(declaration->GetCreationResult()) + ")");

    // Stays null when the scene names no owner, and is passed on as null.
    CKBeObject* owner = nullptr;
    if (fields.contains("owner")) {
        std::string ownerPath = PathField(path, "owner");
        std::string ownerName = Reader.ReadName(fields["owner"], ownerPath);
        auto it = Objects.find(ownerName);
        if (it == Objects.end())
            Reader.Fail(ownerPath, "no object named \"" + ownerName + "\"");
        CK_CLASSID compatible = declaration->GetCompatibleClassId();
        // The first test makes the cast to CKBeObject valid; the second is the class the behaviour
        // itself asks for.
        if (!CKIsChildClassOf(it->second, CKCID_BEOBJECT) || !CKIsChildClassOf(it->second, compatible))
            Reader.Fail(ownerPath, "\"" + ownerName + "\" is a " + ClassName(it->second->GetClassID()) + ", but \"" +
                                       declarationName + "\" attaches to a " + ClassName(compatible));
        owner = static_cast<CKBeObject*>(it->second);
    }

    // (1) The behaviour as a saved file restores it: prototype, owner, version, input layout
    // and explicit input types.
    CKBehavior* beh = Context.CreateBehavior(declaration, name.c_str());
    if (!beh)
        Reader.Fail(PathField(path, "behavior"), "the host could not create \"" + declarationName + "\"");
    beh->SetOwner(owner);
    // Taken before the push, so it is the position of the new element. Activations, links and
    // references all identify the behaviour by it.
    int index = static_cast<int>(Out.Behaviors.size());
    Out.Behaviors.push_back({name, beh, beh->GetID()});
    BehaviorIndex[name] = index;

    // Set before the callbacks, so that a callback asking for the version sees the one from the
    // scene. The range is that of an unsigned 32-bit number.
    if (fields.contains("version"))
        beh->SetVersion(static_cast<CKDWORD>(Reader.ReadInteger(fields["version"], PathField(path, "version"), 0,
                                                                UINT32_MAX)));
    // Where each input the scene typed got its type, for the check once the callbacks ran.
    std::map<CK_ID, std::string> typePaths;
    if (fields.contains("input_layout"))
        ApplyInputLayout(beh, declaration->GetPrototype(), fields["input_layout"], PathField(path, "input_layout"),
                         typePaths);

    static const Json EMPTY_OBJECT = Json::object();
    // As in Load, a named empty constant keeps the conditional from copying the JSON object.
    const Json& inputs = fields.contains("inputs") ? fields["inputs"] : EMPTY_OBJECT;
    std::string inputsPath = PathField(path, "inputs");
    Reader.ExpectObject(inputs, inputsPath);
    // Remembered by id and not by name or index, because the callbacks may rename inputs or move
    // them before step 4 comes back to these.
    std::map<std::string, CK_ID> typedInputs;
    for (auto it = inputs.begin(); it != inputs.end(); ++it) {
        const Json& value = it.value();
        // Inputs given as a plain value, or through "from" or "share", have no "type" and wait for
        // step 4.
        if (!value.is_object() || !value.contains("type"))
            continue;
        std::string inputPath = PathField(inputsPath, it.key());
        Reader.CheckFields(value, inputPath, {"type", "value"}, "an input with an explicit type");
        CKParameterTypeDesc* type = TypeByName(Reader.ReadName(value["type"], PathField(inputPath, "type")),
                                               PathField(inputPath, "type"));
        int at = FindInputParameter(beh, it.key());
        if (at < 0)
            Reader.Fail(inputPath, "\"" + declarationName + "\" has no input parameter \"" + it.key() +
                                       "\" (input parameters: " + QuoteList(ItemNames(beh, "input parameter")) + ")");
        CKParameterIn* input = beh->GetInputParameter(at);
        // Retyped before its own source is ensured, so that the source can be made for the new
        // type.
        input->SetGUID(type->Guid, TRUE);
        input->EnsureOwnSource();
        typedInputs[it.key()] = input->GetID();
        typePaths[input->GetID()] = PathField(inputPath, "type");
    }

    // (2) Settings and saved local parameters; edited settings are announced.
    if (fields.contains("settings")) {
        const Json& settings = fields["settings"];
        std::string settingsPath = PathField(path, "settings");
        Reader.ExpectObject(settings, settingsPath);
        for (auto it = settings.begin(); it != settings.end(); ++it) {
            std::string settingPath = PathField(settingsPath, it.key());
            CKParameterLocal* setting = nullptr;
            // The second condition ends the search at the first setting of that name; local
            // parameters that are not settings are passed over even if the name fits.
            for (int i = 0; i < beh->GetLocalParameterCount() && !setting; ++i)
                if (beh->GetLocalParameter(i)->IsSetting() && it.key() == beh->GetLocalParameter(i)->GetName())
                    setting = beh->GetLocalParameter(i);
            if (!setting)
                Reader.Fail(settingPath, "\"" + declarationName + "\" has no setting \"" + it.key() +
                                             "\" (settings: " + QuoteList(ItemNames(beh, "setting")) + ")");
            if (it.value().is_null())
                Reader.Fail(settingPath, "a setting needs a value");
            // Object names are looked up in Objects, which holds no meshes, so a mesh name works
            // in an attribute value but not here.
            SetParameterFromJson(Reader, *setting, it.value(), settingPath, Objects);
        }
    }
    if (fields.contains("locals")) {
        const Json& locals = fields["locals"];
        std::string localsPath = PathField(path, "locals");
        Reader.ExpectObject(locals, localsPath);
        for (auto it = locals.begin(); it != locals.end(); ++it) {
            std::string localPath = PathField(localsPath, it.key());
            const std::string& key = it.key();
            // Nine digits at most, so the number is at most 999999999 and std::stoi cannot
            // overflow an int. Signs, spaces and an empty key leave the index at -1, which the
            // next test refuses.
            bool digits = !key.empty() && key.size() < 10 && key.find_first_not_of("0123456789") == std::string::npos;
            int localIndex = digits ? std::stoi(key) : -1;
            if (localIndex < 0 || localIndex >= beh->GetLocalParameterCount())
                Reader.Fail(localPath, "\"" + declarationName + "\" has " +
                                           std::to_string(beh->GetLocalParameterCount()) +
                                           " local parameters: \"locals\" is keyed by their index, from \"0\"");
            if (it.value().is_null())
                Reader.Fail(localPath, "a local parameter needs a value");
            // The index counts all local parameters, settings included, and this loop runs after
            // the settings: a value given here replaces one set by name for the same parameter.
            SetParameterFromJson(Reader, *beh->GetLocalParameter(localIndex), it.value(), localPath, Objects);
        }
    }
    // Sent after the locals are in place too, so the callback finds both groups complete, and
    // before MESSAGE_LOAD. Giving "locals" alone does not send it.
    if (fields.contains("settings"))
        beh->CallCallbackFunction(MESSAGE_SETTINGS_EDITED);

    // (3) Loaded.
    beh->CallCallbackFunction(MESSAGE_LOAD);
    // Comes after the callbacks, since one of them may have changed the types the behaviour reads.
    CheckReadableInputs(beh, declaration->GetPrototype(), typePaths);

    // (4) Input values, matched against the inputs as they stand after the callbacks.
    for (auto it = inputs.begin(); it != inputs.end(); ++it) {
        std::string inputPath = PathField(inputsPath, it.key());
        CKParameterIn* input = nullptr;
        const Json* value = &it.value();
        if (auto typed = typedInputs.find(it.key()); typed != typedInputs.end()) {
            CKObject* object = Context.GetObject(typed->second);
            // The id may no longer name an input of this behaviour: the parameter may be gone, or
            // may have been taken out and left without this owner. The three tests come before the
            // cast and the use.
            if (!object || object->GetClassID() != CKCID_PARAMETERIN ||
                static_cast<CKParameterIn*>(object)->GetOwner() != beh)
                Reader.Fail(inputPath, "the behaviour removed this input while loading");
            input = static_cast<CKParameterIn*>(object);
            if (!value->contains("value"))
                continue; // retyped only: it keeps the type's initial value
            value = &(*value)["value"];
        } else {
            // Looked up by name just now, so an input that a callback created, for instance after
            // a setting changed, can be given a value.
            int at = FindInputParameter(beh, it.key());
            if (at < 0)
                Reader.Fail(inputPath, "\"" + declarationName + "\" has no input parameter \"" + it.key() +
                                           "\" (input parameters: " + QuoteList(ItemNames(beh, "input parameter")) +
                                           ")");
            input = beh->GetInputParameter(at);
        }
        SetInputValue(input, *value, inputPath);
    }

    // Read last, because the activation inputs are also matched by name as the callbacks left
    // them.
    if (fields.contains("start"))
        ReadActivations(fields["start"], PathField(path, "start"), index, Out.Start);
    if (fields.contains("every_frame"))
        ReadActivations(fields["every_frame"], PathField(path, "every_frame"), index, Out.EveryFrame);
}

// Replaces the behaviour's input parameters with the scene's list. The list is read and checked
// completely before an input is removed, so a bad entry is reported while the behaviour still has
// its own inputs.
void SceneLoader::ApplyInputLayout(CKBehavior* beh, CKBehaviorPrototype* prototype, const Json& layout,
                                   const std::string& path, std::map<CK_ID, std::string>& typePaths)
{
    Reader.ExpectArray(layout, path);
    struct Declared {
        std::string Name;
        CKParameterTypeDesc* Type;
    };
    std::vector<Declared> declared;
    std::set<std::string> seen;
    if (layout.size() > MAX_INPUT_LAYOUT)
        Reader.Fail(path, std::to_string(layout.size()) + " inputs are too many (at most " +
                              std::to_string(MAX_INPUT_LAYOUT) + ")");
    for (size_t i = 0; i < layout.size(); ++i) {
        std::string itemPath = PathIndex(path, i);
        const Json& pair = layout[i];
        if (!pair.is_array() || pair.size() != 2)
            Reader.Fail(itemPath, "expected [name, type], got " + DescribeJson(pair));
        std::string name = Reader.ReadName(pair[0], PathIndex(itemPath, 0));
        // Names have to be unique within a layout, because the values in "inputs" are matched to
        // parameters by name.
        if (!seen.insert(name).second)
            Reader.Fail(PathIndex(itemPath, 0), "\"" + name + "\" is given twice");
        std::string typePath = PathIndex(itemPath, 1);
        declared.push_back({name, TypeByName(Reader.ReadName(pair[1], typePath), typePath)});
    }
    // Removes from the end, so the remaining indices do not shift, and destroys each parameter
    // once it is detached.
    while (beh->GetInputParameterCount() > 0)
        CKDestroyObject(beh->RemoveInputParameter(beh->GetInputParameterCount() - 1));
    for (size_t i = 0; i < declared.size(); ++i) {
        const Declared& d = declared[i];
        CKParameterIn* input = beh->CreateInputParameter(d.Name.c_str(), d.Type->Guid);
        // Each input of a layout is recorded as typed by the scene, so CheckReadableInputs
        // examines it after the callbacks.
        typePaths[input->GetID()] = PathIndex(PathIndex(path, i), 1);
        CKParameterLocal* source = input->EnsureOwnSource();
        // An input the prototype also declares, with the same type, starts from its default.
        for (const CKParameterDeclaration& p : prototype->GetInputParameters())
            if (source && p.Name == d.Name && p.Type == d.Type->Guid && p.HasDefault)
                source->SetStringValue(p.DefaultText.c_str());
    }
}

// A typed input or an input of a layout is refused unless the behaviour can read it: the host
// hands each input to the behaviour at the type the behaviour reads at its index (the
// prototype's, or its callback's when that took a saved layout as its own), and the value must
// reach it whole. An input the prototype declares by that name must also keep a type that
// reads as the declared one: a Float "Referential" fits the room of an object id, but is none.
void SceneLoader::CheckReadableInputs(const CKBehavior* beh, const CKBehaviorPrototype* prototype,
                                      const std::map<CK_ID, std::string>& typePaths) const
{
    for (int i = 0; i < beh->GetInputParameterCount(); ++i) {
        const CKParameterIn* input = beh->GetInputParameter(i);
        auto typed = typePaths.find(input->GetID());
        const CKParameterTypeDesc* type = input->GetTypeDesc();
        const CKParameterTypeDesc* reader = beh->GetInputReadType(i);
        // Skips inputs whose type the scene did not give, and those whose type is exactly the one
        // read, which need no conversion.
        if (typed == typePaths.end() || type == reader)
            continue;
        const std::string& path = typed->second;
        std::string what = "\"" + std::string(beh->GetPrototypeName()) + "\" reads input " + std::to_string(i) +
                           " (\"" + input->GetName() + "\")";
        // The behaviour reads nothing at this index, so a value there would have no effect; the
        // scene is refused and the extra input is named.
        if (!reader)
            Reader.Fail(path, "\"" + std::string(beh->GetPrototypeName()) + "\" reads no input " + std::to_string(i) +
                                  " (\"" + input->GetName() + "\"): the layout has more inputs than it reads");
        if (!CKValueFitsReader(type, reader))
            Reader.Fail(path, what + " as a " + reader->TypeName + ", which a " + type->TypeName + " does not fit");
        // The test above goes by index; this one goes by name, so an input moved to another place
        // is still held to the type it was declared with.
        for (const CKParameterDeclaration& declaration : prototype->GetInputParameters()) {
            if (declaration.Name != input->GetName() || declaration.Type == type->Guid)
                continue;
            const CKParameterTypeDesc* declared =
                Context.GetParameterManager()->GetParameterTypeDescription(declaration.Type);
            // Plain values pass when they are no larger than the declared type: 4 bytes fit where
            // 12 are declared, but not the reverse. Objects pass when their class is the declared
            // one or derives from it. Other kinds pass just when the type is the declared one,
            // which the loop has skipped already.
            bool readable = declared && type->Kind == declared->Kind &&
                            (type->Kind == CKPARAMETERKIND_PLAIN   ? type->Size <= declared->Size
                             : type->Kind == CKPARAMETERKIND_OBJECT ? CKIsChildClassOf(type->ObjectClass,
                                                                                      declared->ObjectClass) != 0
                                                                    : false);
            if (!readable)
                Reader.Fail(path, "\"" + declaration.Name + "\" of \"" + beh->GetPrototypeName() + "\" is a " +
                                      (declared ? declared->TypeName : std::string("parameter")) +
                                      ", which cannot be read from a " + type->TypeName);
        }
    }
}

// Handles four forms: null, "from", "share" and a literal value. The first and last take effect at
// once, while the two references are queued for BindPendingSources, as the behaviour they name may
// not be loaded yet.
void SceneLoader::SetInputValue(CKParameterIn* input, const Json& value, const std::string& path)
{
    if (value.is_null()) {
        input->SetDirectSource(nullptr); // no source: the behaviour keeps its fallback
        return;
    }
    if (value.is_object() && value.contains("from")) {
        Reader.CheckFields(value, path, {"from"}, "an input fed by an output");
        PendingSources.push_back({input->GetID(), Reader.ReadName(value["from"], PathField(path, "from")),
                                  PathField(path, "from"), false});
        return;
    }
    if (value.is_object() && value.contains("share")) {
        Reader.CheckFields(value, path, {"share"}, "an input that shares another input's value");
        PendingSources.push_back({input->GetID(), Reader.ReadName(value["share"], PathField(path, "share")),
                                  PathField(path, "share"), true});
        return;
    }
    // A literal is written to a source belonging to the input itself. Null here means that no such
    // source could be made, and there is nowhere to store the value.
    CKParameterLocal* source = input->EnsureOwnSource();
    if (!source)
        Reader.Fail(path, "the input has no known type");
    SetParameterFromJson(Reader, *source, value, path, Objects);
}

// Turns input names into pairs of behaviour and input index, appended in the order listed. Input 0
// of behaviour 2 becomes {2, 0}. An empty list adds nothing, and a name given twice is kept twice.
void SceneLoader::ReadActivations(const Json& list, const std::string& path, int behavior,
                                  std::vector<SceneActivation>& out)
{
    Reader.ExpectArray(list, path);
    CKBehavior* beh = Out.Behaviors[behavior].Behavior;
    for (size_t i = 0; i < list.size(); ++i) {
        std::string itemPath = PathIndex(path, i);
        std::string name = Reader.ReadName(list[i], itemPath);
        int input = FindItem(beh, "input", name);
        if (input < 0)
            Reader.Fail(itemPath, "\"" + Out.Behaviors[behavior].Name + "\" has no input \"" + name + "\" (inputs: " +
                                      QuoteList(ItemNames(beh, "input")) + ")");
        out.push_back({behavior, input});
    }
}

void SceneLoader::ResolveReference(const std::string& text, const std::string& path, const char* kind, int& behavior,
                                   int& item) const
{
    // Every dot may end the behaviour's name; the first split naming both a behaviour and one
    // of its items wins. Failing that, the message speaks of the longest behaviour name found.
    int foundBehavior = -1;
    // For "Door.Left.Open" the first split tries behaviour "Door" with item "Left.Open", and the
    // second "Door.Left" with "Open". When both would fit, the shorter behaviour name wins.
    for (size_t dot = text.find('.'); dot != std::string::npos; dot = text.find('.', dot + 1)) {
        auto it = BehaviorIndex.find(text.substr(0, dot));
        if (it == BehaviorIndex.end())
            continue;
        int at = FindItem(Out.Behaviors[it->second].Behavior, kind, text.substr(dot + 1));
        if (at >= 0) {
            behavior = it->second;
            item = at;
            return;
        }
        // The splits move to the right, so the last behaviour noted here has the longest name.
        foundBehavior = it->second;
    }
    size_t lastDot = text.rfind('.');
    // Without a dot the loop never ran, so the message shows the expected form. The first letter
    // is enough to choose it, as the kinds passed in start with "input" or "output".
    if (lastDot == std::string::npos)
        Reader.Fail(path, std::string("expected \"behaviour.") + (kind[0] == 'i' ? "Input" : "Output") + "\", got \"" +
                              text + "\"");
    if (foundBehavior < 0)
        Reader.Fail(path, "no behaviour named \"" + text.substr(0, lastDot) + "\"");
    const SceneBehavior& found = Out.Behaviors[foundBehavior];
    // Skips the behaviour's name and the dot after it, so the item is quoted just as the scene
    // wrote it, further dots included.
    Reader.Fail(path, "\"" + found.Name + "\" has no " + kind + " \"" + text.substr(found.Name.size() + 1) + "\" (" +
                          kind + "s: " + QuoteList(ItemNames(found.Behavior, kind)) + ")");
}

// Works through the queue in the order the inputs were read. behavior and item are filled by
// ResolveReference, which fails when it finds no match, so both are valid indices afterwards.
void SceneLoader::BindPendingSources()
{
    for (const PendingSource& pending : PendingSources) {
        int behavior = 0, item = 0;
        if (pending.Share) {
            ResolveReference(pending.Reference, pending.Path, "input parameter", behavior, item);
            auto* input = static_cast<CKParameterIn*>(Context.GetObject(pending.Input));
            CKParameterIn* other = Out.Behaviors[behavior].Behavior->GetInputParameter(item);
            if (other == input)
                Reader.Fail(pending.Path, "an input cannot share its own value");
            // The share is kept whatever the two types: a read converts as it does from a source.
            if (input->ShareSourceWith(other) != CK_OK)
                Reader.Fail(pending.Path, "\"" + pending.Reference + "\" shares this input's value already: the "
                                                                    "shares would go round in a loop");
            continue;
        }
        ResolveReference(pending.Reference, pending.Path, "output parameter", behavior, item);
        CKParameterOut* output = Out.Behaviors[behavior].Behavior->GetOutputParameter(item);
        auto* input = static_cast<CKParameterIn*>(Context.GetObject(pending.Input));
        const CKParameterTypeDesc* to = input->GetTypeDesc();
        const CKParameterTypeDesc* from = output->GetTypeDesc();
        // The host reads across types only between plain values and between objects.
        bool compatible = to && from &&
                          (to == from || (to->Kind == CKPARAMETERKIND_PLAIN && from->Kind == CKPARAMETERKIND_PLAIN) ||
                           (to->Kind == CKPARAMETERKIND_OBJECT && from->Kind == CKPARAMETERKIND_OBJECT));
        if (!compatible)
            Reader.Fail(pending.Path, "a " + (to ? to->TypeName : std::string("untyped")) +
                                          " input cannot read \"" + pending.Reference + "\", a " +
                                          (from ? from->TypeName : std::string("untyped")) + " output");
        input->SetDirectSource(output);
    }
}

// --- Links and render -------------------------------------------------------------------------------

void SceneLoader::LoadLinks(const Json& list)
{
    CheckListSize(Reader, list, "links", MAX_LINKS, "links");
    for (size_t i = 0; i < list.size(); ++i) {
        std::string path = PathIndex("links", i);
        const Json& fields = list[i];
        Reader.ExpectObject(fields, path);
        Reader.CheckFields(fields, path, {"from", "to", "delay"}, "a link");
        for (const char* side : {"from", "to"})
            if (!fields.contains(side))
                Reader.Fail(path, std::string("missing \"") + side + "\"");
        SceneLink link;
        ResolveReference(Reader.ReadName(fields["from"], PathField(path, "from")), PathField(path, "from"), "output",
                         link.FromBehavior, link.FromOutput);
        ResolveReference(Reader.ReadName(fields["to"], PathField(path, "to")), PathField(path, "to"), "input",
                         link.ToBehavior, link.ToInput);
        if (fields.contains("delay"))
            link.Delay =
                static_cast<int>(Reader.ReadInteger(fields["delay"], PathField(path, "delay"), 0, MAX_LINK_DELAY));
        Out.Links.push_back(link);
    }
}

// Runs last in Load, when the cameras exist. The behaviours have run their load callbacks by then,
// before this render context was made.
void SceneLoader::LoadRender(const Json& render)
{
    Reader.ExpectObject(render, "render");
    Reader.CheckFields(render, "render", {"camera", "width", "height"}, "a render context");
    int width = 640, height = 480;
    if (render.contains("width"))
        width = static_cast<int>(Reader.ReadInteger(render["width"], "render.width", 1, MAX_PICTURE_SIDE));
    if (render.contains("height"))
        height = static_cast<int>(Reader.ReadInteger(render["height"], "render.height", 1, MAX_PICTURE_SIDE));
    // Each side may be within its own limit while the product is not. Multiplying as long long
    // keeps the product from overflowing an int before it is compared.
    if (static_cast<long long>(width) * height > MAX_PICTURE_PIXELS)
        Reader.Fail("render", std::to_string(width) + " x " + std::to_string(height) + " pixels are too many (at most " +
                                  std::to_string(MAX_PICTURE_PIXELS) + ")");
    // Stays null when the scene names no camera, and null is then attached as the view camera.
    CKCamera* camera = nullptr;
    if (render.contains("camera")) {
        std::string name = Reader.ReadName(render["camera"], "render.camera");
        auto it = Objects.find(name);
        if (it == Objects.end())
            Reader.Fail("render.camera", "no object named \"" + name + "\"");
        if (!CKIsChildClassOf(it->second, CKCID_CAMERA))
            Reader.Fail("render.camera", "\"" + name + "\" is a " + ClassName(it->second->GetClassID()) +
                                             ", not a Camera");
        camera = static_cast<CKCamera*>(it->second);
    }
    auto* renderContext = static_cast<CKRenderContext*>(Context.CreateObject(CKCID_RENDERCONTEXT));
    renderContext->Resize(width, height);
    renderContext->AttachViewCamera(camera);
    // The context and Out are given the same render context, so behaviours and the player refer to
    // one object.
    Context.SetPlayerRenderContext(renderContext);
    Out.RenderContext = renderContext;
}

} // namespace

// Returns true with error untouched, or false with a message in error. Just these two exceptions
// are caught; another kind would pass through to the caller. After false, both scene and context
// may be partly filled and should not be played.
bool LoadScene(CKContext& context, const LoadedModule& module, const Json& document, const std::string& fileName,
               Scene& scene, std::string& error)
{
    SceneLoader loader(context, module, fileName, scene);
    try {
        loader.Load(document);
    } catch (const SceneError& e) {
        error = e.Message;
        return false;
    } catch (const std::bad_alloc&) {
        // Every size is bounded, but together they may still ask for more than the machine has.
        error = fileName + ": not enough memory to load it";
        return false;
    }
    return true;
}
