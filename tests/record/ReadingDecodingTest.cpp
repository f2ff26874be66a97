#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <random>

#include "record/ReadingJson.h"
#include "record/ReadingSamples.h"

namespace vantelo {
namespace {

const std::string minimalTail =
    R"("date":757382400,"session":"00000000-0000-4000-8000-000000000001","cpu":0,"user":0,)"
    R"("system":0,"cores":[],"processes":[],"processCPU":{},"memory":0,"wired":0,"compressed":0,)"
    R"("swap":0,"pressure":0,"thermal":0,"interface":"")";

// A minimal Reading with one more member put first; a later member of the same name would win.
std::string withMember(std::string_view name, std::string_view value) {
    return "{\"" + std::string(name) + "\":" + std::string(value) + "," + minimalTail + "}";
}

// A minimal Reading whose member `name` holds `value`.
std::string replacing(std::string_view name, std::string_view value) {
    std::string text = "{" + minimalTail + "}";
    const std::string key = "\"" + std::string(name) + "\":";
    const std::size_t at = text.find(key) + key.size();
    const std::size_t end = text.find_first_of(",}", at);
    return text.replace(at, end - at, value);
}

// One to three characters of a line changed, dropped or added, from those JSON is made of.
std::string damaged(std::string text, std::mt19937_64& rng) {
    const std::string alphabet = "{}[],:\"\\0123456789.-eE+ tfnul\xc3\xa9\xff";
    for (int edits = 1 + static_cast<int>(rng() % 3); edits > 0; --edits) {
        std::size_t at = rng() % text.size();
        switch (rng() % 3) {
        case 0: text[at] = alphabet[rng() % alphabet.size()]; break;
        case 1: text.erase(at, 1 + rng() % 4); break;
        default: text.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
        }
    }
    return text;
}

// nlohmann/json is a well-tried strict parser: a Reading must decode exactly when it accepts the
// line, whether the odd text sits in a member nobody reads or in one that is read.
TEST(ReadingDecoding, AcceptsWhatAStrictParserAccepts) {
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
        const std::string unknown = withMember("future", text);
        EXPECT_EQ(decodeReading(unknown).has_value(), nlohmann::json::accept(unknown)) << unknown;

        const std::string asString = replacing("interface", text);
        const bool isString = nlohmann::json::accept(asString) && nlohmann::json::parse(asString)["interface"].is_string();
        EXPECT_EQ(decodeReading(asString).has_value(), isString) << asString;

        // A number any double holds: a value of the user's own file.
        const std::string asNumber = withMember("external", "{\"k\":" + std::string(text) + "}");
        const bool isNumber =
            nlohmann::json::accept(asNumber) && nlohmann::json::parse(asNumber)["external"]["k"].is_number();
        EXPECT_EQ(decodeReading(asNumber).has_value(), isNumber) << asNumber;
    }
}

TEST(ReadingDecoding, StringsAreUnescapedToUtf8) {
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
        auto reading = decodeReading(replacing("interface", c.json));
        ASSERT_TRUE(reading) << c.json;
        EXPECT_EQ(reading->interface, c.value) << c.json;
    }
}

// Escaped member names are the same names, and a repeated name's last value counts.
TEST(ReadingDecoding, MemberNamesAreUnescaped) {
    std::string text = "{" + minimalTail + ",\"\\u0063pu\":12.5,\"tx\":3}";
    auto escaped = decodeReading(text);
    ASSERT_TRUE(escaped) << text;
    EXPECT_EQ(escaped->cpu, 12.5);
    EXPECT_EQ(escaped->tx, 3.0);
}

// Doubles take any JSON number; integers only integral ones in their range, unsigned ones exactly.
TEST(ReadingDecoding, NumbersKeepTheirKind) {
    struct Case {
        const char* json;
        bool isInt;  // fits a process id, an Int32
        double value;
    };
    for (auto [json, isInt, value] :
         {Case{"0", true, 0}, Case{"-0", true, 0}, Case{"42", true, 42}, Case{"-42", true, -42},
          Case{"2147483647", true, 2147483647.0}, Case{"2147483648", false, 2147483648.0},
          Case{"-2147483649", false, -2147483649.0}, Case{"18446744073709551615", false, 18446744073709551615.0},
          Case{"18446744073709551616", false, 18446744073709551616.0},
          Case{"-9223372036854775809", false, -9223372036854775809.0}, Case{"1.0", false, 1},
          Case{"2e3", false, 2000}, Case{"1e-400", false, 0}, Case{"5e-324", false, 5e-324}}) {
        // Fields whose meaning does not bound them: a value of the user's own file, a process id.
        auto asDouble = decodeReading(withMember("external", std::string("{\"k\":") + json + "}"));
        ASSERT_TRUE(asDouble) << json;
        EXPECT_EQ(asDouble->external->at("k"), value) << json;
        auto asInt = decodeReading(replacing(
            "processes", std::string("[{\"pid\":") + json + ",\"name\":\"x\",\"cpu\":0,\"resident\":0}]"));
        EXPECT_EQ(asInt.has_value(), isInt) << json;
        if (asInt) {
            ASSERT_EQ(asInt->processes.size(), 1u) << json;
            EXPECT_EQ(asInt->processes[0].pid, value) << json;
        }
    }
    struct Counter {
        const char* json;
        std::optional<std::uint64_t> value;
    };
    for (auto [json, value] : {Counter{"0", 0}, Counter{"-0", 0}, Counter{"18446744073709551615", 18446744073709551615ull},
                               Counter{"9223372036854775808", 9223372036854775808ull}, Counter{"-1", {}},
                               Counter{"18446744073709551616", {}}, Counter{"1.0", {}}, Counter{"1e3", {}}}) {
        const std::string link =
            std::string(R"([{"device":"eth0","transport":"Ethernet","received":)") + json + R"(,"sent":1}])";
        auto reading = decodeReading(withMember("links", link));
        EXPECT_EQ(reading.has_value(), value.has_value()) << json;
        if (reading && value) {
            EXPECT_EQ((*reading->links)[0].received, *value) << json;
        }
    }
}

// Well-formed JSON whose values the Reading's meaning rules out is a damaged line: one
// "cpu":1e308 must not spoil every view that draws the history.
TEST(ReadingDecoding, ValuesOutOfTheirRangeMakeADamagedLine) {
    struct Case {
        const char* member;
        const char* value;
        bool accepted;
    };
    const Case cases[] = {
        {"cpu", "1e308", false},
        {"cpu", "100", true},
        {"cpu", "100.0000001", false},
        {"cpu", "-0.5", false},
        {"user", "101", false},
        {"system", "-1", false},
        {"cores", "[0,100,50.5]", true},
        {"cores", "[50,120]", false},
        {"processes", R"([{"pid":1,"name":"a","cpu":150,"resident":0}])", false},
        {"processes", R"([{"pid":1,"name":"a","cpu":100,"resident":-1}])", false},
        {"processes", R"([{"pid":1,"name":"a","cpu":100,"resident":8e9}])", true},
        {"processCPU", R"({"make":104.5})", true},
        {"processCPU", R"({"make":1e308})", false},
        {"processCPU", R"({"make":-1})", false},
        {"memory", "-5", false},
        {"memory", "18446744073709551616", true},
        {"memory", "1e20", false},
        {"wired", "-1", false},
        {"compressed", "1e300", false},
        {"swap", "-0.1", false},
        {"pressure", "4", true},
        {"pressure", "7", false},
        {"pressure", "-1", false},
        {"thermal", "3", true},
        {"thermal", "4", false},
        {"date", "1e300", false},
        {"date", "-978307200", true},
        {"date", "-978307201", false},
        {"received", "-1", false},
        {"rx", "1e308", false},
        {"tx", "0", true},
        {"links", R"([{"device":"e","transport":"Ethernet","received":1,"sent":1,"down":-4}])", false},
        {"clusterMHz", R"({"ECPU":-1})", false},
        {"clusterMHz", R"({"ECPU":3200})", true},
        {"traffic", R"({"date":757382400,"rows":[{"name":"a","down":-1,"up":0}]})", false},
        {"traffic", R"({"date":1e200,"rows":[]})", false},
        {"external", R"({"k":-1e300})", true},
        {"recorderDelay", "-2", false},
        {"recorderDelay", "18", true},
        {"recorderDelayDate", "1e100", false},
        {"swapOutPagesPerSecond", "-3", false},
        {"diskCapacity", "-1", false},
        {"diskFree", "5e11", true},
        {"diskRead", "-1", false},
        {"diskWrite", "1e30", false},
        {"gpu", "100.5", false},
        {"gpu", "null", true},
        {"battery", "-3", false},
        {"battery", "100", true},
        {"processDisk", R"({"rows":[{"name":"dd","read":0,"write":1.5e9}],"otherWrite":0,"unreadable":3})", true},
        {"processDisk", R"({"rows":[{"name":"dd","read":-1,"write":0}],"unreadable":0})", false},
        {"processDisk", R"({"rows":[{"name":"dd","read":0,"write":1e30}],"unreadable":0})", false},
        {"processDisk", R"({"rows":[],"otherRead":-5,"unreadable":0})", false},
        {"processDisk", R"({"rows":[],"unreadable":-1})", false},
    };
    for (const Case& c : cases) {
        std::string error;
        nlohmann::json object = nlohmann::json::parse("{" + minimalTail + "}");
        object[c.member] = nlohmann::json::parse(c.value);
        const std::string line = object.dump();
        EXPECT_EQ(decodeReading(line, &error).has_value(), c.accepted) << c.member << " " << c.value << ": " << error;
        if (!c.accepted) {
            EXPECT_NE(error.find("out of range"), std::string::npos) << error;
        }
    }
}

// A journal written before these checks, by a recorder that never wrote such values, reads as it did.
TEST(ReadingDecoding, RealisticReadingsAreInRange) {
    const auto line = encodeReading(test::realisticReading());
    ASSERT_TRUE(line);
    EXPECT_EQ(decodeReading(*line), test::realisticReading());
}

TEST(ReadingDecoding, DeepNestingIsAnErrorNotACrash) {
    std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_FALSE(decodeReading(withMember("future", deep)).has_value());
    std::string fine = std::string(200, '[') + std::string(200, ']');
    EXPECT_TRUE(decodeReading(withMember("future", fine)).has_value());
}

// Random damage to a real journal line: a Reading must only ever come from text a strict parser
// accepts, and must hold what that parser sees in it.
TEST(ReadingDecoding, DamagedReadingLinesAreNeverHalfDecoded) {
    const std::string line = *encodeReading(test::realisticReading());
    std::mt19937_64 rng(42);
    int decodedCount = 0;
    for (int iteration = 0; iteration < 4000; ++iteration) {
        const std::string text = damaged(line, rng);
        std::string error;
        auto decoded = decodeReading(text, &error);
        const bool valid = nlohmann::json::accept(text);
        if (!valid) {
            EXPECT_FALSE(decoded) << text;
            continue;
        }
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
    EXPECT_GT(decodedCount, 100);  // the damage must leave enough lines valid to test anything
}

// decodeReading takes most lines through simdjson's tree and leaves the rest to On-Demand: both
// must give the same verdict, the same Reading and, for a damaged line, the same words.
void expectSameAsOnDemand(const std::string& text) {
    std::string error, onDemandError;
    const auto decoded = decodeReading(text, &error);
    const auto onDemand = decodeReadingOnDemand(text, &onDemandError);
    const std::string shown = text.size() > 300 ? text.substr(0, 300) + "..." : text;
    ASSERT_EQ(decoded.has_value(), onDemand.has_value()) << shown << ": " << onDemandError;
    EXPECT_EQ(error, onDemandError) << shown;
    if (!decoded) return;
    EXPECT_EQ(*decoded, *onDemand) << shown;
    // == takes -0 for 0: the sign must survive too.
    EXPECT_EQ(std::signbit(decoded->cpu), std::signbit(onDemand->cpu)) << shown;
    if (decoded->external && decoded->external->contains("k")) {
        EXPECT_EQ(std::signbit(decoded->external->at("k")), std::signbit(onDemand->external->at("k"))) << shown;
    }
}

TEST(ReadingDecoding, TreeAndOnDemandAgreeOnOddLines) {
    const std::string line = *encodeReading(test::realisticReading());
    const std::string minimal = "{" + minimalTail + "}";
    const std::string hugeName(100 * 1024, 'x');
    const std::string cases[] = {
        line,
        minimal,
        // cut short anywhere
        line.substr(0, line.size() - 1),
        line.substr(0, line.size() / 2),
        line.substr(0, 9),
        // the date elsewhere than first, twice (the last counts), missing, mistyped
        "{" + minimalTail.substr(minimalTail.find(',') + 1) + ",\"date\":757382400}",
        withMember("date", "1"),
        replacing("date", "\"757382400\""),
        replacing("date", "null"),
        "{" + minimalTail.substr(minimalTail.find(',') + 1) + "}",
        // dates past what a clock shows
        replacing("date", "-978307201"),
        replacing("date", "252423993600"),
        replacing("date", "1e300"),
        // wrong types
        replacing("cpu", "\"12\""),
        replacing("cpu", "true"),
        replacing("cores", "{}"),
        replacing("processes", "[{\"pid\":1.5,\"name\":\"x\",\"cpu\":0,\"resident\":0}]"),
        replacing("processes", "[{\"pid\":1,\"name\":7,\"cpu\":0,\"resident\":0}]"),
        replacing("processes", "[{\"pid\":1,\"cpu\":0,\"resident\":0}]"),
        replacing("processCPU", "{\"a\":\"1\"}"),
        replacing("pressure", "2.0"),
        replacing("interface", "null"),
        withMember("links", "[{\"device\":\"eth0\",\"transport\":\"Ethernet\",\"received\":-1,\"sent\":1}]"),
        withMember("links", "[{\"device\":\"eth0\",\"transport\":\"Ethernet\",\"received\":-0,\"sent\":1}]"),
        withMember("traffic", "{\"date\":1,\"rows\":[{\"name\":\"a\",\"down\":1}]}"),
        withMember("traffic", "null"),
        // "-0" as a number read as a double, and as part of names and strings
        replacing("cpu", "-0"),
        replacing("cpu", "-0.0"),
        replacing("cpu", "-0e0"),
        withMember("external", "{\"k\":-0}"),
        withMember("external", "{\"k\": -0 }"),
        withMember("external", "{\"k\":[-0]}"),
        replacing("interface", "\"worker-0\""),
        replacing("interface", "\"a:-0\""),
        // numbers the tree does not hold
        withMember("future", "18446744073709551616"),
        withMember("external", "{\"k\":18446744073709551616}"),
        withMember("external", "{\"k\":1e400}"),
        // a member twice: the last one counts, also for an object read into the same record
        withMember("traffic", "{\"date\":1,\"rows\":[]}").insert(1, "\"traffic\":{\"date\":2,\"rows\":[{\"name\":\"a\",\"down\":1,\"up\":1}]},"),
        withMember("processDisk", "{\"rows\":[],\"otherRead\":1}").insert(1, "\"processDisk\":{\"rows\":[],\"otherWrite\":5},"),
        // not an object, trailing text, deep nesting, a line longer than the usual parser keeps
        "[" + minimal + "]",
        minimal + " {}",
        minimal + "   ",
        withMember("future", std::string(300, '[') + std::string(300, ']')),
        withMember("future", std::string(2000, '[') + std::string(2000, ']')),
        replacing("interface", "\"" + hugeName + "\""),
        replacing("interface", "\"" + hugeName + "\"").substr(0, 90 * 1024),
    };
    for (const std::string& text : cases) expectSameAsOnDemand(text);

    std::mt19937_64 rng(7);
    for (int iteration = 0; iteration < 3000; ++iteration) {
        const std::string text = damaged(line, rng);
        expectSameAsOnDemand(text);
    }
}

// The parser reads a little past the end of what it is given: text cut from a larger buffer must
// decode from its own bytes only.
TEST(ReadingDecoding, ReadsOnlyTheGivenBytes) {
    const std::string line = *encodeReading(test::realisticReading());
    const std::string twoLines = line + "\n" + line;
    EXPECT_TRUE(decodeReading(std::string_view(twoLines).substr(0, line.size())).has_value());
    EXPECT_FALSE(decodeReading(std::string_view(twoLines).substr(0, line.size() - 1)).has_value());
}

}  // namespace
}  // namespace vantelo
