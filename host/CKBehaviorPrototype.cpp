// Prototypes and declarations.
#include "host/CKBehaviorPrototype.h"

#include <new>

namespace {

// Collects what a behaviour declares into a prototype's lists, and creates prototypes and the
// object declarations that build them on demand. Parameters of every kind pass through Declare,
// which turns null texts into empty strings, and each Declare method returns the position of the
// entry it has just appended. An object declaration runs its creation function when GetPrototype
// is first called, then owns the result and returns the same pointer from there on.
CKParameterDeclaration Declare(const char* name, CKGUID type, const char* defaultText, bool setting)
{
    CKParameterDeclaration declaration;
    declaration.Name = name ? name : "";
    declaration.Type = type;
    // Keeps "no default" apart from an empty one: null gives false and "" gives true, though
    // DefaultText is empty in both cases.
    declaration.HasDefault = defaultText != nullptr;
    declaration.DefaultText = defaultText ? defaultText : "";
    declaration.IsSetting = setting;
    return declaration;
}

} // namespace

int CKBehaviorPrototype::DeclareInput(const char* name)
{
    Inputs.emplace_back(name ? name : "");
    return static_cast<int>(Inputs.size()) - 1;
}

int CKBehaviorPrototype::DeclareOutput(const char* name)
{
    Outputs.emplace_back(name ? name : "");
    return static_cast<int>(Outputs.size()) - 1;
}

int CKBehaviorPrototype::DeclareInputParameter(const char* name, CKGUID type, const char* defaultText)
{
    InputParameters.push_back(Declare(name, type, defaultText, false));
    return static_cast<int>(InputParameters.size()) - 1;
}

void CKBehaviorPrototype::SetInputParameterLoadedName(int index, const char* name)
{
    if (name && index >= 0 && static_cast<size_t>(index) < InputParameters.size())
        InputParameters[static_cast<size_t>(index)].LoadedName = name;
}

int CKBehaviorPrototype::DeclareOutputParameter(const char* name, CKGUID type, const char* defaultText)
{
    OutputParameters.push_back(Declare(name, type, defaultText, false));
    return static_cast<int>(OutputParameters.size()) - 1;
}

int CKBehaviorPrototype::DeclareLocalParameter(const char* name, CKGUID type, const char* defaultText)
{
    LocalParameters.push_back(Declare(name, type, defaultText, false));
    return static_cast<int>(LocalParameters.size()) - 1;
}

int CKBehaviorPrototype::DeclareSetting(const char* name, CKGUID type, const char* defaultText)
{
    // Settings are appended among the locals, so after two local parameters the first setting gets
    // index 2.
    LocalParameters.push_back(Declare(name, type, defaultText, true));
    return static_cast<int>(LocalParameters.size()) - 1;
}

CKBehaviorPrototype* CreateCKBehaviorPrototype(const char* name)
{
    return new (std::nothrow) CKBehaviorPrototype(name);
}

CKBehaviorPrototype* CKObjectDeclaration::GetPrototype()
{
    if (Prototype || !CreationFunction)
        return Prototype.get();
    CKBehaviorPrototype* prototype = nullptr;
    CreationResult = CreationFunction(&prototype);
    // A zero result with a null pointer also counts as no prototype. Prototype then stays empty,
    // which is what makes the next request call the function again.
    if (CreationResult == 0 && prototype)
        Prototype.reset(prototype);
    else
        delete prototype; // a failing creation function may still have handed something back
    return Prototype.get();
}

CKObjectDeclaration* CreateCKObjectDeclaration(const char* name) { return new (std::nothrow) CKObjectDeclaration(name); }

void CKStoreDeclaration(XObjectDeclarationArray* declarations, CKObjectDeclaration* declaration)
{
    // Ownership passes to the array here; with a null array nothing is stored and the declaration
    // stays with the caller.
    if (declarations && declaration)
        declarations->PushBack(declaration);
}
