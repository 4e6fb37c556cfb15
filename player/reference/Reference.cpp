// The reference for scene writers: declarations merged with the texts kept beside the code.
#include "player/reference/Reference.h"

#include "host/CKAttributeManager.h"
#include "host/CKBehaviorPrototype.h"
#include "host/CKContext.h"
#include "host/CKObject.h"
#include "host/CKParameter.h"
#include "host/CKParameterManager.h"
#include "host/CKPluginRecord.h"
#include "player/app/ModuleLoader.h"
#include "player/json/Text.h"
#include "player/reference/Info.h"
#include "player/scene/ParameterValues.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <sstream>

namespace {

// Sections whose items name what the module declares; every other section is free text.
const char* const SECTION_INPUTS = "Inputs";
const char* const SECTION_OUTPUTS = "Outputs";
const char* const SECTION_PARAMETERS = "Parameters";
const char* const SECTION_ATTRIBUTES = "Attributes";
const char* const SECTION_LAYOUTS = "Layouts";
const char* const SECTION_ERRORS = "Errors and fallbacks";
const char* const SECTION_EXAMPLE = "Example";
// The sections a behaviour's text may have, in the order its entry shows them.
const char* const BEHAVIOR_SECTIONS[] = {SECTION_INPUTS,  SECTION_OUTPUTS, SECTION_PARAMETERS,
                                         SECTION_LAYOUTS, SECTION_ERRORS,  SECTION_EXAMPLE};

// Example scenes, from the repository's root, and from docs/ where the reference is kept.
const char* const EXAMPLES_DIR = "scenes/examples/";
const char* const EXAMPLES_FROM_DOCS = "../scenes/examples/";

// One described name, written as - "Name": text. The name is compared exactly with what the module
// declares, case included.
struct Item {
    std::string Name;
    std::string Text; // lines after the first keep their two-space indent
};

// Either Body or Items is filled, as IsItemSection decides from the title; the other stays empty.
struct Section {
    std::string Title;
    std::string Body; // free text
    std::vector<Item> Items;
};

// Faults in the text's shape are gathered in Problems, and the rest is still filled in, so one run
// can report them together with the disagreements found later.
struct ParsedText {
    std::string Path;
    std::string Name;
    std::string Summary;
    std::vector<Section> Sections;
    std::vector<std::string> Problems;

    // The pointer leads into Sections and holds only while that vector does not grow. If a title
    // comes twice, the first section is found.
    const Section* Find(const std::string& title) const
    {
        for (const Section& section : Sections)
            if (section.Title == title)
                return &section;
        return nullptr;
    }
};

// Parse uses this to choose how a section's lines are read, so a title added here changes the
// syntax its lines must follow. An unknown title counts as free text.
bool IsItemSection(const std::string& title)
{
    return title == SECTION_INPUTS || title == SECTION_OUTPUTS || title == SECTION_PARAMETERS ||
           title == SECTION_ATTRIBUTES;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// Dropping "\r" makes files with Windows line ends parse like the others. A line of blanks alone
// becomes empty, which lets Parse and JoinBlock find blank lines with empty().
std::string TrimRight(const std::string& text)
{
    size_t end = text.find_last_not_of(" \t\r");
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string Trim(const std::string& text)
{
    size_t begin = text.find_first_not_of(" \t");
    return begin == std::string::npos ? std::string() : TrimRight(text.substr(begin));
}

// The lines joined again, without the blank lines at either end.
std::string JoinBlock(const std::vector<std::string>& lines)
{
    // Both loops stop where they meet, so a block of blank lines alone gives an empty string.
    // Blank lines in the middle are kept and still separate paragraphs.
    size_t first = 0, last = lines.size();
    while (first < last && lines[first].empty())
        ++first;
    while (last > first && lines[last - 1].empty())
        --last;
    std::string text;
    for (size_t i = first; i < last; ++i)
        text += (i == first ? "" : "\n") + lines[i];
    return text;
}

// Goes through the lines once: those before the first "## " make the summary, and later ones
// belong to the section opened last. Only a missing title ends the parse early; other faults are
// noted and reading goes on.
ParsedText Parse(const ReferenceText& source)
{
    ParsedText parsed;
    parsed.Path = source.Path;
    std::vector<std::string> lines;
    std::istringstream in(source.Text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(TrimRight(line));
    // Takes a position counted from 0 and reports it counted from 1, as editors show it: position
    // 0 is written as ":1:".
    auto problem = [&](size_t line, const std::string& what) {
        parsed.Problems.push_back(source.Path + ":" + std::to_string(line + 1) + ": " + what);
    };
    if (lines.empty() || !StartsWith(lines[0], "# ")) {
        problem(0, "a text opens with \"# \" and the name it describes");
        return parsed;
    }
    parsed.Name = Trim(lines[0].substr(2));

    std::vector<std::string> summary;
    // Runs parallel to Sections: each new section adds one entry here, so bodies[s] belongs to
    // Sections[s] when the two are joined after the loop. An item section leaves its entry empty.
    std::vector<std::vector<std::string>> bodies;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (StartsWith(line, "## ")) {
            std::string title = Trim(line.substr(3));
            // The repeated section is added all the same, so the lines under it have a place to go
            // and are still checked.
            if (parsed.Find(title))
                problem(i, "section \"" + title + "\" comes twice");
            parsed.Sections.push_back({title, {}, {}});
            bodies.emplace_back();
            continue;
        }
        // The line is reported but not dropped: it goes on below as ordinary text of the summary
        // or section.
        if (StartsWith(line, "# "))
            problem(i, "a text has one title, on its first line");
        if (parsed.Sections.empty()) {
            summary.push_back(line);
            continue;
        }
        Section& section = parsed.Sections.back();
        if (!IsItemSection(section.Title)) {
            bodies.back().push_back(line);
        } else if (line.empty()) {
            // A blank line between items is allowed and does not end the item before it, so an
            // indented line after it still continues that item.
            continue;
        } else if (StartsWith(line, "- \"") && line.find("\":", 3) != std::string::npos) {
            // Position 3 is just behind the opening quote. In - "In": starts it, the closing quote
            // is at 5, so the name is the two characters from 3, "In", and the text begins at 7,
            // after the colon.
            size_t close = line.find("\":", 3);
            section.Items.push_back({line.substr(3, close - 3), Trim(line.substr(close + 2))});
        } else if (StartsWith(line, "  ") && !section.Items.empty()) {
            // The line break and indent stay in the text; ListItem later splits it into words,
            // which drops both.
            section.Items.back().Text += "\n" + line;
        } else {
            problem(
                i, "under \"## " + section.Title +
                       "\" a line is an item, - \"Name\": text, or goes on with one, indented by two spaces");
        }
    }
    parsed.Summary = JoinBlock(summary);
    for (size_t s = 0; s < parsed.Sections.size(); ++s)
        parsed.Sections[s].Body = JoinBlock(bodies[s]);
    if (parsed.Summary.empty())
        problem(0,
                "\"" + parsed.Name + "\" needs a summary under its title: what it does, in a few sentences");
    return parsed;
}

std::string Quoted(const std::string& name)
{
    return "\"" + name + "\"";
}

// Each name declared is described once, and nothing else is.
void CheckItems(const ParsedText& text, const char* title, const std::vector<std::string>& declared,
                const char* what, std::vector<std::string>& problems)
{
    const Section* section = text.Find(title);
    std::vector<std::string> described;
    if (section)
        for (const Item& item : section->Items) {
            if (std::find(described.begin(), described.end(), item.Name) != described.end())
                problems.push_back(text.Path + ": " + Quoted(item.Name) + " is described twice");
            // The name is noted even when it is a repeat or undeclared, so the check for missing
            // descriptions below sees everything the text mentions.
            described.push_back(item.Name);
            if (std::find(declared.begin(), declared.end(), item.Name) == declared.end())
                problems.push_back(text.Path + ": describes " + what + " " + Quoted(item.Name) + ", which " +
                                   Quoted(text.Name) + " does not declare");
        }
    for (const std::string& name : declared)
        if (std::find(described.begin(), described.end(), name) == described.end())
            problems.push_back(text.Path + ": " + Quoted(text.Name) + " declares " + what + " " +
                               Quoted(name) + ", which is not described under \"## " + title + "\"");
}

// The example names one scene file under scenes/examples/.
void CheckExample(const ParsedText& text, std::vector<std::string>& problems)
{
    const Section* example = text.Find(SECTION_EXAMPLE);
    if (!example) {
        problems.push_back(text.Path + ": \"## " + SECTION_EXAMPLE + "\" names the example scene, under " +
                           EXAMPLES_DIR);
        return;
    }
    const std::string& path = example->Body;
    // Only a relative path on a single line that ends in ".json", with something before the ending
    // and no "..", is accepted. WriteExample relies on this when it cuts off the last five
    // characters and puts the path into links.
    bool plain = path.find('\n') == std::string::npos && path.find("..") == std::string::npos &&
                 !StartsWith(path, "/") && path.size() > 5 && path.compare(path.size() - 5, 5, ".json") == 0;
    if (!plain)
        problems.push_back(text.Path + ": the example is one path to a .json file under " + EXAMPLES_DIR +
                           ", not " + Quoted(path));
}

// Unnamed parameters are left out, since no item could name them. The names come from
// GetLoadedName, the same call WriteParameters uses to look up an item; the two must agree, or a
// description would be accepted here and then not found.
std::vector<std::string> Names(const std::vector<CKParameterDeclaration>& parameters, bool settingsOnly)
{
    std::vector<std::string> names;
    for (const CKParameterDeclaration& p : parameters)
        if (!p.Name.empty() && (!settingsOnly || p.IsSetting))
            names.push_back(p.GetLoadedName());
    return names;
}

// Collects the disagreements and does not stop at the first, except without a prototype, when
// there is nothing to compare with. WriteBehaviorEntry uses the prototype and the example without
// testing them, so it may run only when this has added no problem.
void CheckBehaviorText(const ParsedText& text, CKObjectDeclaration* declaration,
                       std::vector<std::string>& problems)
{
    CKBehaviorPrototype* prototype = declaration->GetPrototype();
    if (!prototype) {
        problems.push_back(text.Path + ": the prototype of " + Quoted(text.Name) + " cannot be created");
        return;
    }
    // A misspelt title would otherwise be read as free text and silently left out of the entry, as
    // only the known sections are written.
    for (const Section& section : text.Sections)
        if (std::find_if(std::begin(BEHAVIOR_SECTIONS), std::end(BEHAVIOR_SECTIONS), [&](const char* known) {
                return section.Title == known;
            }) == std::end(BEHAVIOR_SECTIONS))
            problems.push_back(text.Path + ": a behaviour's text has no section \"" + section.Title + "\"");
    CheckItems(text, SECTION_INPUTS, prototype->GetInputs(), "input", problems);
    CheckItems(text, SECTION_OUTPUTS, prototype->GetOutputs(), "output", problems);
    // Input parameters, settings and output parameters share the one "Parameters" section. A name
    // that occurs both as an input and as an output parameter therefore needs, and may have, only
    // one item. Locals that are not settings are not expected there.
    std::vector<std::string> parameters = Names(prototype->GetInputParameters(), false);
    for (const std::string& name : Names(prototype->GetLocalParameters(), true))
        parameters.push_back(name);
    for (const std::string& name : Names(prototype->GetOutputParameters(), false))
        parameters.push_back(name);
    CheckItems(text, SECTION_PARAMETERS, parameters, "parameter", problems);
    // The section is required only of behaviours that carry the flag; others may have it, since it
    // is among the known titles.
    if ((prototype->GetBehaviorFlags() & BEHAVIOR_FLAG_RESHAPES_INPUTS) && !text.Find(SECTION_LAYOUTS))
        problems.push_back(text.Path + ": " + Quoted(text.Name) + " reshapes its inputs: \"## " +
                           SECTION_LAYOUTS + "\" says how");
    if (!text.Find(SECTION_ERRORS))
        problems.push_back(text.Path + ": \"## " + SECTION_ERRORS + "\" says what " + Quoted(text.Name) +
                           " does with bad input");
    CheckExample(text, problems);
}

// The attribute types registered in the context, by index.
std::vector<int> AttributeTypes(CKContext& context)
{
    // The count is an upper bound for the indexes and not all of them need be in use, so each is
    // asked for before it is listed.
    std::vector<int> types;
    CKAttributeManager* attributes = context.GetAttributeManager();
    for (int type = 0; type < attributes->GetAttributeCount(); ++type)
        if (attributes->IsRegistered(type))
            types.push_back(type);
    return types;
}

// The attributes come from the context and not from the manager's record, so a manager's text is
// held against all the attribute types registered there. Section titles are not restricted as they
// are for behaviours: WriteManagerEntry writes the additional ones as free text.
void CheckManagerText(const ParsedText& text, CKContext& context, std::vector<std::string>& problems)
{
    std::vector<std::string> attributes;
    for (int type : AttributeTypes(context))
        attributes.push_back(context.GetAttributeManager()->GetAttributeNameByType(type));
    CheckItems(text, SECTION_ATTRIBUTES, attributes, "attribute", problems);
    CheckExample(text, problems);
}

std::vector<const CKPluginRecord*> Managers(const LoadedModule& module)
{
    std::vector<const CKPluginRecord*> managers;
    for (const CKPluginRecord* record : module.GetRecords())
        if (record->Type == PLUGIN_TYPE_MANAGER)
            managers.push_back(record);
    return managers;
}

// The texts parsed, keyed by the name each describes, and the problems of their own shape.
struct TextIndex {
    // Owns the parsed texts. Introduction and ByName point into this vector, so it must not grow
    // once they are set, and a copied TextIndex would still point into the original.
    std::vector<ParsedText> Texts;
    const ParsedText* Introduction = nullptr;
    std::map<std::string, const ParsedText*> ByName;
    std::vector<std::string> Problems;
};

void IndexTexts(const std::vector<ReferenceText>& sources, TextIndex& index)
{
    // All texts are parsed before the second loop takes pointers to them. Joining the two loops
    // would make the pointers depend on this reserve alone.
    index.Texts.reserve(sources.size());
    for (const ReferenceText& source : sources)
        index.Texts.push_back(Parse(source));
    for (const ParsedText& text : index.Texts) {
        index.Problems.insert(index.Problems.end(), text.Problems.begin(), text.Problems.end());
        // The introduction is known by its path, whatever its title. It stays out of ByName;
        // otherwise CheckAll would report it as describing something the module does not declare.
        if (text.Path == REFERENCE_INTRODUCTION_PATH) {
            index.Introduction = &text;
            continue;
        }
        // emplace keeps the first text for a name and refuses the second, so the message can give
        // the path of the one already there.
        if (!index.ByName.emplace(text.Name, &text).second)
            index.Problems.push_back(text.Path + ": " + Quoted(text.Name) + " already has a text, in " +
                                     index.ByName[text.Name]->Path);
    }
    if (!index.Introduction)
        index.Problems.push_back(std::string(REFERENCE_INTRODUCTION_PATH) +
                                 ": the reference's opening text is missing");
}

const ParsedText* FindText(const TextIndex& index, const std::string& name)
{
    auto it = index.ByName.find(name);
    return it == index.ByName.end() ? nullptr : it->second;
}

// Starts from the problems found while parsing and indexing, then checks from both sides: each
// behaviour and manager must have a text that fits it, and each text must belong to one of them.
// An empty result is what lets WriteReference look up texts without testing for null.
std::vector<std::string> CheckAll(const TextIndex& index, const LoadedModule& module, CKContext& context)
{
    std::vector<std::string> problems = index.Problems;
    std::vector<std::string> described;
    for (CKObjectDeclaration* declaration : module.GetDeclarations()) {
        described.push_back(declaration->GetName());
        if (const ParsedText* text = FindText(index, declaration->GetName()))
            CheckBehaviorText(*text, declaration, problems);
        else
            problems.push_back(Quoted(declaration->GetName()) + " has no text: write one beside its code");
    }
    for (const CKPluginRecord* manager : Managers(module)) {
        described.push_back(manager->Title.CStr());
        if (const ParsedText* text = FindText(index, manager->Title.CStr()))
            CheckManagerText(*text, context, problems);
        else
            problems.push_back(Quoted(manager->Title.CStr()) + " has no text: write one beside its code");
    }
    // `described` now holds every name the module declares, so a text left over here belongs to
    // something renamed or removed.
    for (const auto& [name, text] : index.ByName)
        if (std::find(described.begin(), described.end(), name) == described.end())
            problems.push_back(text->Path + ": the module declares nothing named " + Quoted(name));
    return problems;
}

std::string JoinProblems(const std::vector<std::string>& problems)
{
    std::string text = "the reference's texts disagree with the module:";
    for (const std::string& problem : problems)
        text += "\n  " + problem;
    return text;
}

// --- Writing ------------------------------------------------------------------------------------

// The anchor a Markdown renderer gives a heading: lower case, blanks as dashes, other marks gone.
std::string Anchor(const std::string& heading)
{
    // The result must match what the renderer makes of the "### " heading for the same name, or
    // the links in the contents lead nowhere. "Move To (2D)" becomes "move-to-2d": blanks turn
    // into dashes and the brackets disappear. The cast is needed because std::isalnum is undefined
    // for negative char values.
    std::string anchor;
    for (char c : Lower(heading))
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')
            anchor += c;
        else if (c == ' ')
            anchor += '-';
    return anchor;
}

std::string FirstSentence(const std::string& summary)
{
    std::string text = summary;
    // Line breaks become blanks first, so a sentence that stops at the end of a line is found too,
    // and the result fits in one table row. The full stop is kept; a summary without ". " is
    // returned whole.
    std::replace(text.begin(), text.end(), '\n', ' ');
    size_t end = text.find(". ");
    return end == std::string::npos ? text : text.substr(0, end + 1);
}

// What a parameter holds when a scene does not give it: its default text, or else the initial
// value of its type, as the host writes it.
std::string DefaultText(CKContext& context, const CKParameterDeclaration& parameter)
{
    if (parameter.HasDefault)
        return "default \"" + parameter.DefaultText + "\"";
    CKParameterTypeDesc* type = context.GetParameterManager()->GetParameterTypeDescription(parameter.Type);
    // An object type has no value to show as text, so none is created for it.
    if (type && type->Kind == CKPARAMETERKIND_OBJECT)
        return "no default: none";
    // The only way taken here to learn a type's initial value is to create a parameter of that
    // type and read it. The text is copied into a string before the parameter is destroyed, so
    // nothing is left behind in the context.
    CKParameterOut* value = context.CreateCKParameterOut("initial value", parameter.Type);
    std::string text = value ? value->GetStringValue() : std::string();
    if (value)
        context.DestroyObject(value);
    // An initial value that is blank and a parameter that could not be created both read "empty".
    return "no default: " + (text.empty() ? std::string("empty") : text);
}

// A list item, its lines wrapped at the width the texts are written at and continued under it.
std::string ListItem(const std::string& text)
{
    const size_t WIDTH = 100;
    std::string flat = text;
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    std::istringstream words(flat);
    // `item` collects the whole result, while `line` repeats only the current line so that its
    // length can be measured.
    std::string item = "-", line = "-";
    for (std::string word; words >> word;) {
        // A line of 97 takes a word of two letters, which makes exactly 100, but one of three
        // wraps. The tests for a bare "-" or " " keep a word that is too long by itself from
        // leaving an empty line before it. Lengths are in bytes, so the long dash counts as three.
        if (line.size() + 1 + word.size() > WIDTH && line != "-" && line != " ") {
            // This blank and the one put before the next word make an indent of two, which keeps
            // the line inside the Markdown list item.
            item += "\n ";
            line = " ";
        }
        item += " " + word;
        line += " " + word;
    }
    return item + "\n";
}

// Gives an empty text for a name without an item. The checks run before writing rule that out for
// the declared names.
std::string ItemText(const Section* section, const std::string& name)
{
    if (section)
        for (const Item& item : section->Items)
            if (item.Name == name)
                return item.Text;
    return std::string();
}

// The list follows the order of the declaration, not that of the text, so items may stand in any
// order in the source.
void WriteNames(std::ostringstream& out, const char* title, const std::vector<std::string>& names,
                const Section* section)
{
    if (names.empty())
        return;
    out << "**" << title << "**\n\n";
    for (const std::string& name : names)
        out << ListItem("**" + name + "** — " + ItemText(section, name));
    out << "\n";
}

void WriteParameters(std::ostringstream& out, CKContext& context, const char* title,
                     const std::vector<CKParameterDeclaration>& parameters, bool settingsOnly,
                     const Section* section)
{
    bool any = false;
    for (const CKParameterDeclaration& p : parameters) {
        // Skips the same parameters as Names, so an entry lists what the check asked a description
        // for.
        if (p.Name.empty() || (settingsOnly && !p.IsSetting))
            continue;
        // The heading waits for the first parameter that is kept: a behaviour may have locals
        // without one setting, and then no empty "Settings" heading appears.
        if (!any)
            out << "**" << title << "**\n\n";
        any = true;
        out << ListItem("**" + p.GetLoadedName() + "** · " + ParameterTypeName(context, p.Type) + " · " +
                        DefaultText(context, p) + " — " + ItemText(section, p.GetLoadedName()));
    }
    if (any)
        out << "\n";
}

void WriteFreeSection(std::ostringstream& out, const Section* section)
{
    // A section that is missing and one without text are treated alike: no heading is written.
    if (section && !section->Body.empty())
        out << "**" << section->Title << "**\n\n" << section->Body << "\n\n";
}

// `example` must not be null; CheckExample has to have passed first.
void WriteExample(std::ostringstream& out, const std::string& name, const Section* example)
{
    std::string scene = example->Body;
    // The picture lies beside the scene under the same name: the five characters of ".json" go, so
    // "move.json" gives "move.png".
    std::string picture = scene.substr(0, scene.size() - 5) + ".png";
    out << "**Example:** [`" << EXAMPLES_DIR << scene << "`](" << EXAMPLES_FROM_DOCS << scene << ")\n\n";
    out << "![" << name << ": the last frame of its example](" << EXAMPLES_FROM_DOCS << picture << ")\n\n";
}

// The text must have passed CheckBehaviorText. Sections come in a fixed order, whatever order the
// text has them in.
void WriteBehaviorEntry(std::ostringstream& out, CKContext& context, CKObjectDeclaration* declaration,
                        const ParsedText& text)
{
    CKBehaviorPrototype* prototype = declaration->GetPrototype();
    out << "### " << declaration->GetName() << "\n\n";
    out << "> " << declaration->GetDescription() << "\n>\n> " << declaration->GetCategory() << " · ";
    // The flag is asked first: only a behaviour with a target is said to act on its owner. For the
    // others the class says merely who may own it, and CKCID_BEOBJECT is put as "any object".
    if (prototype->GetBehaviorFlags() & BEHAVIOR_FLAG_HAS_TARGET)
        out << "acts on its owner, a " << ClassName(declaration->GetCompatibleClassId());
    else if (declaration->GetCompatibleClassId() == CKCID_BEOBJECT)
        out << "owned by any object, which it leaves alone";
    else
        out << "owned by a " << ClassName(declaration->GetCompatibleClassId()) << ", which it leaves alone";
    out << " · version " << Hex(declaration->GetVersion()) << " · GUID " << GuidText(declaration->GetGuid())
        << "\n\n";
    if (prototype->GetFlags() & PROTOTYPE_FLAG_OBSOLETE)
        out << "*Marked obsolete: it still runs, so that older scripts keep working.*\n\n";
    out << text.Summary << "\n\n";

    WriteNames(out, "Inputs", prototype->GetInputs(), text.Find(SECTION_INPUTS));
    WriteNames(out, "Outputs", prototype->GetOutputs(), text.Find(SECTION_OUTPUTS));
    const Section* parameters = text.Find(SECTION_PARAMETERS);
    WriteParameters(out, context, "Input parameters", prototype->GetInputParameters(), false, parameters);
    WriteParameters(out, context, "Settings", prototype->GetLocalParameters(), true, parameters);
    WriteParameters(out, context, "Output parameters", prototype->GetOutputParameters(), false, parameters);
    WriteFreeSection(out, text.Find(SECTION_LAYOUTS));
    WriteFreeSection(out, text.Find(SECTION_ERRORS));
    WriteExample(out, declaration->GetName(), text.Find(SECTION_EXAMPLE));
}

// An attribute type as the context has it registered: its value's type (with a structure's
// members), default value, the class of objects it suits and its category.
std::string AttributeText(CKContext& context, int type)
{
    CKAttributeManager* attributes = context.GetAttributeManager();
    CKGUID valueType = attributes->GetAttributeParameterGUID(type);
    std::string text = ParameterTypeName(context, valueType);
    CKParameterTypeDesc* desc = context.GetParameterManager()->GetParameterTypeDescription(valueType);
    // Only structures have member names; other types are shown by their type name alone.
    if (desc && !desc->MemberNames.empty()) {
        text += " (";
        // The list of member types may be shorter than that of the names. A member beyond its end
        // is looked up with a default GUID, so the index stays in range.
        for (size_t m = 0; m < desc->MemberNames.size(); ++m)
            text +=
                (m ? ", " : "") + Quoted(desc->MemberNames[m]) + ": " +
                ParameterTypeName(context, m < desc->MemberTypes.size() ? desc->MemberTypes[m] : CKGUID());
        text += ")";
    }
    return text + " · default \"" + attributes->GetAttributeDefaultValue(type) + "\" · for " +
           ClassName(attributes->GetAttributeCompatibleClassId(type)) + " · category " +
           attributes->GetAttributeCategory(type);
}

void WriteManagerEntry(std::ostringstream& out, CKContext& context, const CKPluginRecord& record,
                       const ParsedText& text)
{
    out << "### " << record.Title.CStr() << "\n\n";
    // The description is quoted only when it says more than the heading. One side is made a
    // std::string so that the texts are compared and not two pointers.
    if (std::string(record.Description.CStr()) != record.Title.CStr())
        out << "> " << record.Description.CStr() << "\n>\n";
    out << "> manager · version " << record.Version << " · GUID " << GuidText(record.Guid) << "\n\n";
    out << text.Summary << "\n\n";

    const Section* described = text.Find(SECTION_ATTRIBUTES);
    std::vector<int> types = AttributeTypes(context);
    if (!types.empty())
        out << "**Attributes**\n\n";
    for (int type : types) {
        std::string name = context.GetAttributeManager()->GetAttributeNameByType(type);
        out << ListItem("**" + name + "** · " + AttributeText(context, type) + " — " +
                        ItemText(described, name));
    }
    if (!types.empty())
        out << "\n";
    // Further sections follow in the text's own order. The attributes are already written above
    // and the example comes last, so both are passed over here.
    for (const Section& section : text.Sections)
        if (section.Title != SECTION_ATTRIBUTES && section.Title != SECTION_EXAMPLE)
            WriteFreeSection(out, &section);
    WriteExample(out, record.Title.CStr(), text.Find(SECTION_EXAMPLE));
}

// How a scene gives a value of each type, in the words of the player's row for the type
// (player/scene/ParameterValues.cpp), which a scene error quotes too: the types with a row of
// their own, then the object types, which all take a name.
void WriteParameterTypes(std::ostringstream& out, CKContext& context)
{
    CKParameterManager* manager = context.GetParameterManager();
    out << "## Parameter types\n\n"
        << "What a scene gives for a parameter of each type: a raw JSON value, or a string in the type's\n"
           "text syntax, the syntax of the default texts above ([scene-format.md](scene-format.md#values)\n"
           "tells more).\n\n"
        << "| type | in a scene |\n|---|---|\n";
    int count = 0;
    // The call also sets `count`, so it has to come before the loop.
    const SceneParameterType* rows = GetSceneParameterTypeRows(count);
    // The table keeps the order of the rows. A row whose type is not known to this context is left
    // out, since there is no name to show for it.
    for (int i = 0; i < count; ++i)
        if (const CKParameterTypeDesc* type = manager->GetParameterTypeDescription(rows[i].Guid))
            out << "| " << type->TypeName << " | " << DescribeTypeExamples(*type) << " |\n";
    // The object types share one row because a scene gives them all in the same way, by name. It
    // is written only if there is at least one.
    std::string objectTypes;
    for (int i = 0; i < manager->GetParameterTypesCount(); ++i) {
        const CKParameterTypeDesc* type = manager->GetParameterTypeDescription(i);
        if (type && type->Kind == CKPARAMETERKIND_OBJECT)
            objectTypes += (objectTypes.empty() ? "" : ", ") + type->TypeName;
    }
    if (!objectTypes.empty())
        out << "| " << objectTypes << " | the name of an object of the type's class |\n";
    out << "\n";
}

// Every part ends with a blank line; the text ends with one line break.
std::string EndingWithOneNewline(std::string text)
{
    // Stops when a single line break is left: "a\n\n\n" becomes "a\n". The length is tested first
    // so that the second-last character exists.
    while (text.size() > 1 && text[text.size() - 1] == '\n' && text[text.size() - 2] == '\n')
        text.pop_back();
    return text;
}

} // namespace

// Runs the same checks as WriteReference but writes nothing. An empty list means that the texts
// and the module agree.
std::vector<std::string> CheckReference(const std::vector<ReferenceText>& texts, const LoadedModule& module,
                                        CKContext& context)
{
    TextIndex index;
    IndexTexts(texts, index);
    return CheckAll(index, module, context);
}

bool WriteReference(const std::vector<ReferenceText>& texts, const LoadedModule& module, CKContext& context,
                    std::string& markdown, std::string& error)
{
    TextIndex index;
    IndexTexts(texts, index);
    // The checks come before the writing because the code below follows the introduction, the
    // texts, the prototypes and the examples without testing for null. On failure `markdown` is
    // left as it was.
    std::vector<std::string> problems = CheckAll(index, module, context);
    if (!problems.empty()) {
        error = JoinProblems(problems);
        return false;
    }

    // Categories in the order the declaration table first meets them, each one's behaviours by
    // name, so that a reader finds them as in an index.
    std::vector<std::pair<std::string, std::vector<CKObjectDeclaration*>>> categories;
    // A vector of pairs searched from the front keeps the order of first appearance, which a map
    // would replace with alphabetical order.
    for (CKObjectDeclaration* declaration : module.GetDeclarations()) {
        auto category = std::find_if(categories.begin(), categories.end(),
                                     [&](const auto& c) { return c.first == declaration->GetCategory(); });
        // Inserting may move the vector's elements, so the iterator is replaced by the one insert
        // returns before it is used below.
        if (category == categories.end())
            category = categories.insert(categories.end(), {declaration->GetCategory(), {}});
        category->second.push_back(declaration);
    }
    for (auto& category : categories)
        std::sort(category.second.begin(), category.second.end(),
                  [](CKObjectDeclaration* a, CKObjectDeclaration* b) {
                      // The order is by character value, so capitals come before small letters.
                      return std::string(a->GetName()) < b->GetName();
                  });
    std::vector<const CKPluginRecord*> managers = Managers(module);

    std::ostringstream out;
    out << "<!-- Written by `kinemora info --markdown` from the module's declarations and the texts beside "
           "their code: edit those and run ./dev.sh docs. -->\n\n";
    out << "# " << index.Introduction->Name << "\n\n" << index.Introduction->Summary << "\n\n";
    for (const Section& section : index.Introduction->Sections)
        out << "## " << section.Title << "\n\n" << section.Body << "\n\n";

    out << "## Contents\n\n";
    // One row of a contents table. The link is made from the same name as the entry's heading;
    // `note` stands outside the link, so it does not alter the anchor.
    auto row = [&](const std::string& name, const ParsedText& text, const char* note) {
        out << "| [" << name << "](#" << Anchor(name) << ")" << note << " | " << FirstSentence(text.Summary)
            << " |\n";
    };
    // The contents here and the entries further down go through the same sorted categories, so
    // both have the same order.
    for (const auto& [category, declarations] : categories) {
        out << "**" << category << "**\n\n| behaviour | what it does |\n|---|---|\n";
        for (CKObjectDeclaration* declaration : declarations) {
            bool obsolete = declaration->GetPrototype()->GetFlags() & PROTOTYPE_FLAG_OBSOLETE;
            row(declaration->GetName(), *FindText(index, declaration->GetName()),
                obsolete ? " (obsolete)" : "");
        }
        out << "\n";
    }
    if (!managers.empty()) {
        out << "**Managers**\n\n| manager | what it does |\n|---|---|\n";
        for (const CKPluginRecord* manager : managers)
            row(manager->Title.CStr(), *FindText(index, manager->Title.CStr()), "");
        out << "\n";
    }

    for (const auto& [category, declarations] : categories) {
        out << "## " << category << "\n\n";
        for (CKObjectDeclaration* declaration : declarations)
            WriteBehaviorEntry(out, context, declaration, *FindText(index, declaration->GetName()));
    }
    if (!managers.empty()) {
        out << "## Managers\n\n";
        for (const CKPluginRecord* manager : managers)
            WriteManagerEntry(out, context, *manager, *FindText(index, manager->Title.CStr()));
    }
    WriteParameterTypes(out, context);
    markdown = EndingWithOneNewline(out.str());
    return true;
}

// Writes one entry, found by name without regard to case. Only the text for that entry is checked,
// so faults in other texts do not stop it, while WriteReference fails on a fault in any of them.
bool WriteReferenceEntry(const std::vector<ReferenceText>& texts, const LoadedModule& module,
                         CKContext& context, const std::string& name, std::string& markdown,
                         std::string& error)
{
    TextIndex index;
    IndexTexts(texts, index);
    std::string wanted = Lower(name);
    CKObjectDeclaration* declaration = nullptr;
    const CKPluginRecord* manager = nullptr;
    std::vector<std::string> near;
    for (CKObjectDeclaration* d : module.GetDeclarations()) {
        if (Lower(d->GetName()) == wanted)
            declaration = d;
        else if (!wanted.empty() && Lower(d->GetName()).find(wanted) != std::string::npos)
            near.push_back(d->GetName());
    }
    for (const CKPluginRecord* record : Managers(module)) {
        if (Lower(record->Title.CStr()) == wanted)
            manager = record;
        else if (!wanted.empty() && Lower(record->Title.CStr()).find(wanted) != std::string::npos)
            near.push_back(record->Title.CStr());
    }
    if (!declaration && !manager) {
        error = "no behaviour or manager is named " + Quoted(name);
        if (near.empty()) {
            error += "; `kinemora info` lists them all";
        } else {
            error += "; did you mean";
            // Three suggestions read "A", "B" or "C": a blank before the first, commas between,
            // and "or" before the last.
            for (size_t i = 0; i < near.size(); ++i)
                error += (i ? (i + 1 == near.size() ? " or " : ", ") : " ") + Quoted(near[i]);
            error += "?";
        }
        return false;
    }

    // Texts are indexed by exact spelling, so the lookup uses the declared name and not what was
    // typed. If a behaviour and a manager both match, the behaviour is taken.
    std::string found = declaration ? declaration->GetName() : manager->Title.CStr();
    const ParsedText* text = FindText(index, found);
    std::vector<std::string> problems;
    if (!text)
        problems.push_back(Quoted(found) + " has no text");
    else if (declaration)
        CheckBehaviorText(*text, declaration, problems);
    else
        CheckManagerText(*text, context, problems);
    // Faults in the text's shape go in front, as they may be the cause of the missing descriptions
    // listed after them.
    if (text)
        problems.insert(problems.begin(), text->Problems.begin(), text->Problems.end());
    if (!problems.empty()) {
        error = JoinProblems(problems);
        return false;
    }
    std::ostringstream out;
    if (declaration)
        WriteBehaviorEntry(out, context, declaration, *text);
    else
        WriteManagerEntry(out, context, *manager, *text);
    markdown = EndingWithOneNewline(out.str());
    return true;
}
