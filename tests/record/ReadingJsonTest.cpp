/*
 * Checks the one-line JSON form of a Reading: encodeReading must write members in a fixed order
 * and round-trip them exactly, and decodeReading must accept only well-typed lines. Two helpers
 * build a Reading with only date and session set and encode one, while test::realisticReading
 * supplies a fully populated one. The table-driven cases parse a valid line with nlohmann::json,
 * change one member and dump it again before decoding. A seeded generator then builds three
 * hundred Readings, each value kept within its field's range, and requires every one to come back
 * equal.
 */
#include "record/ReadingJson.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>

#include "record/ReadingSamples.h"

namespace vantelo {
namespace {

using nlohmann::json;

// Sets only the two members with no usable default; the next test shows every other mandatory
// member encodes as zero or empty, and optional members stay absent.
Reading minimalReading() {
    Reading r;
    r.date = Date{757382400};
    r.session = *Uuid::parse("00000000-0000-4000-8000-000000000001");
    return r;
}

// A failed encoding is recorded as a test failure without stopping the test, and the empty string
// returned then makes the caller's later decoding fail.
std::string encoded(const Reading& r) {
    auto text = encodeReading(r);
    EXPECT_TRUE(text.has_value());
    return text.value_or("");
}

// Pins the exact bytes: unset optional members are left out entirely rather than written as null,
// and decoding the text must give back an equal Reading.
TEST(ReadingJson, MinimalReadingHasExactlyTheMandatoryMembersInOrder) {
    std::string text = encoded(minimalReading());
    EXPECT_EQ(text,
              R"({"date":757382400,"session":"00000000-0000-4000-8000-000000000001","cpu":0,"user":0,)"
              R"("system":0,"cores":[],"processes":[],"processCPU":{},"memory":0,"wired":0,"compressed":0,)"
              R"("swap":0,"pressure":0,"thermal":0,"interface":""})");
    auto back = decodeReading(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, minimalReading());
}

TEST(ReadingJson, EveryFieldIsWrittenInDeclarationOrder) {
    std::string text = encoded(test::realisticReading());
    std::vector<std::string> expected = {"date",
                                         "session",
                                         "cpu",
                                         "user",
                                         "system",
                                         "cores",
                                         "processes",
                                         "processCPU",
                                         "memory",
                                         "wired",
                                         "compressed",
                                         "swap",
                                         "pressure",
                                         "thermal",
                                         "interface",
                                         "received",
                                         "sent",
                                         "rx",
                                         "tx",
                                         "links",
                                         "defaultDevice",
                                         "clusterMHz",
                                         "traffic",
                                         "external",
                                         "recorderDelayDate",
                                         "recorderDelay",
                                         "swapOutPagesPerSecond",
                                         "storageWarning",
                                         "diskCapacity",
                                         "diskFree",
                                         "diskRead",
                                         "diskWrite",
                                         "gpu",
                                         "battery",
                                         "processDisk"};
    // ordered_json keeps members in the order they appear in the text, whereas plain json sorts
    // them by name, so only this parse can reveal the written order.
    auto ordered = nlohmann::ordered_json::parse(text);
    std::vector<std::string> keys;
    for (const auto& [key, value] : ordered.items()) keys.push_back(key);
    EXPECT_EQ(keys, expected);

    std::vector<std::string> linkKeys;
    // realisticReading has four links and three disk rows, so index 0 exists; nested objects must
    // keep a fixed member order too.
    for (const auto& [key, value] : ordered["links"][0].items()) linkKeys.push_back(key);
    EXPECT_EQ(linkKeys, (std::vector<std::string>{"device", "transport", "received", "sent", "down", "up"}));

    std::vector<std::string> diskKeys, rowKeys;
    for (const auto& [key, value] : ordered["processDisk"].items()) diskKeys.push_back(key);
    for (const auto& [key, value] : ordered["processDisk"]["rows"][0].items()) rowKeys.push_back(key);
    EXPECT_EQ(diskKeys, (std::vector<std::string>{"rows", "otherRead", "otherWrite", "unreadable"}));
    EXPECT_EQ(rowKeys, (std::vector<std::string>{"name", "read", "write"}));
}

TEST(ReadingJson, RealisticReadingRoundTripsExactly) {
    Reading r = test::realisticReading();
    std::string text = encoded(r);
    // No raw newline may appear, so each encoded Reading stays one line even when its strings
    // contain newlines.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    auto back = decodeReading(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, r);
    // Re-encoding the decoded Reading must give the same bytes, so decoding loses no precision and
    // encoding depends only on the values.
    EXPECT_EQ(encoded(*back), text);
}

// The application keeps a quarter hour of decoded readings: spare capacity left by growing the
// lists while decoding would cost it hundreds of kilobytes.
TEST(ReadingJson, DecodedListsKeepNoSpareCapacity) {
    Reading r = test::realisticReading();
    ASSERT_EQ(r.processes.size(), 36u);
    // Shrinks the sixteen cores to twelve, so an exact capacity of 12 can only come from sizing
    // the decoded list to its contents.
    r.cores.resize(12, 5.0);
    auto back = decodeReading(encoded(r));
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->links && back->traffic);
    // Capacity equal to size means each list was sized exactly while decoding rather than grown
    // with spare room.
    EXPECT_EQ(back->processes.capacity(), 36u);
    EXPECT_EQ(back->cores.capacity(), 12u);
    EXPECT_EQ(back->links->capacity(), back->links->size());
    EXPECT_EQ(back->traffic->rows.capacity(), back->traffic->rows.size());
}

TEST(ReadingJson, PresentButEmptyLinksDifferFromAbsentLinks) {
    Reading empty = minimalReading();
    // An engaged optional holding an empty vector must encode as an empty array and decode back
    // engaged, not collapse to absent.
    empty.links = std::vector<LinkReading>{};
    std::string text = encoded(empty);
    EXPECT_NE(text.find(R"("links":[])"), std::string::npos);
    EXPECT_EQ(decodeReading(text)->links, std::vector<LinkReading>{});

    std::string absent = encoded(minimalReading());
    // Without links set, the member name appears nowhere in the text, and the decoded optional
    // stays empty.
    EXPECT_EQ(absent.find("links"), std::string::npos);
    EXPECT_FALSE(decodeReading(absent)->links.has_value());
}

TEST(ReadingJson, CountersBeyondTwoToTheSixtyThirdAreExact) {
    Reading r = minimalReading();
    // Both counters exceed the largest signed 64-bit value, 2^63 - 1 = 9223372036854775807, and
    // the second is the largest unsigned one; storing them as signed integers or doubles would
    // change them.
    r.links = std::vector<LinkReading>{{"eth0", "Ethernet", 9223372036854775809ull, 18446744073709551615ull, {}, {}}};
    std::string text = encoded(r);
    // Finding every decimal digit shows the counter was written as an integer, not in a rounded
    // exponent form.
    EXPECT_NE(text.find("9223372036854775809"), std::string::npos);
    EXPECT_NE(text.find("18446744073709551615"), std::string::npos);
    auto back = decodeReading(text);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back->links)[0].received, 9223372036854775809ull);
    EXPECT_EQ((*back->links)[0].sent, 18446744073709551615ull);
}

TEST(ReadingJson, StringsEscapeSlashAndControlsButKeepUnicode) {
    Reading r = minimalReading();
    // Mixes characters that must be escaped (quote, backslash, tab, byte 0x01, slash) with
    // multi-byte UTF-8 that must pass through unchanged.
    r.interface = "a/b \"q\" \\ \t\x01 é → 🌡";
    std::string text = encoded(r);
    EXPECT_NE(text.find(R"("interface":"a\/b \"q\" \\ \t\u0001 é → 🌡")"), std::string::npos) << text;
    EXPECT_EQ(decodeReading(text)->interface, r.interface);
}

TEST(ReadingJson, IllFormedUtf8IsRepairedRatherThanLosingTheLine) {
    Reading r = minimalReading();
    // 0xFF never occurs in well-formed UTF-8, and 0xC3 opens a two-byte sequence the string then
    // ends, so both bytes are ill-formed.
    r.processes.push_back({7, std::string("bad\xff\xc3"), 1, 2});
    auto back = decodeReading(encoded(r));
    ASSERT_TRUE(back);
    // Each bad byte becomes U+FFFD, encoded in UTF-8 as EF BF BD, so the name gains two
    // replacement characters and the Reading still decodes.
    EXPECT_EQ(back->processes[0].name, "bad\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(ReadingJson, DoublesUseTheShortestRoundTripForm) {
    struct Case {
        double value;
        const char* text;
    };
    // Each case pairs a double with the shortest text that parses back to it: 1.0 prints without a
    // fraction, 1e21 takes exponent form, and 5e-324 is the smallest positive subnormal double.
    for (auto [value, text] : {Case{0.1, "0.1"}, Case{1.0, "1"}, Case{-2.5, "-2.5"}, Case{1e21, "1e+21"},
                               Case{123456789.125, "123456789.125"}, Case{5e-324, "5e-324"}}) {
        // A value of the user's own file: any double the format carries.
        Reading r = minimalReading();
        r.external = std::map<std::string, double>{{"k", value}};
        std::string out = encoded(r);
        // The one-entry map's value is its last member, so its text is followed directly by the
        // closing brace.
        EXPECT_NE(out.find(std::string("\"k\":") + text + "}"), std::string::npos) << out;
        // Exact equality, not a tolerance: the printed digits must parse back to the same double.
        EXPECT_EQ(decodeReading(out)->external->at("k"), value);
    }
}

TEST(ReadingJson, NonFiniteDoublesFailTheWholeEncoding) {
    // Infinity and NaN have no JSON number form; each must make the whole encoding fail whether it
    // sits in a top-level member, a nested traffic row or an optional member.
    for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()}) {
        Reading top = minimalReading();
        top.cpu = bad;
        EXPECT_FALSE(encodeReading(top).has_value());

        Reading nested = minimalReading();
        nested.traffic = TrafficSample{Date{1}, {{"x", bad, 0}}};
        EXPECT_FALSE(encodeReading(nested).has_value());

        Reading optional = minimalReading();
        optional.gpu = bad;
        EXPECT_FALSE(encodeReading(optional).has_value());
    }
}

TEST(ReadingJson, DatesCountFromTwoThousandOne) {
    // Dates count seconds from 2001-01-01 00:00:00 UTC, which is Unix 978307200, so 1735689600 -
    // 978307200 = 757382400.
    EXPECT_EQ(Date::fromUnix(1735689600).sinceReference, 757382400);  // 2025-01-01 00:00:00 UTC
    EXPECT_EQ(Date{757382400}.unixSeconds(), 1735689600);
}

// Mutations of a valid line, each with whether it must still decode.
TEST(ReadingJson, DecodingRules) {
    struct Case {
        const char* name;
        std::function<void(json&)> mutate;
        bool decodes;
    };
    // Each case starts from a plain json, whose objects keep their members sorted by name, so
    // every line here is decoded with members out of declaration order.
    std::vector<Case> cases = {
        {"members in another order", [](json& j) { j = json::parse(j.dump()); }, true},
        {"unknown member ignored", [](json& j) { j["future"] = 1; }, true},
        {"null optional is absent", [](json& j) { j["rx"] = nullptr; }, true},
        {"missing optional", [](json& j) { j.erase("gpu"); }, true},
        {"lower-case session", [](json& j) { j["session"] = "6ba7b810-9dad-41d1-80b4-00c04fd430c8"; }, true},
        {"missing mandatory", [](json& j) { j.erase("thermal"); }, false},
        {"mandatory null", [](json& j) { j["cpu"] = nullptr; }, false},
        {"ISO date", [](json& j) { j["date"] = "2025-01-01T00:00:00Z"; }, false},
        {"string for a double", [](json& j) { j["memory"] = "12"; }, false},
        {"fraction for an Int", [](json& j) { j["pressure"] = 1.5; }, false},
        {"mistyped optional", [](json& j) { j["battery"] = "full"; }, false},
        {"pid out of Int32 range", [](json& j) { j["processes"][0]["pid"] = 4294967296LL; }, false},
        {"negative counter", [](json& j) { j["links"][0]["received"] = -1; }, false},
        {"bad session", [](json& j) { j["session"] = "not-a-uuid"; }, false},
        {"link without transport", [](json& j) { j["links"][0].erase("transport"); }, false},
        {"mistyped link rate", [](json& j) { j["links"][0]["down"] = true; }, false},
        {"traffic row missing up", [](json& j) { j["traffic"]["rows"][0].erase("up"); }, false},
        {"processCPU value a string", [](json& j) { j["processCPU"]["x"] = "1"; }, false},
        {"cores not an array", [](json& j) { j["cores"] = 3; }, false},
        {"a Reading from before processDisk", [](json& j) { j.erase("processDisk"); }, true},
        {"processDisk null", [](json& j) { j["processDisk"] = nullptr; }, true},
        {"processDisk without its other shares", [](json& j) { j["processDisk"].erase("otherWrite"); }, true},
        {"processDisk without rows", [](json& j) { j["processDisk"].erase("rows"); }, false},
        {"processDisk without unreadable", [](json& j) { j["processDisk"].erase("unreadable"); }, false},
        {"disk row without a name", [](json& j) { j["processDisk"]["rows"][0].erase("name"); }, false},
        {"disk row rate a string", [](json& j) { j["processDisk"]["rows"][1]["read"] = "fast"; }, false},
        {"processDisk an array", [](json& j) { j["processDisk"] = json::array(); }, false},
    };
    // Encoded once; each case parses a fresh copy, so no mutation carries over into the next case.
    std::string base = encoded(test::realisticReading());
    for (const auto& c : cases) {
        json j = json::parse(base);
        c.mutate(j);
        std::string error;
        // The error text is printed when a case gives the wrong result and, on a rejected line,
        // must not be empty.
        auto decoded = decodeReading(j.dump(), &error);
        EXPECT_EQ(decoded.has_value(), c.decodes) << c.name << ": " << error;
        if (!c.decodes) {
            EXPECT_FALSE(error.empty()) << c.name;
        }
    }
}

// A null rx decodes as absent while the untouched tx stays present, so null affects only its own
// member.
TEST(ReadingJson, NullRxDecodesAsAbsent) {
    json j = json::parse(encoded(test::realisticReading()));
    j["rx"] = nullptr;
    auto r = decodeReading(j.dump());
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->rx.has_value());
    EXPECT_TRUE(r->tx.has_value());
}

TEST(ReadingJson, GarbageIsRejected) {
    // Covers empty input, a truncated object, non-object JSON values, an object missing mandatory
    // members and trailing content after a complete object.
    for (const char* text : {"", "{", "[]", "null", "42", "{\"date\":1}", "{} {}"}) {
        EXPECT_FALSE(decodeReading(text).has_value()) << text;
    }
}

// Random Readings of every shape, each value within what its meaning allows, must come back equal
// after encoding and decoding.
TEST(ReadingJson, RandomizedRoundTrip) {
    // A fixed seed makes all three hundred iterations the same on every run, so any failure can be
    // reproduced.
    std::mt19937_64 rng(20261212);
    // Picks zero, small integers, percentages, a value in (-1, 1) scaled by 2^-1000 to 2^999 for
    // extreme exponents, large magnitudes, or a multiple of the double just above 1, so printing
    // meets many shortest-form edge cases.
    auto real = [&] {
        switch (rng() % 6) {
        case 0: return 0.0;
        case 1: return static_cast<double>(rng() % 1000);
        case 2: return std::uniform_real_distribution<double>(0, 100)(rng);
        case 3: return std::ldexp(std::uniform_real_distribution<double>(-1, 1)(rng), static_cast<int>(rng() % 2000) - 1000);
        case 4: return std::uniform_real_distribution<double>(-1e15, 1e15)(rng);
        default: return std::nextafter(1.0, 2.0) * static_cast<double>(rng() % 7);
        }
    };
    // Joins zero to five pieces, some of which must be escaped and some multi-byte UTF-8; zero
    // pieces gives an empty string.
    auto text = [&] {
        static const std::vector<std::string> pieces = {"a", "/", "\"", "\\", "\n", "é", "→", "🌡", " ", "\x1f", "Z"};
        std::string s;
        for (std::size_t n = rng() % 6; n > 0; --n) s += pieces[rng() % pieces.size()];
        return s;
    };
    // Takes a callable so each call draws a fresh value; its result type sets the optional's type,
    // and half the draws give no value.
    auto maybe = [&](auto make) -> std::optional<decltype(make())> {
        if (rng() % 2) return make();
        return std::nullopt;
    };
    // A repeated key from text() overwrites the earlier entry, so the map may hold fewer entries
    // than the count drawn.
    auto doubleMap = [&](auto value) {
        std::map<std::string, double> m;
        for (std::size_t n = rng() % 4; n > 0; --n) m[text()] = value();
        return m;
    };
    // Returns a generator that favours the bounds: low, high, a uniform value, or low plus a power
    // of two from 1 to 2^63 capped at high, which tries large exact integers.
    auto within = [&](double low, double high) {
        return [&rng, low, high] {
            switch (rng() % 4) {
                case 0:
                    return low;
                case 1:
                    return high;
                case 2:
                    return std::uniform_real_distribution<double>(low, high)(rng);
                default:
                    return std::min(high, low + std::ldexp(1.0, static_cast<int>(rng() % 64)));
            }
        };
    };
    // amount reaches 2^64, and date spans from -978307200, which is Unix time zero since dates
    // count from 2001, to 2.5e11.
    const auto percent = within(0, 100), amount = within(0, 0x1p64), date = within(-978307200, 2.5e11),
               share = within(0, 1000), seconds = within(0, 1e9), megahertz = within(0, 1e6);
    for (int iteration = 0; iteration < 300; ++iteration) {
        Reading r;
        r.date = Date{date()};
        r.session = Uuid::random();
        r.cpu = percent();
        r.user = percent();
        r.system = percent();
        for (std::size_t n = rng() % 9; n > 0; --n) r.cores.push_back(percent());
        for (std::size_t n = rng() % 5; n > 0; --n)
            r.processes.push_back({static_cast<std::int32_t>(rng()), text(), percent(), amount()});
        r.processCPU = doubleMap(share);
        r.memory = amount();
        r.wired = amount();
        r.compressed = amount();
        r.swap = amount();
        r.pressure = static_cast<int>(rng() % 5);
        r.thermal = static_cast<int>(rng() % 4);
        r.interface = text();
        r.received = maybe(amount);
        r.sent = maybe(amount);
        r.rx = maybe(amount);
        r.tx = maybe(amount);
        r.links = maybe([&] {
            std::vector<LinkReading> links;
            for (std::size_t n = rng() % 4; n > 0; --n)
                links.push_back({text(), text(), rng(), rng(), maybe(amount), maybe(amount)});
            return links;
        });
        r.defaultDevice = maybe(text);
        r.clusterMHz = maybe([&] { return doubleMap(megahertz); });
        r.traffic = maybe([&] {
            TrafficSample t{Date{date()}, {}};
            for (std::size_t n = rng() % 4; n > 0; --n) t.rows.push_back({text(), amount(), amount()});
            return t;
        });
        r.external = maybe([&] { return doubleMap(real); });
        r.recorderDelayDate = maybe([&] { return Date{date()}; });
        r.recorderDelay = maybe(seconds);
        r.swapOutPagesPerSecond = maybe(amount);
        r.storageWarning = maybe(text);
        r.diskCapacity = maybe(amount);
        r.diskFree = maybe(amount);
        r.diskRead = maybe(amount);
        r.diskWrite = maybe(amount);
        r.gpu = maybe(percent);
        r.battery = maybe(percent);
        r.processDisk = maybe([&] {
            ProcessDisk d;
            for (std::size_t n = rng() % 4; n > 0; --n) d.rows.push_back({text(), amount(), amount()});
            d.otherRead = maybe(amount);
            d.otherWrite = maybe(amount);
            // unreadable is a whole count, drawn from 0 to 4999.
            d.unreadable = static_cast<int>(rng() % 5000);
            return d;
        });

        auto line = encodeReading(r);
        // Every generated value is finite, so encoding must succeed; the assertion ends the test
        // at the first failure and names its iteration.
        ASSERT_TRUE(line) << "iteration " << iteration;
        EXPECT_EQ(line->find('\n'), std::string::npos);
        std::string error;
        auto back = decodeReading(*line, &error);
        ASSERT_TRUE(back) << error << "\n" << *line;
        // Printing the line shows which member failed to round-trip.
        EXPECT_EQ(*back, r) << *line;
    }
}

}  // namespace
}  // namespace vantelo
