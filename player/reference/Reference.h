// The reference for scene writers: every behaviour and manager of a module as the module declares
// them (names, types, default texts, settings, outputs), merged with the short text kept beside
// each one's code (behaviors/<family>/<Name>.md, portals/PortalsManager.md). `kinemora info
// --markdown` writes it whole (docs/behaviors.md), `kinemora info NAME` one entry.
//
// A text is Markdown in a fixed shape:
//
//     # Set Position                         the name, as the module declares it
//     Two or three sentences: what it does.
//     ## Inputs                              one item per input the prototype declares
//     - "In": what an activation does.
//     ## Outputs                             one item per output: when it fires
//     - "Out": fires on every activation.
//     ## Parameters                          one item per input parameter, setting and output
//     - "Position": the point, in ...          parameter (an item goes on over lines indented
//       ... in the world's without one.       by two spaces)
//     ## Errors and fallbacks                free text
//     ## Example                             the example scene, under scenes/examples/
//     basic/set-position.json
//
// "Layouts" (free text) is required of a behaviour that reshapes its inputs; a manager's text
// has "Attributes" instead, one item per attribute type it registers. Other sections are free
// text, shown in the order written.
#pragma once

#include <string>
#include <vector>

class CKContext;
class LoadedModule;

// A hand-written text and where it lives in the source tree.
struct ReferenceText {
    std::string Path;
    std::string Text;
};

// The texts compiled into the player: every .md under behaviors/ and portals/
// (player/reference/ReferenceTexts.cmake).
const std::vector<ReferenceText>& EmbeddedReferenceTexts();

// The text that opens the reference, before the entries.
constexpr const char* REFERENCE_INTRODUCTION_PATH = "behaviors/Behaviors.md";

// Where the texts and the module disagree, one line each: a declaration or manager without a
// text, a text for nothing the module declares, an input, output, parameter or attribute
// described but not declared, or declared but not described, a missing section. Empty when they
// agree. The context must have started the module's managers (their attributes are read).
std::vector<std::string> CheckReference(const std::vector<ReferenceText>& texts, const LoadedModule& module,
                                        CKContext& context);

// The whole reference, in Markdown. False, with the disagreements in `error`, when the texts
// and the module disagree.
bool WriteReference(const std::vector<ReferenceText>& texts, const LoadedModule& module, CKContext& context,
                    std::string& markdown, std::string& error);

// One behaviour's or manager's entry, found by its name (letter case aside). False with a
// message when nothing has that name or its text disagrees with its declaration.
bool WriteReferenceEntry(const std::vector<ReferenceText>& texts, const LoadedModule& module,
                         CKContext& context, const std::string& name, std::string& markdown,
                         std::string& error);
