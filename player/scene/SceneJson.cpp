// Scene JSON: parsing with positions and duplicate keys, and the typed readers.
#include "player/scene/SceneJson.h"

#include "player/json/Text.h"
#include "player/scene/Limits.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

namespace {

// The line and column (both from 1) of the byte at 1-based position `byte`.
void LineAndColumn(const std::string& text, size_t byte, size_t& line, size_t& column)
{
    line = 1;
    column = 1;
    size_t end = byte == 0 ? 0 : byte - 1;
    for (size_t i = 0; i < end && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
}

// The parser's own message without its "[json.exception...] parse error at line L, column C: "
// prefix (whose column is off after a line break; the position is computed from the byte), or
// without its "[json.exception...] " tag for other errors.
std::string ParseErrorReason(const char* what)
{
    const char* at = std::strstr(what, "column");
    if (at) {
        const char* colon = std::strstr(at, ": ");
        if (colon)
            return colon + 2;
    }
    const char* bracket = std::strstr(what, "] ");
    return bracket ? bracket + 2 : what;
}

// A bound the parser met: the message says which, where the parser was.
struct JsonLimit {
    std::string Message;
};

// Follows the parser's events to know the JSON path of each key, so that a key given twice in
// one object can be named where it stands, and to hold the text to the bounds.
class DuplicateKeyFinder {
public:
    // The parser's SAX events. The first pass reads the text with these alone, so that the
    // document is built (by a second pass) only from text within the bounds: the parser's own
    // callback form rescans each array at every element's end, quadratic in long arrays.
    bool null() { return OnEvent(Json::parse_event_t::value, nullptr); }
    bool boolean(bool) { return OnEvent(Json::parse_event_t::value, nullptr); }
    bool number_integer(Json::number_integer_t) { return OnEvent(Json::parse_event_t::value, nullptr); }
    bool number_unsigned(Json::number_unsigned_t) { return OnEvent(Json::parse_event_t::value, nullptr); }
    bool number_float(Json::number_float_t, const Json::string_t&)
    {
        return OnEvent(Json::parse_event_t::value, nullptr);
    }
    bool string(Json::string_t&) { return OnEvent(Json::parse_event_t::value, nullptr); }
    bool binary(Json::binary_t&) { return OnEvent(Json::parse_event_t::value, nullptr); }
    bool start_object(size_t) { return OnEvent(Json::parse_event_t::object_start, nullptr); }
    bool key(Json::string_t& name) { return OnEvent(Json::parse_event_t::key, &name); }
    bool end_object() { return OnEvent(Json::parse_event_t::object_end, nullptr); }
    bool start_array(size_t) { return OnEvent(Json::parse_event_t::array_start, nullptr); }
    bool end_array() { return OnEvent(Json::parse_event_t::array_end, nullptr); }
    // A syntax error stops the pass; the second pass meets it again and reports it.
    bool parse_error(size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    bool OnEvent(Json::parse_event_t event, const std::string* keyName)
    {
        // Containers and values count as they start; a key is not a value of its own.
        if (event != Json::parse_event_t::key && event != Json::parse_event_t::object_end &&
            event != Json::parse_event_t::array_end && ++Values > MAX_JSON_VALUES)
            throw JsonLimit{"more than " + std::to_string(MAX_JSON_VALUES) + " JSON values (the limit)"};
        switch (event) {
        case Json::parse_event_t::object_start:
        case Json::parse_event_t::array_start:
            if (Frames.size() >= static_cast<size_t>(MAX_JSON_DEPTH)) {
                std::string path = PathOfFrames(Frames.size());
                throw JsonLimit{(path.empty() ? std::string() : path + ": ") + "nested more than " +
                                std::to_string(MAX_JSON_DEPTH) + " levels deep (the limit)"};
            }
            Frames.push_back({event == Json::parse_event_t::array_start, 0, {}, {}});
            break;
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
            Frames.pop_back();
            CountElement();
            break;
        case Json::parse_event_t::key: {
            Frame& frame = Frames.back();
            frame.Key = *keyName;
            if (!frame.Keys.insert(frame.Key).second && Duplicate.empty()) {
                std::string path = PathOfTop();
                Duplicate = (path.empty() ? std::string() : path + ": ") + "the key \"" + frame.Key +
                            "\" is given twice";
            }
            break;
        }
        case Json::parse_event_t::value:
            CountElement();
            break;
        }
        return true;
    }

    const std::string& GetDuplicate() const { return Duplicate; }

private:
    struct Frame {
        bool IsArray;
        size_t Count; // elements seen so far (arrays)
        std::string Key; // the key being read (objects)
        std::set<std::string> Keys;
    };

    void CountElement()
    {
        if (!Frames.empty() && Frames.back().IsArray)
            ++Frames.back().Count;
    }

    // The path of the innermost open object: each enclosing container adds the key or index
    // of the element being read.
    std::string PathOfTop() const { return PathOfFrames(Frames.size() > 0 ? Frames.size() - 1 : 0); }

    std::string PathOfFrames(size_t count) const
    {
        std::string path;
        for (size_t i = 0; i < count; ++i)
            path = Frames[i].IsArray ? PathIndex(path, Frames[i].Count) : PathField(path, Frames[i].Key);
        return path;
    }

    std::vector<Frame> Frames;
    std::string Duplicate;
    size_t Values = 0;
};

} // namespace

bool ParseSceneText(const std::string& text, const std::string& fileName, Json& document, std::string& error)
{
    DuplicateKeyFinder finder;
    try {
        if (!Json::sax_parse(text, &finder) || finder.GetDuplicate().empty())
            document = Json::parse(text);
    } catch (const Json::parse_error& e) {
        size_t line = 0, column = 0;
        LineAndColumn(text, e.byte, line, column);
        error = fileName + ": line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
                ParseErrorReason(e.what());
        return false;
    } catch (const Json::exception& e) {
        // Numbers too large for a double end here ("number overflow parsing '1e999'").
        error = fileName + ": " + ParseErrorReason(e.what());
        return false;
    } catch (const JsonLimit& e) {
        error = fileName + ": " + e.Message;
        return false;
    } catch (const std::bad_alloc&) {
        error = fileName + ": not enough memory to read it";
        return false;
    }
    if (!finder.GetDuplicate().empty()) {
        error = fileName + ": " + finder.GetDuplicate();
        return false;
    }
    if (!document.is_object()) {
        error = fileName + ": expected a JSON object at the top, got " + DescribeJson(document);
        return false;
    }
    return true;
}

std::string PathIndex(const std::string& path, size_t index) { return path + "[" + std::to_string(index) + "]"; }

std::string PathField(const std::string& path, const std::string& field)
{
    return path.empty() ? field : path + "." + field;
}

std::string DescribeJson(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::object:
        return "an object";
    case Json::value_t::array:
        return "an array";
    case Json::value_t::string:
        return "a string";
    case Json::value_t::boolean:
        return value.get<bool>() ? "true" : "false";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return "a number";
    default:
        return "an unusual value";
    }
}

void SceneReader::Fail(const std::string& path, const std::string& what) const
{
    throw SceneError{FileName + ": " + (path.empty() ? std::string() : path + ": ") + what};
}

void SceneReader::Warn(const std::string& path, const std::string& what) const
{
    if (Strict)
        Fail(path, what + " (a warning, an error with --strict)");
    if (Warnings.size() < MAX_WARNINGS)
        Warnings.push_back(FileName + ": " + (path.empty() ? std::string() : path + ": ") + what);
    else
        ++WarningsNotKept;
}

std::vector<std::string> SceneReader::GetWarnings() const
{
    std::vector<std::string> warnings = Warnings;
    if (WarningsNotKept)
        warnings.push_back(FileName + ": " + std::to_string(WarningsNotKept) + " more warnings (the first " +
                           std::to_string(MAX_WARNINGS) + " are told)");
    return warnings;
}

void SceneReader::CheckFields(const Json& object, const std::string& path, std::span<const char* const> allowed,
                              const std::string& owner) const
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool known = false;
        for (const char* name : allowed)
            if (it.key() == name)
                known = true;
        if (known)
            continue;
        std::string list;
        std::vector<std::string> names;
        for (const char* name : allowed) {
            list += (list.empty() ? "" : ", ") + std::string(name);
            names.emplace_back(name);
        }
        Fail(path, "unknown field \"" + it.key() + "\"" + DidYouMean(it.key(), names) + " (the fields of " + owner +
                       " are: " + list + ")");
    }
}

void SceneReader::ExpectObject(const Json& value, const std::string& path) const
{
    if (!value.is_object())
        Fail(path, "expected an object, got " + DescribeJson(value));
}

void SceneReader::ExpectArray(const Json& value, const std::string& path) const
{
    if (!value.is_array())
        Fail(path, "expected an array, got " + DescribeJson(value));
}

std::string SceneReader::ReadString(const Json& value, const std::string& path) const
{
    if (!value.is_string())
        Fail(path, "expected a string, got " + DescribeJson(value));
    return value.get<std::string>();
}

std::string SceneReader::ReadName(const Json& value, const std::string& path) const
{
    std::string name = ReadString(value, path);
    if (name.empty())
        Fail(path, "expected a name, got an empty string");
    if (name.size() > MAX_NAME_BYTES)
        Fail(path, "a name of " + std::to_string(name.size()) + " bytes is too long (at most " +
                       std::to_string(MAX_NAME_BYTES) + ")");
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "%02X", c);
            Fail(path, std::string("a name must not hold control characters (U+00") + code + " at byte " +
                           std::to_string(i) + ")");
        }
    }
    return name;
}

bool SceneReader::ReadBool(const Json& value, const std::string& path) const
{
    if (!value.is_boolean())
        Fail(path, "expected true or false, got " + DescribeJson(value));
    return value.get<bool>();
}

float SceneReader::ReadFloat(const Json& value, const std::string& path) const
{
    if (!value.is_number())
        Fail(path, "expected a number, got " + DescribeJson(value));
    double d = value.get<double>();
    float f = static_cast<float>(d);
    if (!std::isfinite(f))
        Fail(path, value.dump() + " is out of range for a float");
    return f;
}

long long SceneReader::ReadInteger(const Json& value, const std::string& path, long long min, long long max) const
{
    if (!value.is_number())
        Fail(path, "expected a whole number, got " + DescribeJson(value));
    long long n = 0;
    if (value.is_number_unsigned()) {
        unsigned long long u = value.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(max))
            Fail(path, value.dump() + " is out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")");
        n = static_cast<long long>(u);
    } else if (value.is_number_integer()) {
        n = value.get<long long>();
    } else {
        double d = value.get<double>();
        if (d != std::floor(d))
            Fail(path, "expected a whole number, got " + value.dump());
        // Checked against the range of long long before it is converted: 2^63 itself is past it.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) || d < static_cast<double>(min) ||
            d > static_cast<double>(max))
            Fail(path, value.dump() + " is out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")");
        n = static_cast<long long>(d);
    }
    if (n < min || n > max)
        Fail(path, value.dump() + " is out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")");
    return n;
}

void SceneReader::ReadFloats(const Json& value, const std::string& path, float* values, size_t count) const
{
    std::string expected = "expected " + std::to_string(count) + " numbers";
    if (!value.is_array())
        Fail(path, expected + ", got " + DescribeJson(value));
    if (value.size() != count)
        Fail(path, expected + ", got " + std::to_string(value.size()));
    for (size_t i = 0; i < count; ++i)
        values[i] = ReadFloat(value[i], PathIndex(path, i));
}

MkVector SceneReader::ReadVector(const Json& value, const std::string& path) const
{
    float v[3];
    ReadFloats(value, path, v, 3);
    return MkVector(v[0], v[1], v[2]);
}

// Reads the scene, at most MAX_SCENE_FILE_BYTES of it: a larger file, or an endless one such
// as /dev/zero, is refused once it has given more.
bool ReadSceneFile(const std::string& path, std::string& text, std::string& error)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot read the scene " + path + ": " + std::strerror(errno);
        return false;
    }
    char buffer[65536];
    size_t n;
    bool tooLarge = false;
    while (!tooLarge && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        tooLarge = text.size() + n > MAX_SCENE_FILE_BYTES;
        if (!tooLarge)
            text.append(buffer, n);
    }
    // A directory opens, then fails on the first read.
    bool failed = std::ferror(file) != 0;
    int reason = errno;
    std::fclose(file);
    if (tooLarge)
        error = path + ": the scene is larger than " + std::to_string(MAX_SCENE_FILE_BYTES) + " bytes (the limit)";
    else if (failed)
        error = "cannot read the scene " + path + ": " + std::strerror(reason);
    return !failed && !tooLarge;
}
