// The table of scene classes against docs/scene-format.md, which scene writers read: its
// "Objects" section names every field of every class, and its table of classes lists the
// classes a scene names, each with its own fields.
#include "host/CKObject.h"
#include "player/scene/SceneClasses.h"
#include "tests/support/ReadText.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

// The text under a heading, up to the next heading of its level or above.
std::string Section(const std::string& text, const std::string& heading)
{
    size_t begin = text.find("\n" + heading + "\n");
    if (begin == std::string::npos)
        return "";
    size_t end = text.find("\n## ", begin + 1);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

bool NamesField(const std::string& text, const char* field)
{
    return text.find(std::string("`") + field + "`") != std::string::npos;
}

// The rows of the table of classes ("| `class` | extra fields |"), by the class each names.
std::map<std::string, std::string> ClassRows(const std::string& objects)
{
    std::map<std::string, std::string> rows;
    size_t at = objects.find("| `class` |");
    if (at == std::string::npos)
        return rows;
    std::istringstream lines(objects.substr(at));
    std::string line;
    std::getline(lines, line); // the header
    std::getline(lines, line); // |---|---|
    while (std::getline(lines, line) && line.rfind("| `", 0) == 0) {
        size_t end = line.find('`', 3);
        rows[line.substr(3, end - 3)] = line;
    }
    return rows;
}

} // namespace

TEST(SceneClasses, TheSceneFormatNamesEveryFieldOfEveryClass)
{
    std::string objects = Section(ReadText(TestSourcePath() + "/docs/scene-format.md"), "## Objects");
    ASSERT_FALSE(objects.empty()) << "docs/scene-format.md has no \"## Objects\"";
    for (const char* field : OBJECT_NAME_FIELDS)
        EXPECT_TRUE(NamesField(objects, field)) << "every object's `" << field << "`";
    for (const char* field : OBJECT_STATE_FIELDS)
        EXPECT_TRUE(NamesField(objects, field)) << "every object's `" << field << "`";
    for (const char* field : PLACEMENT_FIELDS)
        EXPECT_TRUE(NamesField(objects, field)) << "a 3D entity's `" << field << "`";

    std::map<std::string, std::string> rows = ClassRows(objects);
    std::set<std::string> named;
    for (const SceneClass& sceneClass : SCENE_CLASSES) {
        if (!sceneClass.Named)
            continue;
        std::string name = CKClassIDToString(sceneClass.Id);
        named.insert(name);
        auto row = rows.find(name);
        if (row == rows.end()) {
            ADD_FAILURE() << name << " has no row in the table of classes";
            continue;
        }
        for (const char* field : sceneClass.Fields)
            EXPECT_TRUE(!field || NamesField(row->second, field)) << name << "'s row does not name `" << field
                                                                  << "`";
    }
    for (const auto& [name, row] : rows)
        EXPECT_TRUE(named.count(name)) << "the table of classes has " << name << ", which a scene cannot name";
}
