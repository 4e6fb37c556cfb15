// The reference's texts checked against what the module declares: the texts in the build agree
// with it, and each way a text can disagree is found and named.
#include "player/app/PlayerHost.h"
#include "player/reference/Reference.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A change to one of the texts: the part from `from` up to (not including) `until`, or `from`
// alone when `until` is null, becomes `to`. A null `from` drops the whole text.
struct TextChange {
    // Shown by SCOPED_TRACE, so a failing row can be told from the others in the test's output.
    const char* name;
    // Compared for equality with each text's Path, so it has to be the whole path as the build
    // embeds it.
    const char* path;
    // Only the first occurrence in the text is changed, so it must be specific enough to hit the
    // intended place first.
    const char* from;
    // Searched for from where `from` begins, so an earlier occurrence in the text does not matter.
    const char* until;
    // An empty string cuts the span out. It is null only in the rows that drop a whole text, where
    // it is never read.
    const char* to;
    const char* problem; // a part of the problem the check must report
};

// Each row is one edit and one problem it must cause. An edit that causes two problems has two
// rows: "Positon" for "Position" leaves one name undeclared and another undescribed. The first row
// must stay first, because the test of refused writing uses it by index and relies on it breaking
// only the text of "Set Position".
const TextChange TEXT_CHANGES[] = {
    {"a parameter misspelt is not declared", "behaviors/basic/SetPosition.md", "- \"Position\":", nullptr,
     "- \"Positon\":", "describes parameter \"Positon\", which \"Set Position\" does not declare"},
    {"a parameter misspelt leaves the declared one undescribed", "behaviors/basic/SetPosition.md",
     "- \"Position\":", nullptr, "- \"Positon\":",
     "\"Set Position\" declares parameter \"Position\", which is not described under \"## Parameters\""},
    {"a setting not described", "behaviors/constraint/LookAt.md", "- \"Roll\":", "## Layouts", "",
     "\"Look At\" declares parameter \"Roll\""},
    {"an output parameter not described", "behaviors/curve/CurveFollow.md", "- \"Value\":", "## Layouts", "",
     "\"Curve Follow\" declares parameter \"Value\""},
    {"an output not described", "behaviors/basic/SetPosition.md", "- \"Out\":", "## Parameters",
     "## Outputs\n", "\"Set Position\" declares output \"Out\""},
    {"an input that is not declared", "behaviors/basic/Translate.md", "- \"In\":", nullptr,
     "- \"Loop In\": no.\n- \"In\":", "describes input \"Loop In\", which \"Translate\" does not declare"},
    {"a section the reference does not know", "behaviors/basic/SetPosition.md", "## Errors and fallbacks",
     nullptr, "## Errors", "a behaviour's text has no section \"Errors\""},
    {"no errors and fallbacks", "behaviors/basic/Rotate.md", "## Errors and fallbacks", "## Example", "",
     "\"## Errors and fallbacks\" says what \"Rotate\" does with bad input"},
    {"a title that names nothing", "behaviors/basic/SetPosition.md", "# Set Position", nullptr,
     "# Set Positions", "the module declares nothing named \"Set Positions\""},
    {"a title that names nothing leaves its behaviour without a text", "behaviors/basic/SetPosition.md",
     "# Set Position", nullptr, "# Set Positions", "\"Set Position\" has no text"},
    {"two texts for one behaviour", "behaviors/basic/SetScale.md", "# Set Scale", nullptr, "# Scale",
     "\"Scale\" already has a text"},
    {"an example that is no scene file", "behaviors/basic/SetPosition.md", "basic/set-position.json", nullptr,
     "basic/set-position.png", "the example is one path to a .json file"},
    {"an example outside the examples", "behaviors/basic/SetPosition.md", "basic/set-position.json", nullptr,
     "../links.json", "the example is one path to a .json file"},
    {"no example", "behaviors/basic/Translate.md", "## Example", nullptr, "",
     "\"## Example\" names the example scene"},
    {"a parameter under its declared name where loading renames it", "behaviors/movement/MoveTo.md",
     "- \"Duration\":", nullptr, "- \"Duration (ms)\":",
     "describes parameter \"Duration (ms)\", which \"Move To\" does not declare"},
    {"reshaped inputs without their layouts", "behaviors/movement/MoveTo.md", "## Layouts",
     "## Errors and fallbacks", "", "\"Move To\" reshapes its inputs: \"## Layouts\" says how"},
    {"an attribute not described", "portals/PortalsManager.md", "## Attributes", "## The portal pass", "",
     "\"Portals Manager\" declares attribute \"Occluder\""},
    {"an item line out of shape", "behaviors/basic/SetPosition.md", "- \"In\":", nullptr,
     "- In:", "under \"## Inputs\" a line is an item"},
    {"no summary", "behaviors/basic/AddChild.md", "Hangs another entity", "## Inputs", "",
     "\"Add Child\" needs a summary"},
    {"a text dropped", "behaviors/basic/SetParent.md", nullptr, nullptr, nullptr,
     "\"Set Parent\" has no text"},
    {"the opening text dropped", REFERENCE_INTRODUCTION_PATH, nullptr, nullptr, nullptr,
     "the reference's opening text is missing"},
};

// Returns the whole set of texts with a single one edited or left out, so the check still sees
// every other text as it is in the build. A row that no longer fits the texts fails through
// EXPECT, since ASSERT cannot be used in a function that returns a value.
std::vector<ReferenceText> Changed(const TextChange& change)
{
    std::vector<ReferenceText> texts;
    bool found = false;
    // Taken by value, because the replacement below edits `text` in place and must not reach the
    // embedded texts.
    for (ReferenceText text : EmbeddedReferenceTexts()) {
        if (text.Path != change.path) {
            texts.push_back(text);
            continue;
        }
        // Set before the null test, so that dropping a text also counts as having found it.
        found = true;
        // Skipping the push_back is what drops the text.
        if (!change.from)
            continue;
        size_t begin = text.Text.find(change.from);
        EXPECT_NE(begin, std::string::npos) << text.Path << " has no \"" << change.from << "\"";
        // Replacing at npos would throw and end the test, so after the failure is recorded the
        // text is left out instead.
        if (begin == std::string::npos)
            continue;
        // Without `until` the span is just `from`: the 7 characters of `- "In":` found at 40 give
        // an end of 47.
        size_t end =
            change.until ? text.Text.find(change.until, begin) : begin + std::string(change.from).size();
        EXPECT_NE(end, std::string::npos) << text.Path << " has no \"" << change.until << "\"";
        text.Text.replace(begin, end - begin, change.to);
        texts.push_back(text);
    }
    // Catches a row whose path matches no text, for instance after a text is renamed; the set
    // would otherwise come back unchanged.
    EXPECT_TRUE(found) << "no text " << change.path;
    return texts;
}

// Googletest builds a new fixture for each test, so every test starts its own host and loads the
// module afresh.
class ReferenceTexts : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::string error;
        // A fatal failure here keeps the test body from running, so no test asks for the module of
        // a host that did not start.
        ASSERT_TRUE(Host.Start(TestModulePath(), error)) << error;
    }

    std::vector<std::string> Check(const std::vector<ReferenceText>& texts)
    {
        return CheckReference(texts, Host.GetModule(), Host.GetContext());
    }

    PlayerHost Host;
};

// Puts each problem on its own indented line for a failure message; no problems give an empty
// string.
std::string Lines(const std::vector<std::string>& problems)
{
    std::string text;
    for (const std::string& problem : problems)
        text += "\n  " + problem;
    return text;
}

} // namespace

// The baseline for the test below: as the unedited texts give no problems, those found there come
// from the row's edit.
TEST_F(ReferenceTexts, TheTextsInTheBuildAgreeWithTheModule)
{
    std::vector<std::string> problems = Check(EmbeddedReferenceTexts());
    EXPECT_TRUE(problems.empty()) << Lines(problems);
}

TEST_F(ReferenceTexts, EveryDisagreementIsFoundAndNamed)
{
    for (const TextChange& change : TEXT_CHANGES) {
        // Also covers the expectations inside Changed, which would not otherwise say which row
        // they failed for.
        SCOPED_TRACE(change.name);
        std::vector<std::string> problems = Check(Changed(change));
        bool named = false;
        // One match is enough and further problems are allowed, since a single edit can cause
        // several.
        for (const std::string& problem : problems)
            named = named || problem.find(change.problem) != std::string::npos;
        // Not fatal, so one failing row does not hide the result of the rows after it.
        EXPECT_TRUE(named) << "expected \"" << change.problem << "\" among:" << Lines(problems);
    }
}

TEST_F(ReferenceTexts, TheReferenceIsNotWrittenWhileTheyDisagree)
{
    std::string markdown, error;
    EXPECT_TRUE(
        WriteReference(EmbeddedReferenceTexts(), Host.GetModule(), Host.GetContext(), markdown, error))
        << error;
    // Emptied so that the check after the refused write shows that it left no output, not what the
    // first write produced.
    markdown.clear();
    EXPECT_FALSE(
        WriteReference(Changed(TEXT_CHANGES[0]), Host.GetModule(), Host.GetContext(), markdown, error));
    EXPECT_TRUE(markdown.empty());
    EXPECT_NE(error.find("\"Positon\""), std::string::npos) << error;
    // One entry needs only its own text to agree.
    EXPECT_TRUE(WriteReferenceEntry(Changed(TEXT_CHANGES[0]), Host.GetModule(), Host.GetContext(),
                                    "Translate", markdown, error))
        << error;
    // The same altered texts, but now the entry asked for is the one whose text is misspelt, so it
    // is refused.
    EXPECT_FALSE(WriteReferenceEntry(Changed(TEXT_CHANGES[0]), Host.GetModule(), Host.GetContext(),
                                     "Set Position", markdown, error));
}
