// `kinemora info`: plug-in records and declarations, readable or as JSON.
#include "player/reference/Info.h"

#include "host/CKBehaviorPrototype.h"
#include "host/CKContext.h"
#include "host/CKObject.h"
#include "host/CKParameterManager.h"
#include "player/app/ModuleLoader.h"
#include "player/json/Text.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <sstream>

namespace {

// Renders what a loaded module declares, as indented text or as JSON, from the same records and
// declarations. The text form puts names beside raw flag and class numbers through the small
// helpers here; the JSON form keeps those numbers and writes GUIDs as text. Both take the plug-in
// records first and the declarations second, and both carry on past a declaration without a
// prototype, giving its creation result instead. Names of parameter types come from the context's
// parameter manager, and a type it does not know appears by its GUID.
std::string PluginTypeName(CKDWORD type)
{
    switch (type) {
    case PLUGIN_TYPE_BEHAVIORS:
        return "behaviours";
    case PLUGIN_TYPE_MANAGER:
        return "manager";
    default:
        return "type " + std::to_string(type);
    }
}

// The number is written in full and the known bits are named after it, so a value with only
// unnamed bits still reads "(none)". Each name brings a leading blank, and substr(1) drops the
// first one.
std::string PrototypeFlagsText(CKDWORD flags)
{
    std::string names;
    if (flags & PROTOTYPE_FLAG_NORMAL)
        names += " normal";
    if (flags & PROTOTYPE_FLAG_OBSOLETE)
        names += " obsolete";
    return std::to_string(flags) + (names.empty() ? " (none)" : " (" + names.substr(1) + ")");
}

// Works like PrototypeFlagsText, but the number is in hexadecimal and the separator is two
// characters long, hence substr(2). A new flag name must start with ", " as well.
std::string BehaviorFlagsText(CKDWORD flags)
{
    std::string names;
    if (flags & BEHAVIOR_FLAG_HAS_TARGET)
        names += ", has target";
    if (flags & BEHAVIOR_FLAG_RESHAPES_INPUTS)
        names += ", reshapes inputs";
    return Hex(flags) + (names.empty() ? " (none)" : " (" + names.substr(2) + ")");
}

// A class without a known name is shown by its number alone.
std::string ClassText(CK_CLASSID cid)
{
    const char* name = CKClassIDToString(cid);
    return std::to_string(cid) + (name ? std::string(" (") + name + ")" : "");
}

// `settings` only turns on the "[setting]" mark; it filters nothing. The title waits for the first
// parameter, so an empty list writes nothing at all.
void WriteParameters(std::ostringstream& out, CKContext& context, const char* title,
                     const std::vector<CKParameterDeclaration>& parameters, bool settings)
{
    bool any = false;
    for (size_t i = 0; i < parameters.size(); ++i) {
        const CKParameterDeclaration& p = parameters[i];
        if (!any) {
            out << "     " << title << ":\n";
            any = true;
        }
        char line[256];
        std::string type = ParameterTypeName(context, p.Type);
        // snprintf cuts the text at the buffer's size, so a very long name is shortened and does
        // not overrun. The default text may be long and goes straight to the stream below instead.
        std::snprintf(line, sizeof line, "       %2zu %-28s %s", i, p.Name.empty() ? "(unnamed)" : p.Name.c_str(),
                      type.c_str());
        out << line;
        // Pads the type to 18 characters so that the defaults line up: "Float" gets 13 blanks, and
        // a type of 18 or more gets one.
        if (p.HasDefault)
            out << std::string(type.size() < 18 ? 18 - type.size() : 1, ' ') << "\"" << p.DefaultText << "\"";
        if (settings && p.IsSetting)
            out << "  [setting]";
        out << "\n";
    }
}

// The names are quoted, so an input really called none differs from the bare word written for an
// empty list.
std::string JoinNames(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + ("\"" + name + "\"");
    return text.empty() ? "none" : text;
}

// With both switches off every parameter is kept. DescribeModuleJson calls this twice on the local
// parameters, once to skip the settings and once to keep only them, so each lands in exactly one
// of the two lists.
nlohmann::json ParametersJson(CKContext& context, const std::vector<CKParameterDeclaration>& parameters,
                              bool onlySettings, bool skipSettings)
{
    nlohmann::json list = nlohmann::json::array();
    for (size_t i = 0; i < parameters.size(); ++i) {
        const CKParameterDeclaration& p = parameters[i];
        if ((onlySettings && !p.IsSetting) || (skipSettings && p.IsSetting))
            continue;
        // The index is the position in the full list, before filtering: if the second of three
        // locals is a setting, it has index 1 under "settings" and the others keep 0 and 2. A
        // missing default is null, which keeps it apart from an empty default text.
        list.push_back({{"index", i},
                        {"name", p.Name},
                        {"type", ParameterTypeName(context, p.Type)},
                        {"type_guid", GuidText(p.Type)},
                        {"default", p.HasDefault ? nlohmann::json(p.DefaultText) : nlohmann::json(nullptr)}});
    }
    return list;
}

} // namespace

std::string GuidText(CKGUID guid) { return Hex(guid.d1) + "," + Hex(guid.d2); }

std::string ParameterTypeName(CKContext& context, CKGUID type)
{
    CKParameterTypeDesc* desc = context.GetParameterManager()->GetParameterTypeDescription(type);
    return desc ? desc->TypeName : "unknown type " + GuidText(type);
}

std::string DescribeModuleText(const LoadedModule& module, CKContext& context)
{
    std::ostringstream out;
    out << "Module " << module.GetPath() << "\n\n";
    out << "Plug-in records (" << module.GetRecords().size() << "):\n";
    for (size_t i = 0; i < module.GetRecords().size(); ++i) {
        const CKPluginRecord& r = *module.GetRecords()[i];
        out << "  " << i << "  \"" << r.Title.CStr() << "\"  " << PluginTypeName(r.Type) << " (type " << r.Type
            << ")  version " << r.Version << "  GUID " << GuidText(r.Guid) << "\n";
        out << "     " << r.Description.CStr() << "  by " << r.Author.CStr() << "\n";
        out << "     init " << (r.InitFct ? "yes" : "none") << ", exit " << (r.ExitFct ? "yes" : "none")
            << ", reserved " << r.Reserved << ", fixed text \"" << r.FixedText << "\"\n";
    }
    const XObjectDeclarationArray& declarations = module.GetDeclarations();
    out << "\nDeclarations (" << declarations.Size() << "):\n";
    for (int i = 0; i < declarations.Size(); ++i) {
        CKObjectDeclaration* d = declarations[i];
        // Declarations are numbered from 1, while the records above and the parameters below are
        // numbered from 0.
        out << "\n  " << i + 1 << ". " << d->GetName() << "   [" << d->GetCategory() << "]\n";
        out << "     " << d->GetDescription() << "\n";
        out << "     GUID " << GuidText(d->GetGuid()) << ", version " << Hex(d->GetVersion()) << ", type "
            << d->GetType() << ", class " << ClassText(d->GetCompatibleClassId()) << ", author "
            << d->GetAuthorName() << " " << GuidText(d->GetAuthorGuid()) << "\n";
        CKBehaviorPrototype* p = d->GetPrototype();
        // Everything after this point reads the prototype, so a failed one ends the entry here and
        // the listing goes on with the next declaration.
        if (!p) {
            out << "     prototype: creation failed (" << d->GetCreationResult() << ")\n";
            continue;
        }
        out << "     prototype flags " << PrototypeFlagsText(p->GetFlags()) << ", behaviour flags "
            << BehaviorFlagsText(p->GetBehaviorFlags()) << ", callback "
            << (p->GetBehaviorCallbackFct() ? "mask " + Hex(p->GetBehaviorCallbackMask()) : std::string("none"))
            << "\n";
        out << "     inputs: " << JoinNames(p->GetInputs()) << "   outputs: " << JoinNames(p->GetOutputs()) << "\n";
        WriteParameters(out, context, "input parameters", p->GetInputParameters(), false);
        WriteParameters(out, context, "output parameters", p->GetOutputParameters(), false);
        // Plain locals and settings share one list here and are told apart by the mark; the JSON
        // form splits them.
        WriteParameters(out, context, "local parameters and settings", p->GetLocalParameters(), true);
    }
    return out.str();
}

std::string DescribeModuleJson(const LoadedModule& module, CKContext& context)
{
    nlohmann::json records = nlohmann::json::array();
    for (const CKPluginRecord* r : module.GetRecords())
        records.push_back({{"guid", GuidText(r->Guid)},
                           {"reserved", r->Reserved},
                           {"description", r->Description.CStr()},
                           {"author", r->Author.CStr()},
                           {"title", r->Title.CStr()},
                           {"version", r->Version},
                           {"type", r->Type},
                           {"init", r->InitFct != nullptr},
                           {"exit", r->ExitFct != nullptr},
                           {"fixed_text", r->FixedText}});
    nlohmann::json declarations = nlohmann::json::array();
    for (CKObjectDeclaration* d : module.GetDeclarations()) {
        nlohmann::json entry = {{"name", d->GetName()},
                                {"description", d->GetDescription()},
                                {"category", d->GetCategory()},
                                {"type", d->GetType()},
                                {"guid", GuidText(d->GetGuid())},
                                {"author_guid", GuidText(d->GetAuthorGuid())},
                                {"author", d->GetAuthorName()},
                                {"version", d->GetVersion()},
                                {"class_id", d->GetCompatibleClassId()}};
        if (CKBehaviorPrototype* p = d->GetPrototype()) {
            entry["prototype"] = {
                {"flags", p->GetFlags()},
                {"behavior_flags", p->GetBehaviorFlags()},
                {"callback", p->GetBehaviorCallbackFct() != nullptr},
                {"callback_mask", p->GetBehaviorCallbackFct() ? nlohmann::json(p->GetBehaviorCallbackMask())
                                                              : nlohmann::json(nullptr)},
                {"inputs", p->GetInputs()},
                {"outputs", p->GetOutputs()},
                {"input_parameters", ParametersJson(context, p->GetInputParameters(), false, false)},
                {"output_parameters", ParametersJson(context, p->GetOutputParameters(), false, false)},
                {"local_parameters", ParametersJson(context, p->GetLocalParameters(), false, true)},
                {"settings", ParametersJson(context, p->GetLocalParameters(), true, false)}};
        } else {
            // "prototype" is there in both cases, null on failure; "prototype_error" exists only
            // on failure.
            entry["prototype"] = nullptr;
            entry["prototype_error"] = d->GetCreationResult();
        }
        declarations.push_back(entry);
    }
    nlohmann::json root = {{"module", module.GetPath()}, {"records", records}, {"declarations", declarations}};
    // nlohmann::json sorts an object's keys by name, so the output does not follow the order they
    // are written in above. dump throws on strings that are not valid UTF-8, so the module's texts
    // have to be UTF-8.
    return root.dump(2) + "\n";
}
