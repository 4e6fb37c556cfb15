// Scene loading, behaviours: each made from the module's declarations and loaded as a saved
// file would load it, its inputs typed and given values, sources or shares, its start and
// every-frame activations; then the references between behaviours and the script links.
#include "host/CKBehavior.h"
#include "host/CKBehaviorPrototype.h"
#include "host/CKContext.h"
#include "host/CKParameter.h"
#include "host/CKParameterManager.h"
#include "player/app/ModuleLoader.h"
#include "player/json/Text.h"
#include "player/scene/Limits.h"
#include "player/scene/SceneLoaderInternal.h"

#include <set>

// --- Behaviours -------------------------------------------------------------------------------------

void SceneLoader::LoadBehaviors(const Json& list)
{
    // The limit is checked before the reserve, so memory is not set aside for a list that is too
    // long.
    CheckListSize(Reader, list, "behaviors", MAX_BEHAVIORS, "behaviours");
    Out.Behaviors.reserve(Out.Behaviors.size() + list.size());
    for (size_t i = 0; i < list.size(); ++i)
        LoadBehavior(list[i], PathIndex("behaviors", i));
    // Sources are bound once the whole list is loaded, because a "from" or "share" may name a
    // behaviour further down the list, and because the parameters of each behaviour are settled
    // only after its callbacks have run.
    BindPendingSources();
}

// Returns the first input parameter whose name matches exactly, or -1. If two inputs have the same
// name, the second cannot be reached this way.
int SceneLoader::FindInputParameter(const CKBehavior* beh, const std::string& name)
{
    for (int i = 0; i < beh->GetInputParameterCount(); ++i)
        if (name == beh->GetInputParameterName(i))
            return i;
    return -1;
}

// Returns a position in the list that ItemNames builds for `kind`, or -1. For inputs, outputs and
// their parameters this is also the host's index. For "setting" it is not, since ItemNames leaves
// out the locals that are not settings, so LoadBehavior searches the settings itself.
int SceneLoader::FindItem(const CKBehavior* beh, const char* kind, const std::string& name)
{
    std::vector<std::string> names = ItemNames(beh, kind);
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<int>(i);
    return -1;
}

std::vector<std::string> SceneLoader::DeclarationNames() const
{
    std::vector<std::string> names;
    for (CKObjectDeclaration* declaration : Module.GetDeclarations())
        names.push_back(declaration->GetName());
    return names;
}

// `kind` is both the selector here and a word in the error messages, so its spelling matters in
// both places. A kind not listed here gives an empty list, and FindItem then answers -1 for every
// name.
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
            names.push_back(beh->GetInputParameterName(i));
    else if (k == "output parameter")
        for (int i = 0; i < beh->GetOutputParameterCount(); ++i)
            names.push_back(beh->GetOutputParameter(i)->GetName());
    else if (k == "setting")
        for (int i = 0; i < beh->GetLocalParameterCount(); ++i)
            if (beh->IsLocalParameterSetting(i))
                names.push_back(beh->GetLocalParameterName(i));
    return names;
}

// Never returns null: an unknown name ends in Reader.Fail, which does not come back, so callers
// use the result without a check. A type found by name but with an invalid GUID counts as unknown,
// since inputs are typed by GUID.
CKParameterTypeDesc* SceneLoader::TypeByName(const std::string& name, const std::string& path) const
{
    CKParameterManager* manager = Context.GetParameterManager();
    CKParameterTypeDesc* type = manager->GetParameterTypeByName(name.c_str());
    if (type && type->Guid.IsValid())
        return type;
    // The message lists only types with a valid GUID, so each name it offers passes the test
    // above.
    std::vector<std::string> names;
    for (int i = 0; i < manager->GetParameterTypesCount(); ++i)
        if (CKParameterTypeDesc* t = manager->GetParameterTypeDescription(i); t && t->Guid.IsValid())
            names.push_back(t->TypeName);
    Reader.Fail(path, "unknown parameter type \"" + name + "\" (types: " + QuoteList(names) + ")");
}

// The order of the steps matters. Input types and the layout come first, then settings and locals,
// then the callbacks, and only then input values and activations, because the callbacks may change
// which inputs exist. Inputs fed by other behaviours are only noted here, and BindPendingSources
// connects them later.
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
        Reader.Fail(PathField(path, "behavior"), "unknown behaviour \"" + declarationName + "\"" +
                                                     DidYouMean(declarationName, DeclarationNames()) +
                                                     " (`kinemora info` lists the module's behaviours)");
    // A declaration can be found and still have no prototype. This test must stay ahead of
    // ApplyInputLayout and CheckReadableInputs, which both use the prototype without checking it.
    if (!declaration->GetPrototype())
        Reader.Fail(PathField(path, "behavior"), "the module could not create the prototype of \"" +
                                                     declarationName + "\" (error " +
                                                     std::to_string(declaration->GetCreationResult()) + ")");

    // Stays null when the scene gives no "owner", and SetOwner is then called with null.
    CKBeObject* owner = nullptr;
    if (fields.contains("owner")) {
        std::string ownerPath = PathField(path, "owner");
        std::string ownerName = Reader.ReadName(fields["owner"], ownerPath);
        auto it = Objects.find(ownerName);
        if (it == Objects.end())
            Reader.Fail(ownerPath, "no object named \"" + ownerName + "\"" + DidYouMeanKey(ownerName, Objects));
        // Two classes are tested: the declaration's compatible class, which is the behaviour's own
        // demand, and CKCID_BEOBJECT, which makes the cast to CKBeObject below valid whatever
        // class the declaration names.
        CK_CLASSID compatible = declaration->GetCompatibleClassId();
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
    // Taken before the push, so it is the position this behaviour is about to get. BehaviorIndex,
    // the activations and the links all refer to the behaviour by this number, so entries of
    // Out.Behaviors must not be reordered or removed afterwards.
    int index = static_cast<int>(Out.Behaviors.size());
    Out.Behaviors.push_back({name, beh, beh->GetID()});
    BehaviorIndex[name] = index;

    // Set before any callback runs, so the callbacks see the saved version and not the one the
    // behaviour was created with. The range keeps the number within 32 bits for the cast.
    if (fields.contains("version"))
        beh->SetVersion(static_cast<CKDWORD>(Reader.ReadInteger(fields["version"], PathField(path, "version"), 0,
                                                                UINT32_MAX)));
    // Where each input the scene typed got its type, for the check once the callbacks ran.
    std::map<CK_ID, std::string> typePaths;
    // The layout replaces the input list, so it goes before the explicit types below, which can
    // then retype an input of the layout. In that case typePaths keeps the later path, that of the
    // explicit type.
    if (fields.contains("input_layout"))
        ApplyInputLayout(beh, declaration->GetPrototype(), fields["input_layout"], PathField(path, "input_layout"),
                         typePaths);

    // A static object gives the reference below something that outlives the expression. With no
    // "inputs" in the scene, both loops over them simply run zero times.
    static const Json EMPTY_OBJECT = Json::object();
    const Json& inputs = fields.contains("inputs") ? fields["inputs"] : EMPTY_OBJECT;
    std::string inputsPath = PathField(path, "inputs");
    Reader.ExpectObject(inputs, inputsPath);
    // Maps the scene's name to the input's id. A callback may rename or move an input, and the id
    // still finds it in step (4).
    std::map<std::string, CK_ID> typedInputs;
    for (auto it = inputs.begin(); it != inputs.end(); ++it) {
        const Json& value = it.value();
        // Plain values and the "from" and "share" forms are left for step (4). Their names are not
        // checked yet either, since a callback may still create the input they mean.
        if (!value.is_object() || !value.contains("type"))
            continue;
        std::string inputPath = PathField(inputsPath, it.key());
        // "from" and "share" may not stand beside "type", but they may stand inside "value":
        // {"type": "Float", "value": {"from": "A.Out"}} retypes the input here, and step (4)
        // passes the inner object to SetInputValue.
        Reader.CheckFields(value, inputPath, {"type", "value"}, "an input with an explicit type");
        CKParameterTypeDesc* type = TypeByName(Reader.ReadName(value["type"], PathField(inputPath, "type")),
                                               PathField(inputPath, "type"));
        int at = FindInputParameter(beh, it.key());
        if (at < 0)
            Reader.Fail(inputPath, "\"" + declarationName + "\" has no input parameter \"" + it.key() +
                                       "\"" + DidYouMean(it.key(), ItemNames(beh, "input parameter")) +
                                       " (input parameters: " + QuoteList(ItemNames(beh, "input parameter")) + ")");
        CKParameterIn* input = beh->GetInputParameter(at);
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
            // The index wanted here is that of the local parameter, as LoadLocalParameterValue
            // takes it. With locals [a, setting b], the setting "b" is 1, while its place among
            // the settings alone is 0. The `setting < 0` condition stops the loop at the first
            // match.
            int setting = -1;
            for (int i = 0; i < beh->GetLocalParameterCount() && setting < 0; ++i)
                if (beh->IsLocalParameterSetting(i) && it.key() == beh->GetLocalParameterName(i))
                    setting = i;
            if (setting < 0)
                Reader.Fail(settingPath, "\"" + declarationName + "\" has no setting \"" + it.key() +
                                             "\"" + DidYouMean(it.key(), ItemNames(beh, "setting")) +
                                             " (settings: " + QuoteList(ItemNames(beh, "setting")) + ")");
            if (it.value().is_null())
                Reader.Fail(settingPath, "a setting needs a value");
            LoadSceneValue(Reader, beh->GetLocalParameterType(setting), it.value(), settingPath, Objects,
                           [&](const CKLoadedValue& value) { return beh->LoadLocalParameterValue(setting, value); });
        }
    }
    // Locals are loaded after the settings, so a local parameter that is also a setting ends with
    // the value from "locals" when the scene gives both.
    if (fields.contains("locals")) {
        const Json& locals = fields["locals"];
        std::string localsPath = PathField(path, "locals");
        Reader.ExpectObject(locals, localsPath);
        for (auto it = locals.begin(); it != locals.end(); ++it) {
            std::string localPath = PathField(localsPath, it.key());
            const std::string& key = it.key();
            // At most nine digits are accepted, so the largest key, 999999999, still fits an int
            // and std::stoi cannot throw. An empty key, "-1" or "1a" gives -1 and is refused below
            // with the out-of-range indices. "01" is read as 1.
            bool digits = !key.empty() && key.size() < 10 && key.find_first_not_of("0123456789") == std::string::npos;
            int localIndex = digits ? std::stoi(key) : -1;
            if (localIndex < 0 || localIndex >= beh->GetLocalParameterCount())
                Reader.Fail(localPath, "\"" + declarationName + "\" has " +
                                           std::to_string(beh->GetLocalParameterCount()) +
                                           " local parameters: \"locals\" is keyed by their index, from \"0\"");
            if (it.value().is_null())
                Reader.Fail(localPath, "a local parameter needs a value");
            LoadSceneValue(Reader, beh->GetLocalParameterType(localIndex), it.value(), localPath, Objects,
                           [&](const CKLoadedValue& value) { return beh->LoadLocalParameterValue(localIndex, value); });
        }
    }
    // Sent once, after all settings and locals have their values, so the callback never sees half
    // of them. The field's presence is enough: an empty "settings" object sends it too.
    if (fields.contains("settings"))
        beh->CallCallbackFunction(MESSAGE_SETTINGS_EDITED);

    // (3) Loaded.
    beh->CallCallbackFunction(MESSAGE_LOAD);
    // Comes after the callbacks, which may change the type the behaviour reads at an index, and
    // before the values, so a type that does not fit is reported at the path of the type.
    CheckReadableInputs(beh, declaration->GetPrototype(), typePaths);

    // (4) Input values, matched against the inputs as they stand after the callbacks.
    for (auto it = inputs.begin(); it != inputs.end(); ++it) {
        std::string inputPath = PathField(inputsPath, it.key());
        int at = -1;
        const Json* value = &it.value();
        // Inputs given a type in step (1) are found again by id; the others are looked up by name
        // further down.
        if (auto typed = typedInputs.find(it.key()); typed != typedInputs.end()) {
            // The callbacks may have destroyed the input or detached it from the behaviour. The
            // class is tested before the cast, and the owner after it, so only a live input of
            // this same behaviour gets through.
            CKObject* object = Context.GetObject(typed->second);
            if (!object || object->GetClassID() != CKCID_PARAMETERIN ||
                static_cast<CKParameterIn*>(object)->GetOwner() != beh)
                Reader.Fail(inputPath, "the behaviour removed this input while loading");
            // A typed input has its handle: every input has one once any was retyped.
            for (int i = 0; i < beh->GetInputParameterCount() && at < 0; ++i)
                if (beh->GetInputParameter(i) == object)
                    at = i;
            if (!value->contains("value"))
                continue; // retyped only: it keeps the type's initial value
            // From here on a typed input is treated like any other, with the inner "value" in
            // place of the whole object.
            value = &(*value)["value"];
        } else {
            // The first lookup of this name, so it can match an input that a callback has just
            // added, and it fails for one that a callback has removed or renamed.
            at = FindInputParameter(beh, it.key());
            if (at < 0)
                Reader.Fail(inputPath, "\"" + declarationName + "\" has no input parameter \"" + it.key() +
                                           "\"" + DidYouMean(it.key(), ItemNames(beh, "input parameter")) +
                                           " (input parameters: " +
                                           QuoteList(ItemNames(beh, "input parameter")) + ")");
        }
        SetInputValue(beh, at, *value, inputPath);
    }

    // Activation names are resolved last, against the behaviour inputs that exist after the
    // callbacks.
    if (fields.contains("start"))
        ReadActivations(fields["start"], PathField(path, "start"), index, Out.Start);
    if (fields.contains("every_frame"))
        ReadActivations(fields["every_frame"], PathField(path, "every_frame"), index, Out.EveryFrame);
}

// Works in two passes: every [name, type] pair is read and checked first, and only then are the
// prototype's inputs removed and the new ones created in the order of the layout. An empty layout
// leaves the behaviour with no input parameters.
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
        // insert reports false for a name already in the set. Unique names matter because inputs
        // are later looked up by name, and a second one of the same name could not be reached.
        if (!seen.insert(name).second)
            Reader.Fail(PathIndex(itemPath, 0), "\"" + name + "\" is given twice");
        std::string typePath = PathIndex(itemPath, 1);
        declared.push_back({name, TypeByName(Reader.ReadName(pair[1], typePath), typePath)});
    }
    // Removes from the end, so the indices of the remaining inputs do not shift.
    // RemoveInputParameter hands the parameter back, and it is destroyed here.
    while (beh->GetInputParameterCount() > 0)
        CKDestroyObject(beh->RemoveInputParameter(beh->GetInputParameterCount() - 1));
    for (size_t i = 0; i < declared.size(); ++i) {
        const Declared& d = declared[i];
        CKParameterIn* input = beh->CreateInputParameter(d.Name.c_str(), d.Type->Guid);
        // Records the place of the type within the pair (element 1), so CheckReadableInputs can
        // point at the type and not at the whole layout.
        typePaths[input->GetID()] = PathIndex(PathIndex(path, i), 1);
        // May be null, in which case the default is skipped. The types must match below because
        // the default is text in the syntax of the declared type.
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
    if (typePaths.empty())
        return; // nothing typed: every input has the type it is read as
    for (int i = 0; i < beh->GetInputParameterCount(); ++i) {
        const CKParameterIn* input = beh->GetInputParameter(i);
        auto typed = typePaths.find(input->GetID());
        const CKParameterTypeDesc* type = input->GetTypeDesc();
        // Null when the behaviour reads nothing at this index, as with an input beyond the last
        // one it reads; that case gets its own message below.
        const CKParameterTypeDesc* reader = beh->GetInputReadType(i);
        // Inputs the scene did not type are passed over. Types are compared by the address of
        // their descriptors, and an input whose type is the one read at its index needs no further
        // test.
        if (typed == typePaths.end() || type == reader)
            continue;
        const std::string& path = typed->second;
        std::string what = "\"" + std::string(beh->GetPrototypeName()) + "\" reads input " + std::to_string(i) +
                           " (\"" + input->GetName() + "\")";
        if (!reader)
            Reader.Fail(path, "\"" + std::string(beh->GetPrototypeName()) + "\" reads no input " + std::to_string(i) +
                                  " (\"" + input->GetName() + "\"): the layout has more inputs than it reads");
        // This compares with the type read at the index. The loop below compares with the type
        // declared under the same name, which may stand at another index once a layout has moved
        // it.
        if (!CKValueFitsReader(type, reader))
            Reader.Fail(path, what + " as a " + reader->TypeName + ", which a " + type->TypeName + " does not fit");
        for (const CKParameterDeclaration& declaration : prototype->GetInputParameters()) {
            if (declaration.Name != input->GetName() || declaration.Type == type->Guid)
                continue;
            const CKParameterTypeDesc* declared =
                Context.GetParameterManager()->GetParameterTypeDescription(declaration.Type);
            // Both types must be of the same kind. A plain type must be no larger than the
            // declared one: 4 bytes pass for a declared 12, but 12 do not pass for a declared 4.
            // An object type's class must be the declared class or derive from it. Any other kind
            // is refused, as is a declared type the host does not know.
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

// Tells the forms of an input value apart: null, {"from": ...}, {"share": ...}, or a value of the
// input's type. An object with neither key goes on to LoadSceneValue as a value. One with both
// keys is refused by the field check of the "from" branch.
void SceneLoader::SetInputValue(CKBehavior* beh, int at, const Json& value, const std::string& path)
{
    if (value.is_null()) {
        beh->GetInputParameter(at)->SetDirectSource(nullptr); // no source: the behaviour keeps its fallback
        return;
    }
    if (value.is_object() && value.contains("from")) {
        Reader.CheckFields(value, path, {"from"}, "an input fed by an output");
        // Keeps the input's id and the path for messages. The reference is not looked up yet,
        // since the behaviour it names may not be loaded.
        PendingSources.push_back({beh->GetInputParameter(at)->GetID(),
                                  Reader.ReadName(value["from"], PathField(path, "from")), PathField(path, "from"),
                                  false});
        return;
    }
    if (value.is_object() && value.contains("share")) {
        Reader.CheckFields(value, path, {"share"}, "an input that shares another input's value");
        // The same record with the last field true, which makes BindPendingSources look among
        // input parameters instead of output parameters.
        PendingSources.push_back({beh->GetInputParameter(at)->GetID(),
                                  Reader.ReadName(value["share"], PathField(path, "share")), PathField(path, "share"),
                                  true});
        return;
    }
    if (!beh->GetInputParameterType(at))
        Reader.Fail(path, "the input has no known type");
    // Reads its own source from now on (as EnsureOwnSource makes it), which takes the value.
    LoadSceneValue(Reader, beh->GetInputParameterType(at), value, path, Objects,
                   [&](const CKLoadedValue& loaded) { return beh->LoadInputParameterValue(at, loaded); });
}

// Appends to `out` in list order, as pairs of behaviour and input index. An input named twice is
// appended twice.
void SceneLoader::ReadActivations(const Json& list, const std::string& path, int behavior,
                                  std::vector<SceneActivation>& out)
{
    Reader.ExpectArray(list, path);
    // The behaviour must already be in Out.Behaviors, so LoadBehavior adds it there before it
    // reads the activations.
    CKBehavior* beh = Out.Behaviors[behavior].Behavior;
    for (size_t i = 0; i < list.size(); ++i) {
        std::string itemPath = PathIndex(path, i);
        std::string name = Reader.ReadName(list[i], itemPath);
        int input = FindItem(beh, "input", name);
        if (input < 0)
            Reader.Fail(itemPath, "\"" + Out.Behaviors[behavior].Name + "\" has no input \"" + name + "\"" +
                                      DidYouMean(name, ItemNames(beh, "input")) + " (inputs: " +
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
    // For "A.B.C" this tries behaviour "A" with item "B.C", then behaviour "A.B" with item "C".
    // The outputs are written only on a match.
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
        // Dots are visited from left to right, so a later assignment always stands for a longer
        // name.
        foundBehavior = it->second;
    }
    // Must come before the substr calls below, which need a dot to cut at. Testing the first
    // letter of `kind` is enough, since "input" and "input parameter" share it.
    size_t lastDot = text.rfind('.');
    if (lastDot == std::string::npos)
        Reader.Fail(path, std::string("expected \"behaviour.") + (kind[0] == 'i' ? "Input" : "Output") + "\", got \"" +
                              text + "\"");
    // No prefix named a behaviour, so the text up to the last dot is taken as the intended name:
    // "A.B.C" is reported as no behaviour "A.B".
    if (foundBehavior < 0)
        Reader.Fail(path, "no behaviour named \"" + text.substr(0, lastDot) + "\"" +
                              DidYouMeanKey(text.substr(0, lastDot), BehaviorIndex));
    const SceneBehavior& found = Out.Behaviors[foundBehavior];
    // The item is what follows the behaviour's name and its dot, hence the size plus one.
    Reader.Fail(path, "\"" + found.Name + "\" has no " + kind + " \"" + text.substr(found.Name.size() + 1) + "\"" +
                          DidYouMean(text.substr(found.Name.size() + 1), ItemNames(found.Behavior, kind)) + " (" +
                          kind + "s: " + QuoteList(ItemNames(found.Behavior, kind)) + ")");
}

// Connects the inputs that SetInputValue noted, in the order they were noted. It needs
// BehaviorIndex to be complete, so it runs after the last LoadBehavior.
void SceneLoader::BindPendingSources()
{
    for (const PendingSource& pending : PendingSources) {
        int behavior = 0, item = 0;
        if (pending.Share) {
            ResolveReference(pending.Reference, pending.Path, "input parameter", behavior, item);
            auto* input = static_cast<CKParameterIn*>(Context.GetObject(pending.Input));
            CKParameterIn* other = Out.Behaviors[behavior].Behavior->GetInputParameter(item);
            // Sharing with itself is caught here for a clearer message than the one about loops
            // below.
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
        // Either type may be null. Such a pair is refused even if both are null, and the message
        // then says "untyped".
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

// --- Links ------------------------------------------------------------------------------------------

void SceneLoader::LoadLinks(const Json& list)
{
    // Links refer to behaviours by name, so they can only be read after LoadBehaviors has filled
    // BehaviorIndex.
    CheckListSize(Reader, list, "links", MAX_LINKS, "links");
    for (size_t i = 0; i < list.size(); ++i) {
        std::string path = PathIndex("links", i);
        const Json& fields = list[i];
        Reader.ExpectObject(fields, path);
        Reader.CheckFields(fields, path, {"from", "to", "delay"}, "a link");
        // Both ends are required, and this is tested before either is read below.
        for (const char* side : {"from", "to"})
            if (!fields.contains(side))
                Reader.Fail(path, std::string("missing \"") + side + "\"");
        SceneLink link;
        // A "from" names an output and a "to" names an input of a behaviour, which may be the same
        // one on both sides. Each reference is turned into a pair of indices, so the link no
        // longer depends on names.
        ResolveReference(Reader.ReadName(fields["from"], PathField(path, "from")), PathField(path, "from"), "output",
                         link.FromBehavior, link.FromOutput);
        ResolveReference(Reader.ReadName(fields["to"], PathField(path, "to")), PathField(path, "to"), "input",
                         link.ToBehavior, link.ToInput);
        // Without the field the link keeps the default of SceneLink, one frame. A delay of 0 in
        // the same frame has to be asked for.
        if (fields.contains("delay"))
            link.Delay =
                static_cast<int>(Reader.ReadInteger(fields["delay"], PathField(path, "delay"), 0, MAX_LINK_DELAY));
        Out.Links.push_back(link);
    }
}
