/*
 * Tests JsonCursor against nlohmann/json, used as the reference strict parser. skips reads one
 * whole value and requires nothing but whitespace after it, so any text can be compared with
 * nlohmann::json::accept. Other cases check string unescaping, the kind a number is read as, and a
 * nesting depth that ends in a JsonError, not a crash. A seeded fuzz loop damages an encoded
 * Reading and checks that decodeReading agrees with the reference parser, both on whether the line
 * is accepted and on the values it holds.
 */
#include "record/JsonCursor.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>

#include "record/ReadingJson.h"
#include "record/ReadingSamples.h"

namespace vantelo {
namespace {

// Returns true only if exactly one value is read and finish finds nothing after it, so "[] []"
// counts as rejected; any JsonError maps to false.
bool skips(std::string_view text) {
    try {
        JsonCursor in(text);
        in.skip();
        in.finish();
        return true;
    } catch (const JsonError&) {
        return false;
    }
}

// nlohmann/json is a well-tried strict parser: the cursor must accept exactly what it accepts.
TEST(JsonCursor, AcceptsWhatAStrictParserAccepts) {
    // The list is split into accepted and rejected texts, but the loop checks every entry against
    // nlohmann's verdict.
    const char* texts[] = {
        "{}", "[]", " \t\r\n{ } ", "[1,2,3]", "{\"a\":[{}, [], \"x\", -0, 0.5e-3, true, false, null]}",
        "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\uD83C\\uDF21\"", "\"é→🌡\"", "1E+2", "-1e-2", "0",
        "18446744073709551616", "-9223372036854775809", "1e-400",
        // rejected
        "", " ", "{", "}", "[1,]", "{\"a\":1,}", "{\"a\" 1}", "{a:1}", "{'a':1}", "[1 2]", "01", "-", "1.",
        ".5", "+1", "1e", "1e+", "-01", "0x10", "NaN", "Infinity", "1e400", "tru", "nul", "truex", "[] []",
        "\"\\x\"", "\"\\u12\"", "\"\\uD800\"", "\"\\uDC00\"", "\"\\uD800\\u0041\"", "\"a\nb\"", "\"a\tb\"",
        "\"\xff\"", "\"\xc3\"", "\"\xc0\xaf\"", "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"", "\"unterminated",
        "{\"a\":1}}", "[\"a\":1]",
    };
    for (std::string_view text : texts) {
        EXPECT_EQ(skips(text), nlohmann::json::accept(text)) << text;
    }
}

TEST(JsonCursor, StringsAreUnescapedToUtf8) {
    struct Case {
        const char* json;
        std::string value;
    };
    const Case cases[] = {
        {R"("plain")", "plain"},        {R"("a\/b")", "a/b"},      {R"("\u00e9")", "é"},
        {R"("\u2192x")", "→x"},        {R"("\ud83c\udf21")", "🌡"}, {R"("tab\tend")", "tab\tend"},
        {R"("\u0000")", std::string(1, '\0')}, {"\"é\\n\"", "é\n"},
    };
    for (const auto& c : cases) {
        JsonCursor in(c.json);
        // The output starts out non-empty to show that string replaces the contents rather than
        // adding to them.
        std::string out = "previous contents";
        in.string(out);
        EXPECT_EQ(out, c.value) << c.json;
    }
}

TEST(JsonCursor, NumbersKeepTheirKind) {
    using K = JsonNumber::Kind;
    struct Case {
        const char* json;
        K kind;
        double value;
    };
    // 18446744073709551615 is the largest uint64 and stays unsignedInteger, while one more becomes
    // real; -9223372036854775808 is the smallest int64 and stays negativeInteger, while one less
    // becomes real. "-0" counts as negativeInteger with value 0, and 1e-400 becomes a real equal
    // to 0.
    for (auto [json, kind, value] :
         {Case{"0", K::unsignedInteger, 0}, Case{"-0", K::negativeInteger, 0}, Case{"42", K::unsignedInteger, 42},
          Case{"-42", K::negativeInteger, -42}, Case{"18446744073709551615", K::unsignedInteger, 18446744073709551615.0},
          Case{"18446744073709551616", K::real, 18446744073709551616.0},
          Case{"-9223372036854775808", K::negativeInteger, -9223372036854775808.0},
          Case{"-9223372036854775809", K::real, -9223372036854775809.0}, Case{"1.0", K::real, 1},
          Case{"2e3", K::real, 2000}, Case{"1e-400", K::real, 0}, Case{"5e-324", K::real, 5e-324}}) {
        JsonCursor in(json);
        JsonNumber n = in.number();
        EXPECT_EQ(n.kind, kind) << json;
        EXPECT_EQ(n.value, value) << json;
    }
    // As a double, 2^64 - 1 rounds to 2^64, so only unsignedValue can show that the exact integer
    // was kept.
    JsonCursor exact("18446744073709551615");
    EXPECT_EQ(exact.number().unsignedValue, 18446744073709551615ULL);
}

TEST(JsonCursor, DeepNestingIsAnErrorNotACrash) {
    // 100000 open brackets must hit a depth limit and fail cleanly, while 200 stay within it.
    std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_FALSE(skips(deep));
    std::string fine = std::string(200, '[') + std::string(200, ']');
    EXPECT_TRUE(skips(fine));
}

// Random damage to a real journal line: a Reading must only ever come from text a strict parser
// accepts, and must hold what that parser sees in it.
TEST(JsonCursor, DamagedReadingLinesAreNeverHalfDecoded) {
    const std::string line = *encodeReading(test::realisticReading());
    // A fixed seed makes every run damage the line the same way, so a failure can be reproduced.
    std::mt19937_64 rng(42);
    // JSON punctuation, digits, the letters of the literals, and a few non-ASCII bytes, so most
    // edits make text that still looks like JSON.
    const std::string alphabet = "{}[],:\"\\0123456789.-eE+ tfnul\xc3\xa9\xff";
    int decodedCount = 0;
    for (int iteration = 0; iteration < 4000; ++iteration) {
        std::string text = line;
        // Each text gets one to three edits: replacing one character, erasing one to four, or
        // inserting one.
        for (int edits = 1 + static_cast<int>(rng() % 3); edits > 0; --edits) {
            std::size_t at = rng() % text.size();
            switch (rng() % 3) {
            case 0: text[at] = alphabet[rng() % alphabet.size()]; break;
            case 1: text.erase(at, 1 + rng() % 4); break;
            default: text.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
            }
        }
        std::string error;
        auto decoded = decodeReading(text, &error);
        const bool valid = nlohmann::json::accept(text);
        if (!valid) {
            EXPECT_FALSE(decoded) << text;
            continue;
        }
        // A line can be valid JSON and still not decode as a Reading, for example when a member
        // has the wrong type; then an error message is required.
        if (!decoded) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        ++decodedCount;
        const auto j = nlohmann::json::parse(text);
        EXPECT_EQ(decoded->date.sinceReference, j["date"].get<double>()) << text;
        EXPECT_EQ(decoded->cpu, j["cpu"].get<double>()) << text;
        EXPECT_EQ(decoded->memory, j["memory"].get<double>()) << text;
        EXPECT_EQ(decoded->interface, j["interface"].get<std::string>()) << text;
        EXPECT_EQ(decoded->cores, j["cores"].get<std::vector<double>>()) << text;
        EXPECT_EQ(decoded->processCPU, (j["processCPU"].get<std::map<std::string, double>>())) << text;
        ASSERT_EQ(decoded->processes.size(), j["processes"].size()) << text;
        for (std::size_t i = 0; i < decoded->processes.size(); ++i) {
            EXPECT_EQ(decoded->processes[i].name, j["processes"][i]["name"].get<std::string>()) << text;
            EXPECT_EQ(decoded->processes[i].resident, j["processes"][i]["resident"].get<double>()) << text;
        }
        EXPECT_EQ(decoded->links.has_value(), j.contains("links") && !j["links"].is_null()) << text;
    }
    // Checks that at least 100 of the 4000 damaged lines still decoded, so the field comparisons
    // above actually ran.
    EXPECT_GT(decodedCount, 100);  // the damage must leave enough lines valid to test anything
}

}  // namespace
}  // namespace vantelo
