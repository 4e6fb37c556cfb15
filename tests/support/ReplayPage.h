// Reading a replay page back as its script reads it (player/outputs/replay/ReplayPage.html):
// the scene part, the column table, the base64 columns, and a track's value for an item at a
// frame. Tests compare what the page holds with the trace of the same run.
#pragma once

#include "player/view/SceneView.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class ReplayPage {
public:
    // The "state" track's codes, as the player defines them (and writes them into the page).
    static constexpr int STATE_ABSENT = ::STATE_ABSENT, STATE_DRAWN = ::STATE_DRAWN, STATE_HIDDEN = ::STATE_HIDDEN,
                         STATE_OCCLUDED = ::STATE_OCCLUDED;

    explicit ReplayPage(const std::string& html) : Html(html)
    {
        Scene = nlohmann::json::parse(Script("kinemora-scene"), nullptr, false);
        Layout = nlohmann::json::parse(Script("kinemora-columns"), nullptr, false);
        if (Scene.is_discarded() || Layout.is_discarded()) {
            ADD_FAILURE() << "the page's JSON parts do not parse";
            return;
        }
        Bytes = DecodeBase64(Script("kinemora-data"));
        EXPECT_EQ(Bytes.size(), Layout["bytes"].get<size_t>());
        for (const auto& [name, column] : Layout["columns"].items()) {
            size_t end = column["offset"].get<size_t>() + column["length"].get<size_t>() * WordSize(column);
            EXPECT_LE(end, Bytes.size()) << name;
            EXPECT_EQ(column["offset"].get<size_t>() % 8, 0u) << name << " starts off its alignment";
        }
        Ok = !::testing::Test::HasFailure();
    }

    bool Ok = false;
    std::string Html;
    nlohmann::json Scene, Layout;
    std::vector<unsigned char> Bytes;

    // The text inside <script ... id="ID">...</script>.
    std::string Script(const std::string& id) const
    {
        size_t at = Html.find("id=\"" + id + "\">");
        if (at == std::string::npos) {
            ADD_FAILURE() << "the page has no script " << id;
            return "";
        }
        at = Html.find('>', at) + 1;
        return Html.substr(at, Html.find("</script>", at) - at);
    }

    int ObjectIndex(const std::string& name) const
    {
        for (size_t i = 0; i < Scene["objects"].size(); ++i)
            if (Scene["objects"][i]["name"] == name)
                return static_cast<int>(i);
        return -1;
    }

    // The words of the track's value for `item` at `frame` (empty before its first change, or
    // for an empty value of a variable-width track).
    template <class T> std::vector<T> Value(const std::string& track, int item, int frame) const
    {
        const std::string start = track + ".start", runs = track + ".runs", values = track + ".values";
        if (item < 0 || static_cast<size_t>(item) + 1 >= Length(start))
            return {};
        // The last run that starts at or before the frame, then the change in force in it.
        long change = -1;
        for (uint32_t r = At<uint32_t>(start, item); r < At<uint32_t>(start, item + 1); ++r) {
            long first = At<uint32_t>(runs, 3 * r);
            if (first > frame)
                break;
            change = At<uint32_t>(runs, 3 * r + 1) + std::min<long>(frame - first, At<uint32_t>(runs, 3 * r + 2) - 1);
        }
        if (change < 0)
            return {};
        size_t width = Layout["columns"][values]["width"].get<size_t>();
        size_t begin = change * width, end = begin + width;
        if (width == 0) {
            begin = At<uint32_t>(track + ".offsets", change);
            end = At<uint32_t>(track + ".offsets", change + 1);
        }
        std::vector<T> words;
        for (size_t k = begin; k < end; ++k)
            words.push_back(At<T>(values, k));
        return words;
    }

    // One word of a column.
    template <class T> T At(const std::string& column, size_t index) const
    {
        const nlohmann::json& c = Layout["columns"][column];
        EXPECT_LT(index, c["length"].get<size_t>()) << column;
        T value{};
        std::memcpy(&value, Bytes.data() + c["offset"].get<size_t>() + index * sizeof(T), sizeof(T));
        return value;
    }
    size_t Length(const std::string& column) const { return Layout["columns"][column]["length"].get<size_t>(); }

    int Frames() const { return Scene["frames"].get<int>(); }

private:
    static size_t WordSize(const nlohmann::json& column) { return column["type"] == "f64" ? 8 : 4; }

    static std::vector<unsigned char> DecodeBase64(const std::string& text)
    {
        std::vector<unsigned char> bytes;
        uint32_t bits = 0;
        int count = 0;
        for (char c : text) {
            int v = c >= 'A' && c <= 'Z' ? c - 'A'
                    : c >= 'a' && c <= 'z' ? c - 'a' + 26
                    : c >= '0' && c <= '9' ? c - '0' + 52
                    : c == '+' ? 62 : c == '/' ? 63 : -1;
            if (v < 0)
                continue; // padding
            bits = bits << 6 | static_cast<uint32_t>(v);
            if ((count += 6) >= 8) {
                count -= 8;
                bytes.push_back(static_cast<unsigned char>(bits >> count));
            }
        }
        return bytes;
    }
};
