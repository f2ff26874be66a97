#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "base/Failure.h"
#include "probes/JSONReading.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

using nlohmann::json;

// Exactly `size` bytes of JSON Lines holding only arrays.
std::string arrayLines(std::size_t size) {
    std::string text;
    while (text.size() + 4 <= size) text += "[0]\n";
    text += std::string(size - text.size(), ' ');
    return text;
}

std::string prettyObjectOfAboutOneKiB() {
    json object;
    for (int i = 0; i < 40; ++i) object["metric" + std::to_string(i)] = i * 1.5;
    object["nested"] = {{"temp", 61.5}};
    return object.dump(2);
}

// 200 KiB whose 128 KiB tail starts exactly at an object embedded in a longer line.
std::string largeFileCutBeforeAnObject(std::string_view lastLine) {
    std::string head = arrayLines(200 * 1024 - JSONReading::tailSize) + "\"line start\" ";
    std::string tail = "{\"bogus\":1}\n" + std::string(lastLine);
    tail += arrayLines(JSONReading::tailSize - tail.size());
    return head.substr(head.size() - (200 * 1024 - JSONReading::tailSize)) + tail;
}

struct LastObjectCase {
    const char* name;
    std::function<std::filesystem::path(const test::TempDir&)> file;
    json expected;           // when no error is expected
    std::string error = {};  // the sentence of the expected failure
};

void PrintTo(const LastObjectCase& c, std::ostream* out) { *out << c.name; }

const LastObjectCase lastObjectCases[] = {
    {"JsonLinesWithPartialLastLineGivesPreviousLine",
     [](const test::TempDir& d) { return d.write("log.jsonl", "{\"t\":1}\n{\"t\":2,\"x\":[1]}\n{\"t\":3,\"x\""); },
     json{{"t", 2}, {"x", {1}}}},
    {"PrettyPrintedObjectReadWhole",
     [](const test::TempDir& d) { return d.write("pretty.json", prettyObjectOfAboutOneKiB()); },
     json::parse(prettyObjectOfAboutOneKiB())},
    {"LargeFileNeverTriesItsFirstPartialLine",
     [](const test::TempDir& d) { return d.write("big.jsonl", largeFileCutBeforeAnObject("")); }, nullptr,
     std::string(JSONReading::noObject)},
    {"LargeJsonLinesFileGivesItsLastObjectLine",
     [](const test::TempDir& d) { return d.write("big.jsonl", largeFileCutBeforeAnObject("{\"good\":2}\n")); },
     json{{"good", 2}}},
    // A number past the range of a double costs only its own field, not its line.
    {"NumberTooLargeForADoubleIsLeftOut",
     [](const test::TempDir& d) {
         return d.write("log.jsonl",
                        "{\"t\":1}\n{\"t\":2,\"hot\":1e400,\"cold\":-1E+999,\"s\":\"1e400\",\"ok\":1e-400}\n");
     },
     json{{"t", 2}, {"hot", nullptr}, {"cold", nullptr}, {"s", "1e400"}, {"ok", 0.0}}},
    {"ArraysOnly", [](const test::TempDir& d) { return d.write("arrays.jsonl", "[1,2]\n[{\"a\":1}]\n"); }, nullptr,
     std::string(JSONReading::noObject)},
    {"EmptyFile", [](const test::TempDir& d) { return d.write("empty.json", ""); }, nullptr,
     std::string(JSONReading::noObject)},
    {"Folder",
     [](const test::TempDir& d) {
         std::filesystem::create_directory(d / "folder.json");
         return d / "folder.json";
     },
     nullptr, std::string(JSONReading::notRegularFile)},
    // Opened and refused at once rather than waiting for a writer that never comes.
    {"Fifo",
     [](const test::TempDir& d) {
         const auto fifo = d / "values.json";
         ::mkfifo(fifo.c_str(), 0600);
         return fifo;
     },
     nullptr, std::string(JSONReading::notRegularFile)},
};

class LastObjectCases : public testing::TestWithParam<LastObjectCase> {};

TEST_P(LastObjectCases, ReadsTheNewestObject) {
    test::TempDir dir;
    const auto& c = GetParam();
    auto path = c.file(dir);
    if (c.error.empty()) {
        EXPECT_EQ(JSONReading::lastObject(path), c.expected);
    } else {
        try {
            JSONReading::lastObject(path);
            ADD_FAILURE() << "no failure";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.what(), c.error);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(JSONReading, LastObjectCases, testing::ValuesIn(lastObjectCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JSONReading, FileSystemErrorsPassThrough) {
    EXPECT_THROW(JSONReading::lastObject("/nonexistent/vantelo/values.json"), std::filesystem::filesystem_error);
}

struct FieldsCase {
    const char* name;
    const char* object;
    std::map<std::string, double> expected;
};

void PrintTo(const FieldsCase& c, std::ostream* out) { *out << c.name; }

const FieldsCase fieldsCases[] = {
    {"NumericLeavesOnly",
     R"({"cpu": {"temp": 61.5, "ok": true}, "jobs": 3, "host": "x", "list": [1, 2], "none": null})",
     {{"cpu.temp", 61.5}, {"jobs", 3}}},
    {"NestedNames",
     R"({"a": {"b": 2, "c": {"d": -1e3}}, "big": 18446744073709551615})",
     {{"a.b", 2}, {"a.c.d", -1000}, {"big", 18446744073709551615.0}}},
    {"NoNumbers", R"({"ok": false, "name": "disk"})", {}},
};

class FieldsCases : public testing::TestWithParam<FieldsCase> {};

TEST_P(FieldsCases, FlattensNumericLeaves) {
    EXPECT_EQ(JSONReading::fields(json::parse(GetParam().object)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(JSONReading, FieldsCases, testing::ValuesIn(fieldsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JSONReading, DeeplyNestedTailDoesNotExhaustTheStack) {
    test::TempDir dir;
    std::string deep;
    for (int i = 0; i < 20000; ++i) deep += "{\"a\":";
    deep += "1";
    deep += std::string(20000, '}');
    auto object = JSONReading::lastObject(dir.write("deep.json", deep + "\n{\"top\":1,\"n\":" + deep + "}\n"));
    EXPECT_EQ(JSONReading::fields(object), (std::map<std::string, double>{{"top", 1}}));
}

}  // namespace
}  // namespace vantelo
