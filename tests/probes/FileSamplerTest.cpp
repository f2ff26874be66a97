#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>

#include "base/Failure.h"
#include "gauges/Recipe.h"
#include "probes/CallCounter.h"
#include "probes/FileSampler.h"
#include "probes/FileValueSource.h"
#include "probes/JSONReading.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

using namespace std::chrono_literals;

std::string gauge(std::string_view sensor, std::string_view file, std::string_view field) {
    nlohmann::json recipe = {{"version", 1}, {"title", "Gauge"}, {"sensor", sensor}, {"chart", "line"}};
    if (!file.empty()) recipe["file"] = file;
    if (!field.empty()) recipe["field"] = field;
    return recipe.dump(2);
}

std::string key(const std::filesystem::path& file, std::string_view field) {
    return file.string() + "\x1F" + std::string(field);
}

struct DecodeCase {
    const char* name;
    const char* recipe;
    std::optional<FileValueSource> expected;
};

void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

const DecodeCase decodeCases[] = {
    {"FileValueWithFileAndField",
     R"({"version":1,"title":"T","sensor":"fileValue","file":"/v.json","field":"a.b","unit":"C","processes":null})",
     FileValueSource{"/v.json", "a.b"}},
    {"MissingChartAndProcessesStillDecode", R"({"version":1,"title":"T","sensor":"fileValue","file":"/v","field":"x"})",
     FileValueSource{"/v", "x"}},
    {"OtherSensor", R"({"version":1,"title":"T","sensor":"cpu","file":"/v.json","field":"x"})", std::nullopt},
    {"SensorNameIsCaseSensitive", R"({"version":1,"title":"T","sensor":"FileValue","file":"/v","field":"x"})",
     std::nullopt},
    {"NoField", R"({"version":1,"title":"T","sensor":"fileValue","file":"/v.json"})", std::nullopt},
    {"NullFile", R"({"version":1,"title":"T","sensor":"fileValue","file":null,"field":"x"})", std::nullopt},
    {"MissingTitle", R"({"version":1,"sensor":"fileValue","file":"/v","field":"x"})", std::nullopt},
    {"WrongMemberType", R"({"version":1,"title":"T","sensor":"fileValue","file":"/v","field":"x","processes":[1]})",
     std::nullopt},
    {"FractionalVersion", R"({"version":1.0,"title":"T","sensor":"fileValue","file":"/v","field":"x"})", std::nullopt},
    {"VersionBeyondInt", R"({"version":4294967297,"title":"T","sensor":"fileValue","file":"/v","field":"x"})",
     std::nullopt},
    {"UnknownMembersIgnored", R"({"version":1,"title":"T","sensor":"fileValue","file":"/v","field":"x","x":[]})",
     FileValueSource{"/v", "x"}},
    // What the app calls invalid is not read either.
    {"RelativeFile", R"({"version":1,"title":"T","sensor":"fileValue","file":"rel.json","field":"x"})", std::nullopt},
    {"EmptyField", R"({"version":1,"title":"T","sensor":"fileValue","file":"/v","field":""})", std::nullopt},
    {"VersionTwo", R"({"version":2,"title":"T","sensor":"fileValue","file":"/v","field":"x"})", std::nullopt},
    {"EmptyTitle", R"({"version":1,"title":"","sensor":"fileValue","file":"/v","field":"x"})", std::nullopt},
    {"BlankTitle", R"({"version":1,"title":"  
","sensor":"fileValue","file":"/v","field":"x"})",
     std::nullopt},
    {"UnknownChart", R"({"version":1,"title":"T","sensor":"fileValue","file":"/v","field":"x","chart":"pie"})",
     std::nullopt},
    {"EmptyProcessName", R"({"version":1,"title":"T","sensor":"fileValue","file":"/v","field":"x","processes":[""]})",
     std::nullopt},
    {"UnitOf24",
     R"({"version":1,"title":"T","sensor":"fileValue","file":"/v","field":"x","unit":"abcdefghijklmnopqrstuvwx"})",
     FileValueSource{"/v", "x"}},
    {"UnitOf25",
     R"({"version":1,"title":"T","sensor":"fileValue","file":"/v","field":"x","unit":"abcdefghijklmnopqrstuvwxy"})",
     std::nullopt},
    {"NotAnObject", R"(["fileValue"])", std::nullopt},
};

class DecodeCases : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeCases, FindsTheFileValueSource) { EXPECT_EQ(fileValueSource(GetParam().recipe), GetParam().expected); }

// The recorder's own decoding must agree with the app's: the gauges it reads are exactly the file
// gauges the app lists as valid, under the same source key.
TEST_P(DecodeCases, AgreesWithRecipeDecodingAndValidation) {
    auto recipe = Recipe::decode(GetParam().recipe);
    std::optional<std::string> recipeKey;
    if (recipe && recipe->sensor == Sensor::fileValue && recipe->file && recipe->field) {
        try {
            recipe->validate();
            recipe->validateFile();
            recipeKey = recipe->sourceKey();
        } catch (const Failure&) {
        }
    }
    auto source = fileValueSource(GetParam().recipe);
    EXPECT_EQ(source ? std::optional(source->key()) : std::nullopt, recipeKey);
}

INSTANTIATE_TEST_SUITE_P(FileValueSource, DecodeCases, testing::ValuesIn(decodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileValues, EachDataFileIsReadOncePerRefreshAndMissingFieldsLeaveKeysOut) {
    test::TempDir dir;
    auto data = dir.write("data/metrics.jsonl", "{\"temp\":20}\n{\"temp\":21.5,\"jobs\":{\"queued\":4}}\n");
    auto gauges = dir / "Gauges";
    dir.write("Gauges/temp.json", gauge("fileValue", data.string(), "temp"));
    dir.write("Gauges/queued.json", gauge("fileValue", data.string(), "jobs.queued"));
    dir.write("Gauges/missing-field.json", gauge("fileValue", data.string(), "jobs.running"));
    dir.write("Gauges/missing-file.json", gauge("fileValue", (dir / "nowhere.json").string(), "temp"));
    dir.write("Gauges/cpu.json", gauge("cpu", data.string(), "temp"));
    dir.write("Gauges/upper.JSON", gauge("fileValue", data.string(), "temp2"));
    dir.write("Gauges/broken.json", "{\"version\":");
    ::mkfifo((gauges / "fifo.json").c_str(), 0600);

    std::map<std::filesystem::path, int> reads;
    auto values = collectFileValues(gauges, [&](const std::filesystem::path& file) {
        ++reads[file];
        return JSONReading::lastObject(file);
    });
    EXPECT_EQ(values, (FileValues{{key(data, "temp"), 21.5}, {key(data, "jobs.queued"), 4}}));
    EXPECT_EQ(reads, (std::map<std::filesystem::path, int>{{data, 1}, {dir / "nowhere.json", 1}}));
}

// Gauge files the app calls invalid are never read, so a relative path cannot make the recorder
// read whatever its working folder holds under that name.
TEST(FileValues, GaugesTheAppCallsInvalidAreNotRead) {
    test::TempDir dir;
    auto data = dir.write("data.json", "{\"temp\":20}\n");
    nlohmann::json valid = nlohmann::json::parse(gauge("fileValue", data.string(), "temp"));
    auto variant = [&](const char* name, auto change) {
        nlohmann::json recipe = valid;
        change(recipe);
        dir.write(std::string("Gauges/") + name + ".json", recipe.dump());
    };
    variant("valid", [](nlohmann::json&) {});
    variant("relative", [](nlohmann::json& r) { r["file"] = "data.json"; });
    variant("empty-title", [&](nlohmann::json& r) {
        r["title"] = "";
        r["field"] = "t1";
    });
    variant("long-unit", [&](nlohmann::json& r) {
        r["unit"] = std::string(200, 'u');
        r["field"] = "t2";
    });
    std::vector<std::filesystem::path> read;
    auto values = collectFileValues(dir / "Gauges", [&](const std::filesystem::path& file) {
        read.push_back(file);
        return JSONReading::lastObject(file);
    });
    EXPECT_EQ(values, (FileValues{{key(data, "temp"), 20}}));
    EXPECT_EQ(read, std::vector<std::filesystem::path>{data});
}

TEST(FileValues, MissingFolderGivesNoValues) {
    EXPECT_TRUE(collectFileValues("/nonexistent/Gauges", &JSONReading::lastObject).empty());
}

// A wall clock the test moves by hand.
struct ManualClock {
    std::shared_ptr<std::atomic<double>> seconds = std::make_shared<std::atomic<double>>(5000);
    std::function<Date()> function() const {
        return [s = seconds] { return Date{s->load()}; };
    }
};

TEST(FileSampler, PublishesFreshValuesAndDropsARemovedGauge) {
    test::TempDir dir;
    auto data = dir.write("values.json", R"({"load": {"one": 0.75}})");
    auto gaugeFile = dir.write("Gauges/load.json", gauge("fileValue", data.string(), "load.one"));
    ManualClock clock;
    test::CallCounter refreshes;
    FileSampler sampler(
        {.folder = dir / "Gauges", .interval = 20ms, .clock = clock.function(), .refreshed = refreshes.callback()});
    ASSERT_TRUE(refreshes.waitFor(1));
    EXPECT_EQ(sampler.latest(), (FileValues{{key(data, "load.one"), 0.75}}));

    std::filesystem::remove(gaugeFile);
    int seen = refreshes.calls();
    ASSERT_TRUE(refreshes.waitFor(seen + 1));
    EXPECT_EQ(sampler.latest(), std::nullopt);
}

TEST(FileSampler, ValuesGoStaleTenSecondsAfterTheLastRefresh) {
    test::TempDir dir;
    auto data = dir.write("values.json", R"({"n": 3})");
    dir.write("Gauges/n.json", gauge("fileValue", data.string(), "n"));
    ManualClock clock;
    test::CallCounter refreshes;
    // One refresh only within the test: the next is an hour away.
    FileSampler sampler(
        {.folder = dir / "Gauges", .interval = 1h, .clock = clock.function(), .refreshed = refreshes.callback()});
    ASSERT_TRUE(refreshes.waitFor(1));
    *clock.seconds = 5009.9;
    EXPECT_EQ(sampler.latest(), (FileValues{{key(data, "n"), 3}}));
    *clock.seconds = 5010;
    EXPECT_EQ(sampler.latest(), std::nullopt);
}

TEST(FileSampler, AbsentBeforeTheFirstRefresh) {
    test::TempDir dir;
    // A gauge folder that cannot be listed yields an empty refresh; absent either way.
    FileSampler sampler({.folder = dir / "missing", .interval = 1h});
    EXPECT_EQ(sampler.latest(), std::nullopt);
}

}  // namespace
}  // namespace vantelo
