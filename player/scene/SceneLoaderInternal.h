// The scene loader's state and steps, shared by the files that build a scene: SceneLoader.cpp
// (the scene's own fields, the render context), SceneObjectLoader.cpp (objects, attributes,
// portals) and SceneBehaviorLoader.cpp (behaviours, their inputs, references and links).
// Only those files include it; the player's interface is SceneLoader.h.
#pragma once

#include "host/CKDefines.h"
#include "math/MkMatrix.h"
#include "player/json/Text.h"
#include "player/scene/ParameterValues.h"
#include "player/scene/Scene.h"
#include "player/scene/SceneJson.h"
#include "player/scene/SceneImport.h"
#include "player/scene/SceneMeshes.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

class CKBehavior;
class CKBehaviorPrototype;
class CKContext;
class CKCurvePoint;
class CKEntityAnimation;
class CKObject;
class CKParameter;
class CKParameterIn;
struct CKParameterTypeDesc;
class LoadedModule;

// One entry of "objects" while the scene is built.
struct ObjectEntry {
    const Json* Fields = nullptr;
    std::string Path;
    std::string Name;
    CK_CLASSID Class = CKCID_3DENTITY;
    CKObject* Object = nullptr;
    std::string ParentName; // empty: none
    long long Parent = -1;  // index of the parent's entry
    size_t Depth = 1;       // 1 for a root
    std::vector<CKCurvePoint*> CurvePoints; // a curve's points, made with it
    std::string CharacterName; // a character part's character
    const ImportedNode* Imported = nullptr; // a node of an imported file's tree: placed by its matrix
};

// A `{"from": "behaviour.Output"}` or `{"share": "behaviour.Input"}` input, bound once every
// behaviour exists.
struct PendingSource {
    CK_ID Input = 0;
    std::string Reference;
    std::string Path;
    bool Share = false; // shares another input's value rather than reading an output
};

class SceneLoader {
public:
    SceneLoader(CKContext& context, const LoadedModule& module, const std::string& fileName, Scene& scene)
        : Context(context), Module(module), Reader(fileName), Out(scene)
    {
        Out.FileName = fileName;
    }

    void Load(const Json& root);
    void SetWarningsAreErrors(bool strict) { Reader.SetWarningsAreErrors(strict); }

private:
    void LoadSettings(const Json& root);
    void LoadObjects(const Json& list);
    void CreateObject(ObjectEntry& entry);
    void ImportNodeTree(size_t entry);
    void ResolveCharacters();
    void ResolveParents();
    void CheckWorldPlacements();
    void LinkParents();
    void PlaceObject(const ObjectEntry& entry);
    void LoadClassFields(const ObjectEntry& entry);
    void CreateCurvePoints(ObjectEntry& entry);
    void LoadCurve(const ObjectEntry& entry);
    void PlaceCurvePoint(const ObjectEntry& curve, CKCurvePoint* point, const MkVector& position,
                         const std::string& path);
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
    // Input `at` of `beh`: its handle is made only for what needs one (no source, a source or
    // a share to bind later); a value is written through the behaviour.
    void SetInputValue(CKBehavior* beh, int at, const Json& value, const std::string& path);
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
    // The names of the module's declarations, for "did you mean".
    std::vector<std::string> DeclarationNames() const;

    // Shared by every part of the loader. A list of the scene holds at most `limit` items.
    static void CheckListSize(const SceneReader& reader, const Json& list, const std::string& path, size_t limit,
                              const char* items);
    // The names, quoted and joined with commas; "none" for no name.
    static std::string QuoteList(const std::vector<std::string>& names);

    CKContext& Context;
    const LoadedModule& Module;
    SceneReader Reader;
    Scene& Out;

    std::map<std::string, std::string> NamePaths; // every name -> where it was given
    SceneObjectNames Objects;
    std::vector<ObjectEntry> Entries;
    // What imports made: each file's nodes, and the fields their entries are created from.
    std::deque<std::vector<ImportedNode>> ImportedTrees;
    std::deque<Json> ImportedFields;
    std::map<std::string, int> BehaviorIndex;
    std::vector<PendingSource> PendingSources;
    size_t MeshVertices = 0, MeshTriangles = 0; // in every mesh made so far
    ModelFileCache ModelFiles;                   // model files read so far
};
