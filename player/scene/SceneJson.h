// Reading scene JSON with errors that name the file, the JSON path and what is wrong:
//     scene.json: objects[3].position: expected 3 numbers, got 2
// The readers throw SceneError; the loader catches it at its top and turns it into the player's
// error message, so a bad scene stops the load at its first fault.
#pragma once

#include "math/MkVector.h"

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <span>
#include <string>
#include <vector>

using Json = nlohmann::json;

struct SceneError {
    std::string Message; // complete: "file: path: what"
};

// Reads a scene file, at most MAX_SCENE_FILE_BYTES of it. false with the message the command
// prints after "kinemora: " ("cannot read the scene x.json: No such file or directory").
bool ReadSceneFile(const std::string& path, std::string& text, std::string& error);

// Parses the text of a scene. A syntax error gives its line and column, a key given twice in
// one object is refused (JSON would keep only the last), and the top must be an object. Values
// nested deeper than MAX_JSON_DEPTH, or more than MAX_JSON_VALUES in all, are refused as the
// parser meets them.
bool ParseSceneText(const std::string& text, const std::string& fileName, Json& document, std::string& error);

// "objects" + 3 -> "objects[3]", "objects[3]" + "name" -> "objects[3].name".
std::string PathIndex(const std::string& path, size_t index);
std::string PathField(const std::string& path, const std::string& field);

// "a string", "a number", "an array", ... for messages.
std::string DescribeJson(const Json& value);

class SceneReader {
public:
    explicit SceneReader(std::string fileName) : FileName(std::move(fileName)) {}

    [[noreturn]] void Fail(const std::string& path, const std::string& what) const;
    // A value that loads but is most likely not what its writer meant: kept as "file: path:
    // what" for the caller to show, or, when warnings are errors, failed with.
    void Warn(const std::string& path, const std::string& what) const;
    void SetWarningsAreErrors(bool strict) { Strict = strict; }
    // The warnings, the first MAX_WARNINGS of them and a line counting the rest.
    std::vector<std::string> GetWarnings() const;

    // Refuses a field that is not in `allowed`; `owner` names what the fields belong to.
    void CheckFields(const Json& object, const std::string& path, std::initializer_list<const char*> allowed,
                     const std::string& owner) const
    {
        CheckFields(object, path, std::span<const char* const>(allowed.begin(), allowed.size()), owner);
    }
    void CheckFields(const Json& object, const std::string& path, std::span<const char* const> allowed,
                     const std::string& owner) const;

    void ExpectObject(const Json& value, const std::string& path) const;
    void ExpectArray(const Json& value, const std::string& path) const;
    std::string ReadString(const Json& value, const std::string& path) const;
    // A non-empty string of at most MAX_NAME_BYTES, without control characters (a name is
    // printed, and written as a key of the trace).
    std::string ReadName(const Json& value, const std::string& path) const;
    bool ReadBool(const Json& value, const std::string& path) const;
    // A finite number that fits a float.
    float ReadFloat(const Json& value, const std::string& path) const;
    // A whole number within [min, max].
    long long ReadInteger(const Json& value, const std::string& path, long long min, long long max) const;
    // Exactly `count` numbers.
    void ReadFloats(const Json& value, const std::string& path, float* values, size_t count) const;
    MkVector ReadVector(const Json& value, const std::string& path) const;

    const std::string& GetFileName() const { return FileName; }

private:
    std::string FileName;
    bool Strict = false;
    // Filled by the const readers as they read.
    mutable std::vector<std::string> Warnings;
    mutable size_t WarningsNotKept = 0;
};
