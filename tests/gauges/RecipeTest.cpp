/*
 * Tests the Recipe that describes one gauge. It covers decoding from JSON with defaults and
 * rejections, writing it back as sorted pretty JSON, validation limits, the value taken from a
 * Reading for each sensor, and display formatting. Most tests are tables of cases built from
 * cpuRecipe, with one field changed each. validationFailure turns the two validation steps into an
 * optional message that a case can compare against. The file also checks userCharacterCount
 * against Qt's grapheme count, the byte formatter, the pane-to-view mapping, and the sensor name
 * and flag tables.
 */
#include <gtest/gtest.h>

#include <QString>
#include <QTextBoundaryFinder>

#include "base/Failure.h"
#include "base/UserCharacters.h"
#include "gauges/Recipe.h"
#include "probes/Bytes.h"
#include "support/DecimalCommaLocale.h"

namespace vantelo {
namespace {

// Only the title is set and every other member keeps Recipe's defaults; the "plain cpu" case shows
// that this passes both validation steps.
Recipe cpuRecipe() {
    Recipe r;
    r.title = "Load";
    return r;
}

// validate runs before validateFile, so a recipe that breaks rules in both reports the general
// message; the "title checked before file" case depends on this order. A Failure without a
// description maps to an empty string, not nullopt, so it still counts as a failure.
std::optional<std::string> validationFailure(const Recipe& recipe) {
    try {
        recipe.validate();
        recipe.validateFile();
    } catch (const Failure& failure) {
        return failure.errorDescription.value_or("");
    }
    return std::nullopt;
}

// The recorder cannot link Qt, so characters are counted without it; the count must be the one Qt's
// grapheme boundaries give, on text of every kind a title or a name may hold. (Where a string
// mixes a script Qt tailors with characters beyond U+FFFF, Qt splits their surrogate pairs;
// Unicode's rules decide there, as the base tests show.)
TEST(RecipeCharacters, CountedAsQtCountsGraphemes) {
    // Builds the reference count: from the start of the string, toNextBoundary returns each
    // following grapheme boundary until -1, so the number of calls that succeed equals the number
    // of clusters. The size is passed explicitly so every byte of the std::string is converted.
    // Empty text returns zero before any finder is made.
    auto qtCount = [](const std::string& text) {
        const QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        if (string.isEmpty()) return std::size_t{0};
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string);
        std::size_t count = 0;
        while (finder.toNextBoundary() != -1) ++count;
        return count;
    };
    // Titles and process names as people write them, and the odd characters that decide clusters.
    const std::string texts[] = {
        "CPU load",
        "Temp\u00e9rature du processeur",
        "e\u0301te\u0301 \u1EC7\u0300",
        "a\r\nb",
        "\t\u0301",
        "\U0001F1E9\U0001F1EA servers",
        "build \U0001F44D\U0001F3FD",
        "\U0001F468\u200D\U0001F469\u200D\U0001F467 home",
        "\u2764\uFE0F uptime",
        "\U0001F3F3\uFE0F\u200D\U0001F308 pride",
        "\U0001F1EB\U0001F1E9\U0001F1EA",
        "x\u20DD",
        "\uD55C\uAE00 \uC81C\uBAA9",
        "\u1112\u1161\u11AB",
        "\u65E5\u672C\u8A9E\u306E\u30ED\u30B0",
        "\u0645\u064E\u0631\u0652\u062D\u064E\u0628\u064B\u0627",
        "\u05E9\u05C1\u05B8\u05DC\u05D5\u05B9\u05DD",
        "\u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u0941\u0928\u093F\u092F\u093E",
        "\u0915\u094D\u0937\u093F",
        "\u0C95\u0CA8\u0CCD\u0CA8\u0CA1 \u0CB8\u0CCD\u0CA4\u0CC6",
        "\u0995\u09CD\u09B7 \u09AC\u09BE\u0982\u09B2\u09BE",
        "\u0BA4\u0BAE\u0BBF\u0BB4\u0BCD",
        "\u1797\u17B6\u179F\u17B6\u1781\u17D2\u1798\u17C2\u179A",
        "\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22 \u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35",
        "zero\u200Bwidth",
        "soft\u00ADhyphen",
    };
    // Each sample is also wrapped in itself, so "a\r\nb" becomes "a\r\nb (a\r\nb)". This checks
    // clusters at a space, at a parenthesis, and where the text's own start and end meet other
    // characters.
    for (const std::string& text : texts) {
        EXPECT_EQ(userCharacterCount(text), qtCount(text)) << text;
        EXPECT_EQ(userCharacterCount(text + " (" + text + ")"), qtCount(text + " (" + text + ")")) << text;
    }
}

// Absent members, explicit nulls, and reordered keys with an unknown "extra" member must all
// decode to the same defaults: chart "line", no processes, no file, and no pane.
TEST(RecipeDecode, DefaultsForAbsentAndNullMembers) {
    for (const char* text : {R"({"version":1,"title":"T","sensor":"cpu"})",
                             R"({"version":1,"title":"T","sensor":"cpu","processes":null,"chart":null,"file":null})",
                             R"({"sensor":"cpu","title":"T","version":1,"extra":[1,2]})"}) {
        SCOPED_TRACE(text);
        auto recipe = Recipe::decode(text);
        ASSERT_TRUE(recipe);
        EXPECT_EQ(recipe->chart, "line");
        EXPECT_TRUE(recipe->processes.empty());
        EXPECT_FALSE(recipe->file);
        EXPECT_FALSE(recipe->pane);
        // Equality with a three-field aggregate shows that every other member decodes to its
        // default-initialised value.
        EXPECT_EQ(*recipe, (Recipe{1, "T", Sensor::cpu}));
    }
}

// Each text must both fail to decode and fill the error string, so every rejection path reports a
// message; a JSON array, truncated text and empty input count as rejections too.
TEST(RecipeDecode, RejectsMissingMistypedAndUnknown) {
    for (const char* text : {
             R"({"title":"T","sensor":"cpu"})",                              // no version
             R"({"version":1,"sensor":"cpu"})",                              // no title
             R"({"version":1,"title":"T"})",                                 // no sensor
             R"({"version":1,"title":"T","sensor":"CPU"})",                  // wrong case
             R"({"version":1,"title":"T","sensor":"temperature"})",          // unknown
             R"({"version":"1","title":"T","sensor":"cpu"})",                // string version
             R"({"version":1.5,"title":"T","sensor":"cpu"})",                // fractional version
             R"({"version":1,"title":null,"sensor":"cpu"})",                 // null required
             R"({"version":1,"title":"T","sensor":"cpu","processes":"a"})",  // not an array
             R"({"version":1,"title":"T","sensor":"cpu","processes":[1]})",  // not strings
             R"({"version":1,"title":"T","sensor":"cpu","chart":3})",
             R"({"version":1,"title":"T","sensor":"cpu","unit":false})",
             R"([1,2])",
             R"({"version":1,"title":"T","sensor":"cpu")",  // truncated
             "",
         }) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(Recipe::decode(text, &error));
        EXPECT_FALSE(error.empty());
    }
}

// The three recipes are one with every optional member set, a per-process one, and the minimal
// one. Each must serialise to non-empty, multi-line JSON that decodes back equal.
TEST(RecipeJson, SortedPrettyAndRoundTrips) {
    Recipe file{1, "Boiler °C", Sensor::fileValue, {}, "area", "/var/log/boiler.json", "temp.now", "°C", "Network"};
    Recipe process{1, "Build", Sensor::processCPU, {"cc1", "cc1plus", "ld"}, "bars"};
    for (const Recipe& recipe : {file, process, cpuRecipe()}) {
        std::string text = recipe.json();
        ASSERT_FALSE(text.empty());
        EXPECT_NE(text.find('\n'), std::string::npos);
        EXPECT_EQ(Recipe::decode(text), recipe);
    }
    std::string text = process.json();
    // The expected text shows keys in alphabetical order, a two-space indent, and absent optional
    // members left out rather than written as null.
    EXPECT_EQ(text,
              "{\n  \"chart\": \"bars\",\n  \"processes\": [\n    \"cc1\",\n    \"cc1plus\",\n    \"ld\"\n  ],\n"
              "  \"sensor\": \"processCPU\",\n  \"title\": \"Build\",\n  \"version\": 1\n}");
    // processes is always written, even as an empty array, while the minimal recipe's output
    // contains no null at all.
    EXPECT_NE(cpuRecipe().json().find("\"processes\": []"), std::string::npos);
    EXPECT_EQ(cpuRecipe().json().find("null"), std::string::npos);

    Recipe broken = cpuRecipe();
    // A byte that is not valid UTF-8 makes json() return an empty string instead of partial text.
    broken.title = "bad \xff byte";
    EXPECT_EQ(broken.json(), "");
}

// e is the general failure message and f the file-specific one. The limits checked are: a title of
// at most 80 user-perceived characters that is not all whitespace; at most 64 process names of 1
// to 128 characters; at least one name for per-process sensors; and, for fileValue only, an
// absolute path, a non-empty field and a unit of at most 24 characters.
TEST(RecipeValidate, Rules) {
    const std::string e = std::string(invalidRecipeMessage);
    const std::string f = std::string(invalidFileRecipeMessage);
    auto with = [](auto change) {
        Recipe r = cpuRecipe();
        change(r);
        return r;
    };
    // Builds count copies of one name, so the list-length limit can be tested apart from the
    // name-length limit.
    auto names = [](std::size_t count, std::string name) { return std::vector<std::string>(count, name); };
    // A flag is one user-perceived character made of two code points (eight bytes).
    std::string flag = "\U0001F1E9\U0001F1EA";
    // A failure of nullopt means both validation steps pass.
    struct Case {
        const char* name;
        Recipe recipe;
        std::optional<std::string> failure;
    };
    const Case cases[] = {
        {"plain cpu", cpuRecipe(), std::nullopt},
        {"version 2", with([](Recipe& r) { r.version = 2; }), e},
        {"80 characters", with([](Recipe& r) { r.title = std::string(80, 'x'); }), std::nullopt},
        {"81 characters", with([](Recipe& r) { r.title = std::string(81, 'x'); }), e},
        {"80 flags", with([&](Recipe& r) {
             // Eighty flags are 640 bytes and 160 code points yet pass, so the title limit counts
             // user-perceived characters, not bytes or code points.
             r.title.clear();
             for (int i = 0; i < 80; ++i) r.title += flag;
         }),
         std::nullopt},
        {"81 flags", with([&](Recipe& r) {
             r.title.clear();
             for (int i = 0; i < 81; ++i) r.title += flag;
         }),
         e},
        {"combining accents count once", with([](Recipe& r) {
             r.title.clear();
             for (int i = 0; i < 80; ++i) r.title += "e\u0301";
         }),
         std::nullopt},
        {"only spaces", with([](Recipe& r) { r.title = "   "; }), e},
        {"only line breaks and a no-break space", with([](Recipe& r) { r.title = "\n\t\u00a0\r\n"; }), e},
        {"untrimmed length counts", with([](Recipe& r) { r.title = " " + std::string(80, 'x'); }), e},
        {"chart Line", with([](Recipe& r) { r.chart = "Line"; }), e},
        {"chart area", with([](Recipe& r) { r.chart = "area"; }), std::nullopt},
        {"chart bars", with([](Recipe& r) { r.chart = "bars"; }), std::nullopt},
        {"64 processes", with([&](Recipe& r) { r.processes = names(64, "a"); }), std::nullopt},
        {"65 processes", with([&](Recipe& r) { r.processes = names(65, "a"); }), e},
        {"empty process name", with([](Recipe& r) {
             r.processes = {"a", ""};
         }),
         e},
        {"128-character name", with([](Recipe& r) { r.processes = {std::string(128, 'p')}; }), std::nullopt},
        {"129-character name", with([](Recipe& r) { r.processes = {std::string(129, 'p')}; }), e},
        {"names are not trimmed", with([](Recipe& r) { r.processes = {" "}; }), std::nullopt},
        {"processCPU without names", with([](Recipe& r) { r.sensor = Sensor::processCPU; }), e},
        {"processCPU with names", with([](Recipe& r) {
             r.sensor = Sensor::processCPU;
             r.processes = {"make"};
         }),
         std::nullopt},
        {"processDiskWrite without names", with([](Recipe& r) { r.sensor = Sensor::processDiskWrite; }), e},
        {"processDiskWrite with names", with([](Recipe& r) {
             r.sensor = Sensor::processDiskWrite;
             r.processes = {"firefox"};
         }),
         std::nullopt},
        {"non-file sensor may carry file fields", with([](Recipe& r) {
             r.file = "relative";
             r.unit = std::string(40, 'u');
         }),
         std::nullopt},
        {"file value", with([](Recipe& r) { r.sensor = Sensor::fileValue, r.file = "/a.json", r.field = "x"; }),
         std::nullopt},
        {"relative file", with([](Recipe& r) { r.sensor = Sensor::fileValue, r.file = "a.json", r.field = "x"; }), f},
        {"no file", with([](Recipe& r) { r.sensor = Sensor::fileValue, r.field = "x"; }), f},
        {"no field", with([](Recipe& r) { r.sensor = Sensor::fileValue, r.file = "/a.json"; }), f},
        {"empty field", with([](Recipe& r) { r.sensor = Sensor::fileValue, r.file = "/a", r.field = ""; }), f},
        {"24-character unit", with([](Recipe& r) {
             r.sensor = Sensor::fileValue, r.file = "/a", r.field = "x", r.unit = std::string(24, 'u');
         }),
         std::nullopt},
        {"25-character unit", with([](Recipe& r) {
             r.sensor = Sensor::fileValue, r.file = "/a", r.field = "x", r.unit = std::string(25, 'u');
         }),
         f},
        {"title checked before file", with([](Recipe& r) { r.sensor = Sensor::fileValue, r.title = ""; }), e},
    };
    // Each case runs both validation steps, so a case fails with f only when its title, chart and
    // process rules already passed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(validationFailure(c.recipe), c.failure);
    }
}

TEST(RecipeValue, BySensor) {
    Reading reading;
    reading.cpu = 42;
    reading.memory = 8e9;
    reading.swap = 1e6;
    reading.processCPU = {{"make", 10}, {"cc1", 30.5}};
    reading.rx = 1536;
    reading.external = std::map<std::string, double>{{"/log.json\x1ftemp", 21.5}};

    // The processCPU value sums each distinct listed name once: cc1 30.5 + make 10 = 40.5. The
    // duplicate cc1 adds nothing and "absent" adds 0.
    Recipe process{1, "P", Sensor::processCPU, {"cc1", "make", "cc1", "absent"}};
    EXPECT_EQ(process.value(reading), 40.5);  // duplicates once, missing names count 0
    // No names gives 0.0 rather than nullopt.
    EXPECT_EQ((Recipe{1, "P", Sensor::processCPU}).value(reading), 0.0);
    EXPECT_EQ((Recipe{1, "C", Sensor::cpu}).value(reading), 42.0);
    EXPECT_EQ((Recipe{1, "M", Sensor::memory}).value(reading), 8e9);
    EXPECT_EQ((Recipe{1, "D", Sensor::download}).value(reading), 1536.0);
    // The Reading sets nothing for the upload and GPU sensors, and such sensors give nullopt
    // rather than 0.
    EXPECT_EQ((Recipe{1, "U", Sensor::upload}).value(reading), std::nullopt);
    EXPECT_EQ((Recipe{1, "G", Sensor::gpu}).value(reading), std::nullopt);

    Recipe writes{1, "W", Sensor::processDiskWrite, {"firefox", "dd", "firefox", "absent"}};
    // Unlike processCPU, a Reading with no processDisk gives nullopt for processDiskWrite instead
    // of 0.
    EXPECT_EQ(writes.value(reading), std::nullopt) << "a Reading that could not tell who wrote";
    // The third number of each row is what processDiskWrite sums: dd 1.5e9 + firefox 4096, with
    // firefox counted once. tar's row is ignored because it is not named.
    reading.processDisk = ProcessDisk{{{"dd", 9e6, 1.5e9}, {"firefox", 0, 4096}, {"tar", 0, 7}}, 0.0, 0.0, 0};
    EXPECT_EQ(writes.value(reading), 1.5e9 + 4096);  // duplicates once, missing names count 0
    // Once processDisk is present, a name missing from its rows gives 0.0.
    EXPECT_EQ((Recipe{1, "W", Sensor::processDiskWrite, {"sleep"}}).value(reading), 0.0);

    Recipe file{1, "F", Sensor::fileValue, {}, "line", "/log.json", "temp"};
    // sourceKey joins file and field with the 0x1F unit-separator byte, the same form as the keys
    // of reading.external. So a changed field, or an unset external map, finds no value.
    EXPECT_EQ(file.sourceKey(), std::string("/log.json\x1ftemp"));
    EXPECT_EQ(file.value(reading), 21.5);
    file.field = "other";
    EXPECT_EQ(file.value(reading), std::nullopt);
    reading.external.reset();
    EXPECT_EQ(file.value(reading), std::nullopt);
    // With no file and no field, the key is the separator alone.
    EXPECT_EQ((Recipe{1, "F", Sensor::fileValue}).sourceKey(), std::string("\x1f"));
}

// Shared by the default-locale and decimal-comma tests so that both check identical strings.
// 123456789 giving "123 MB" shows byte units step by 1000, not 1024. Percent sensors show one
// decimal, fileValue shows two decimals, then a space, then the unit, and the space stays even
// with no unit.
void expectDisplayFormats() {
    Recipe file{1, "F", Sensor::fileValue, {}, "line", "/l", "t", "C"};
    Recipe fileNoUnit{1, "F", Sensor::fileValue, {}, "line", "/l", "t"};
    struct Case {
        Sensor sensor;
        std::optional<double> value;
        std::string text;
    };
    const Case cases[] = {
        {Sensor::download, 1536, "1.5 KB/s"},
        {Sensor::diskWrite, 999, "999 B/s"},
        {Sensor::memory, 123456789, "123 MB"},
        {Sensor::diskFree, 2.5e12, "2.5 TB"},
        {Sensor::cpu, 12.345, "12.3%"},
        {Sensor::battery, 100, "100.0%"},
        {Sensor::processCPU, 0.04, "0.0%"},
        {Sensor::gpu, 7.25, "7.2%"},
        {Sensor::processDiskWrite, 1.5e9, "1.5 GB/s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(sensorName(c.sensor));
        EXPECT_EQ((Recipe{1, "T", c.sensor}).display(c.value), c.text);
    }
    // A missing value shows an em dash for every sensor, whatever its unit.
    for (Sensor sensor : allSensors) EXPECT_EQ((Recipe{1, "T", sensor}).display(std::nullopt), "\u2014");
    EXPECT_EQ(file.display(21.456), "21.46 C");
    EXPECT_EQ(fileNoUnit.display(21.456), "21.46 ");
}

// Only exact pane names map to their view. A different case ("cpu"), a partial name ("Disk"),
// empty text or no pane all fall back to "Overview".
TEST(RecipeView, KnownPanesOnlyElseOverview) {
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {"CPU", "CPU"},           {"Network", "Network"},     {"Memory", "Memory"}, {"Disk Space", "Disk Space"},
        {"Overview", "Overview"}, {std::nullopt, "Overview"}, {"cpu", "Overview"},  {"Disk", "Overview"},
        {"", "Overview"},
    };
    for (const auto& [pane, view] : cases) {
        Recipe recipe;
        recipe.pane = pane;
        EXPECT_EQ(gaugeView(recipe), view) << pane.value_or("(none)");
    }
}

TEST(RecipeDisplay, Formats) { expectDisplayFormats(); }

// Qt sets LC_NUMERIC from the user's settings; a gauge reads "12.3%" all the same.
TEST(RecipeDisplay, SameUnderADecimalCommaLocale) {
    // The decimal-comma locale is in effect while comma exists, and the same expectations must
    // still hold. The test is skipped when the system cannot provide that locale.
    test::DecimalCommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << test::DecimalCommaLocale::missing;
    expectDisplayFormats();
}

// Values below 1000 stay in bytes with no decimals. 999.6 gives "1000 B", so the unit is chosen
// before rounding. Below 100 in a unit one decimal is shown (99949 gives "99.9 KB"), and from 100
// none ("123 MB"). TB is the largest unit, so 1e15 gives "1000 TB". Negatives stay in bytes.
TEST(Bytes, Thresholds) {
    struct Case {
        std::optional<double> value;
        const char* text;
    };
    const Case cases[] = {{999, "999 B"},        {1000, "1.0 KB"},  {99949, "99.9 KB"},
                          {123456789, "123 MB"}, {-5, "-5 B"},      {std::nullopt, "\u2014"},
                          {1e9, "1.0 GB"},       {999.6, "1000 B"}, {1e15, "1000 TB"}};
    for (const Case& c : cases) EXPECT_EQ(bytes(c.value), c.text);
}

TEST(Sensor, NamesAndPercent) {
    // Every sensor's name maps back to it, and the lookup is case-sensitive ("Cpu" fails).
    for (Sensor sensor : allSensors) EXPECT_EQ(sensorNamed(sensorName(sensor)), sensor);
    EXPECT_EQ(sensorNamed("Cpu"), std::nullopt);
    int percentCount = 0;
    for (Sensor sensor : allSensors) percentCount += percent(sensor);
    // Exactly four sensors are percentages and exactly two are per-process; processDiskWrite is
    // per-process but not a percentage.
    EXPECT_EQ(percentCount, 4);
    EXPECT_TRUE(percent(Sensor::battery));
    EXPECT_FALSE(percent(Sensor::fileValue));
    EXPECT_EQ(sensorNamed("processDiskWrite"), Sensor::processDiskWrite);
    int perProcessCount = 0;
    for (Sensor sensor : allSensors) perProcessCount += perProcess(sensor);
    EXPECT_EQ(perProcessCount, 2);
    EXPECT_FALSE(percent(Sensor::processDiskWrite));
}

}  // namespace
}  // namespace vantelo
