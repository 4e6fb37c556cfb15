// Comparing JSON values in tests: numbers within a tolerance, everything else exactly, with the
// JSON path of the first differences in the failure messages.
#pragma once

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// Walks both values together and settles each pair by the first rule that fits: numbers, differing
// types, objects, arrays, then plain equality. Failures are non-fatal, so after one mismatch the
// remaining siblings are still compared and reported. The path grows with each level, as in
// ".a[2]".
inline void ExpectJsonNear(const nlohmann::json& actual, const nlohmann::json& expected, double tolerance = 1e-4,
                           const std::string& path = "")
{
    const std::string where = path.empty() ? "(top)" : path;
    // Must come before the type check: the library types integers and floats differently, yet 1
    // and 1.0 should match.
    if (expected.is_number() && actual.is_number()) {
        // With tolerance 1e-4, an expected 5000 allows 0.5 either way, an expected 0.01 allows
        // 0.0001.
        double a = actual.get<double>(), e = expected.get<double>();
        // Relative for large values, absolute near zero.
        EXPECT_LE(std::fabs(a - e), tolerance * std::max(1.0, std::fabs(e))) << where << ": " << a << " vs " << e;
        return;
    }
    if (actual.type() != expected.type()) {
        ADD_FAILURE() << where << ": got " << actual.dump() << ", expected " << expected.dump();
        return;
    }
    if (expected.is_object()) {
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            if (!actual.contains(it.key()))
                ADD_FAILURE() << where << ": missing \"" << it.key() << "\"";
            else
                ExpectJsonNear(actual[it.key()], it.value(), tolerance, path + "." + it.key());
        }
        // The first loop compared shared keys, so this one looks only for extras.
        for (auto it = actual.begin(); it != actual.end(); ++it)
            if (!expected.contains(it.key()))
                ADD_FAILURE() << where << ": unexpected \"" << it.key() << "\": " << it.value().dump();
        return;
    }
    if (expected.is_array()) {
        // Equal sizes keep the indexing below within both arrays.
        if (actual.size() != expected.size()) {
            ADD_FAILURE() << where << ": " << actual.size() << " items, expected " << expected.size() << ": "
                          << actual.dump();
            return;
        }
        for (size_t i = 0; i < expected.size(); ++i)
            ExpectJsonNear(actual[i], expected[i], tolerance, path + "[" + std::to_string(i) + "]");
        return;
    }
    EXPECT_EQ(actual, expected) << where;
}
