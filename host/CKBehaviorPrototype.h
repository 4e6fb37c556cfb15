// Behaviour prototypes (what a behaviour declares: inputs, outputs, parameters, settings,
// function, callback, flags) and object declarations (how a plug-in announces a behaviour).
#pragma once

#include "host/CKDefines.h"
#include "host/XArray.h"

#include <memory>
#include <string>
#include <vector>

struct CKBehaviorContext;
class CKBehaviorPrototype;

typedef int (*CKBEHAVIORFCT)(const CKBehaviorContext& behContext);
typedef int (*CKBEHAVIORCALLBACKFCT)(const CKBehaviorContext& behContext);
typedef CKERROR (*CKDLL_CREATEPROTOFUNCTION)(CKBehaviorPrototype** prototype);

// One declared parameter. HasDefault is false for "none": the parameter then starts with the
// type's initial value.
struct CKParameterDeclaration {
    std::string Name;
    CKGUID Type;
    std::string DefaultText;
    bool HasDefault = false;
    bool IsSetting = false; // local parameters only
    // The name the parameter has once the behaviour is loaded, where its load callback renames
    // it (the declared name stays for what was saved under it); empty when it keeps Name.
    // Scenes give the parameter under this name, and the reference describes it so.
    std::string LoadedName;
    const std::string& GetLoadedName() const { return LoadedName.empty() ? Name : LoadedName; }
};

class CKBehaviorPrototype {
public:
    explicit CKBehaviorPrototype(const char* name) : Name(name ? name : "") {}

    const char* GetName() const { return Name.c_str(); }

    // Each Declare call returns the index of the new item within its kind. Settings share the
    // local parameters' index sequence.
    int DeclareInput(const char* name);
    int DeclareOutput(const char* name);
    int DeclareInputParameter(const char* name, CKGUID type, const char* defaultText = nullptr);
    int DeclareOutputParameter(const char* name, CKGUID type, const char* defaultText = nullptr);
    int DeclareLocalParameter(const char* name, CKGUID type, const char* defaultText = nullptr);
    int DeclareSetting(const char* name, CKGUID type, const char* defaultText = nullptr);
    // Names input parameter `index` as loading the behaviour renames it (see LoadedName).
    // Nothing for an index out of range or a null name.
    void SetInputParameterLoadedName(int index, const char* name);

    void SetFlags(CKDWORD flags) { Flags = flags; }
    CKDWORD GetFlags() const { return Flags; }
    void SetBehaviorFlags(CKDWORD flags) { BehaviorFlags = flags; }
    CKDWORD GetBehaviorFlags() const { return BehaviorFlags; }
    void SetFunction(CKBEHAVIORFCT function) { Function = function; }
    CKBEHAVIORFCT GetFunction() const { return Function; }
    void SetBehaviorCallbackFct(CKBEHAVIORCALLBACKFCT callback, CKDWORD mask = CALLBACK_MASK_ALL,
                                void* argument = nullptr)
    {
        Callback = callback;
        CallbackMask = mask;
        CallbackArgument = argument;
    }
    CKBEHAVIORCALLBACKFCT GetBehaviorCallbackFct() const { return Callback; }
    CKDWORD GetBehaviorCallbackMask() const { return CallbackMask; }
    void* GetBehaviorCallbackArg() const { return CallbackArgument; }

    const std::vector<std::string>& GetInputs() const { return Inputs; }
    const std::vector<std::string>& GetOutputs() const { return Outputs; }
    const std::vector<CKParameterDeclaration>& GetInputParameters() const { return InputParameters; }
    const std::vector<CKParameterDeclaration>& GetOutputParameters() const { return OutputParameters; }
    const std::vector<CKParameterDeclaration>& GetLocalParameters() const { return LocalParameters; }

private:
    std::string Name;
    std::vector<std::string> Inputs, Outputs;
    std::vector<CKParameterDeclaration> InputParameters, OutputParameters, LocalParameters;
    CKDWORD Flags = PROTOTYPE_FLAG_NONE;
    CKDWORD BehaviorFlags = BEHAVIOR_FLAG_NONE;
    CKBEHAVIORFCT Function = nullptr;
    CKBEHAVIORCALLBACKFCT Callback = nullptr;
    CKDWORD CallbackMask = 0;
    void* CallbackArgument = nullptr;
};

// A new prototype, owned by whoever stores it (the declaration that asked for it). Null only
// when the host fails to allocate one.
CKBehaviorPrototype* CreateCKBehaviorPrototype(const char* name);

class CKObjectDeclaration {
public:
    explicit CKObjectDeclaration(const char* name) : Name(name ? name : "") {}

    const char* GetName() const { return Name.c_str(); }
    void SetDescription(const char* description) { Description = description ? description : ""; }
    const char* GetDescription() const { return Description.c_str(); }
    void SetCategory(const char* category) { Category = category ? category : ""; }
    const char* GetCategory() const { return Category.c_str(); }
    void SetType(int type) { Type = type; }
    int GetType() const { return Type; }
    void SetGuid(CKGUID guid) { Guid = guid; }
    CKGUID GetGuid() const { return Guid; }
    void SetAuthorGuid(CKGUID guid) { AuthorGuid = guid; }
    CKGUID GetAuthorGuid() const { return AuthorGuid; }
    void SetAuthorName(const char* name) { AuthorName = name ? name : ""; }
    const char* GetAuthorName() const { return AuthorName.c_str(); }
    void SetVersion(CKDWORD version) { Version = version; }
    CKDWORD GetVersion() const { return Version; }
    void SetCreationFunction(CKDLL_CREATEPROTOFUNCTION function) { CreationFunction = function; }
    CKDLL_CREATEPROTOFUNCTION GetCreationFunction() const { return CreationFunction; }
    void SetCompatibleClassId(CK_CLASSID cid) { CompatibleClassId = cid; }
    CK_CLASSID GetCompatibleClassId() const { return CompatibleClassId; }

    // The prototype, made by the creation function on first request and kept. Null when there
    // is no creation function or it failed (a later request tries again).
    CKBehaviorPrototype* GetPrototype();
    // Result of the last call of the creation function (0 or an error such as -6).
    CKERROR GetCreationResult() const { return CreationResult; }

private:
    std::string Name, Description, Category, AuthorName;
    int Type = 0;
    CKGUID Guid, AuthorGuid;
    CKDWORD Version = 0;
    CKDLL_CREATEPROTOFUNCTION CreationFunction = nullptr;
    CK_CLASSID CompatibleClassId = 0;
    std::unique_ptr<CKBehaviorPrototype> Prototype;
    CKERROR CreationResult = 0;
};

// A new declaration, owned by the array it is stored in (the host deletes the array's entries).
CKObjectDeclaration* CreateCKObjectDeclaration(const char* name);
void CKStoreDeclaration(XObjectDeclarationArray* declarations, CKObjectDeclaration* declaration);
