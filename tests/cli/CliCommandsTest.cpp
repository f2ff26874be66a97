// vantelo-cli's other commands and its usage errors, run as the real program.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/CliRun.h"
#include "cli/Commands.h"
#include "folders/FolderReportJson.h"
#include "probes/CpuFixture.h"
#include "record/JournalFiles.h"
#include "record/ReadingJson.h"

namespace vantelo {
namespace {

using test::runCli;
using test::TempDir;

// One misuse of the command line: the arguments to pass and a fragment the single error line must
// contain.
struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* mentions;
};

// Each case runs the real program; bad usage must exit with status 2, print nothing on standard
// output and exactly one line on standard error starting with the program name. The Huge cases
// pass 100000-character values, and the 400-byte limit checks that only a shortened prefix of them
// is echoed.
TEST(CliUsage, BadUsageExitsTwoWithOneLine) {
    const UsageCase cases[] = {
        {"NoCommand", {}, "subcommand"},
        {"UnknownCommand", {"histroy"}, "unknown command \"histroy\""},
        {"UnknownOption", {"history", "--wat"}, "--wat"},
        {"BareNumberSince", {"history", "--since", "90"}, "--since"},
        {"BadUntil", {"history", "--until", "25:00"}, "--until"},
        {"WordSince", {"history", "--since", "tomorrow"}, "not \"tomorrow\""},
        {"NoSuchDaySince", {"history", "--since", "2025-02-29"}, "--since"},
        {"UntilBeforeSince", {"history", "--since", "1h", "--until", "2001-01-01 00:00"}, "before the start"},
        {"ZeroTop", {"history", "--top", "0"}, "--top"},
        {"CsvAndJson", {"history", "--csv", "--json"}, "--json"},
        {"CsvAndTop", {"history", "--csv", "--top", "3"}, "--top"},
        {"WordTop", {"history", "--top", "many"}, "--top"},
        {"TwoFolders", {"folders", "/a", "/b"}, "/b"},
        {"WishWithoutText", {"wish"}, "text"},
        {"ExtraArgument", {"chip", "banks"}, "banks"},
        // A value of any length is quoted in part, never echoed whole.
        {"HugeSince", {"history", "--since", std::string(100000, '9') + "x"}, "not \"9999999999"},
        {"HugeUntil", {"history", "--until", std::string(100000, 'u')}, "uuu\u2026\""},
        {"HugeCommand", {std::string(100000, 'c')}, "unknown command \"ccc"},
        {"HugeTop", {"history", "--top", std::string(100000, '7') + "x"}, "not \"777"},
        {"HugeOption", {"history", "--" + std::string(100000, 'w')}, "--www"},
        {"HugeExtraArgument", {"chip", std::string(100000, 'b')}, "bbb"},
        {"HugeListen", {"export", "--listen", std::string(100000, '1')}, "--listen 111"},
    };
    // One empty data folder serves every case; each run is a separate process that gets it through
    // the environment.
    TempDir data;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = runCli(c.arguments, {"VANTELO_DATA_DIRECTORY=" + data.path().string()});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.err.rfind("vantelo-cli: ", 0), 0u) << result.err;
        EXPECT_LT(result.err.size(), 400u);
        EXPECT_NE(result.err.find(c.mentions), std::string::npos) << result.err;
    }
}

TEST(CliUsage, EveryCommandHasHelp) {
    // Each subcommand's --help must succeed with its own usage line on standard output, and the
    // top-level help must name every subcommand.
    for (std::string command : {"now", "history", "folders", "chip", "gauges", "wish"}) {
        auto result = runCli({command, "--help"});
        EXPECT_EQ(result.status, 0) << command;
        EXPECT_NE(result.out.find("Usage: vantelo-cli " + command), std::string::npos) << result.out;
    }
    auto top = runCli({"--help"});
    EXPECT_EQ(top.status, 0);
    for (const char* command : {"now", "history", "folders", "chip", "gauges", "wish"})
        EXPECT_NE(top.out.find(command), std::string::npos) << command;
}

TEST(CliFolders, RanksTheLargestFoldersOfAPath) {
    TempDir tree;
    // Sizes far apart so block rounding cannot reorder them.
    const std::pair<const char*, std::size_t> folders[] = {
        {"small", 10'000}, {"large", 400'000}, {"middle", 100'000}, {"a", 1}, {"b", 1}, {"c", 1}};
    // Each file sits two levels down, under name/data, so a top folder's size is its one file; the
    // three 1-byte folders pad the list beyond what is ranked.
    for (const auto& [name, size] : folders) tree.write(std::string(name) + "/data/file", std::string(size, 'x'));

    auto human = runCli({"folders", tree.path().string(), "--fast"});
    ASSERT_EQ(human.status, 0) << human.err;
    const auto lines = human.lines();
    ASSERT_GE(lines.size(), 8u) << human.out;
    EXPECT_EQ(lines[0], "Largest folders of " + tree.path().string());
    EXPECT_NE(lines[3].find("large"), std::string::npos);
    EXPECT_NE(lines[4].find("middle"), std::string::npos);
    EXPECT_NE(lines[5].find("small"), std::string::npos);
    // The summary closes the output; a freshly written tree has nothing unreadable.
    EXPECT_EQ(lines.back(), "19 entries visited, 0 unreadable entries skipped");

    auto json = runCli({"folders", tree.path().string(), "--fast", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    // The JSON ends with one newline, dropped before decoding; the result maps each scanned path
    // to its report.
    auto reports = decodeFolderReports(json.out.substr(0, json.out.size() - 1));
    ASSERT_TRUE(reports);
    const FolderReport& report = reports->at(tree.path().string());
    // Only five of the six folders are listed, so one of the 1-byte folders is left out.
    ASSERT_EQ(report.largest.size(), 5u);
    EXPECT_EQ(report.largest[0].name, "large");
    EXPECT_EQ(report.visited, 19);  // the root, six folders, six data folders, six files
}

// The words the help and the README promise name the scopes, wherever the command runs from.
TEST(CliFolders, HomeAndStartupNameTheScopesNotFoldersOfTheWorkingDirectory) {
    TempDir home;
    // The 50000-byte music folder is what must appear when the home folder is listed.
    home.write("music/track", std::string(50'000, 'x'));
    home.write("home/decoy", "x");  // a folder named home in the home folder itself
    // No path, home and Home must all report the folder in HOME, never the folder named home
    // inside it.
    for (std::vector<std::string> arguments : {std::vector<std::string>{"folders", "--fast"},
                                               {"folders", "home", "--fast"},
                                               {"folders", "Home", "--fast"}}) {
        auto result = runCli(arguments, {"HOME=" + home.path().string()});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.lines().at(0), "Largest folders of " + home.path().string()) << arguments.size();
        EXPECT_NE(result.out.find("music"), std::string::npos) << result.out;
    }
    // Both startup and Startup data name the root folder; folderTarget runs in this process, so
    // HOME is set here directly rather than through the child's environment.
    EXPECT_EQ(cli::folderTarget("startup"), std::filesystem::path("/"));
    EXPECT_EQ(cli::folderTarget("Startup data"), std::filesystem::path("/"));
    const char* saved = std::getenv("HOME");
    const std::string savedHome = saved ? saved : "";
    ::setenv("HOME", home.path().c_str(), 1);
    EXPECT_EQ(cli::folderTarget("home"), home.path());
    if (saved) ::setenv("HOME", savedHome.c_str(), 1);
    // Any other text is a path: a relative one is joined to the working directory without
    // normalising, an absolute one is kept.
    EXPECT_EQ(cli::folderTarget("./home"), std::filesystem::current_path() / "./home");
    EXPECT_EQ(cli::folderTarget("/srv"), std::filesystem::path("/srv"));
}

TEST(CliFolders, AFolderThatCannotBeScannedIsAOneLineFailure) {
    TempDir tree;
    // A folder that cannot be scanned exits 1, not the usage status 2, with the system's reason
    // after the path.
    auto result = runCli({"folders", (tree / "missing").string(), "--fast"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "vantelo-cli: cannot scan " + (tree / "missing").string() + ": No such file or directory\n");

    // A path no folder can have is shown only as far as a path can go.
    const std::string huge = (tree / std::string(100000, 'p')).string();
    // A 100000-character name cannot be opened, yet the one error line must begin with the path's
    // first 100 characters and stay below 4296 bytes.
    result = runCli({"folders", huge, "--fast"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("vantelo-cli: cannot scan " + huge.substr(0, 100), 0), 0u) << result.err.substr(0, 200);
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
    EXPECT_LT(result.err.size(), 4096u + 200u);
}

TEST(CliGauges, TitlesAndFileNamesReachTheTerminalEscaped) {
    test::TempDir data;
    // The title holds a terminal escape sequence and the second file's name another; both must
    // come out with ESC and BEL written as \x1B and \x07, with no raw ESC byte anywhere in the
    // output.
    data.write("Gauges/T1.json", R"({"version":1,"title":"Load\u001b]0;owned\u0007","sensor":"cpu"})");
    data.write("Gauges/\x1b[2J.json", "{");
    auto result = runCli({"gauges"}, {"VANTELO_DATA_DIRECTORY=" + data.path().string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Load\\x1B]0;owned\\x07"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Invalid gauge files: \\x1B[2J.json"), std::string::npos) << result.out;
}

TEST(CliGauges, ListsSavedGaugesAndNamesInvalidFiles) {
    TempDir data;
    // The output lists Build load before Download although A2 sorts before B1 by file name, so
    // gauges are ordered by title.
    data.write("Gauges/B1.json", R"({"version":1,"title":"Build load","sensor":"processCPU","processes":["make"]})");
    data.write("Gauges/A2.json", R"({"version":1,"title":"Download","sensor":"download","chart":"area"})");
    data.write("Gauges/broken.json", "{");
    const std::string env = "VANTELO_DATA_DIRECTORY=" + data.path().string();

    auto human = runCli({"gauges"}, {env});
    ASSERT_EQ(human.status, 0) << human.err;
    // Each column is padded to its widest entry plus two spaces, e.g. TITLE to the ten characters
    // of Build load plus two; a gauge without a chart shows line, and unreadable files follow
    // after a blank line.
    EXPECT_EQ(human.out,
              "TITLE       SENSOR      CHART  ID\n"
              "Build load  processCPU  line   B1\n"
              "Download    download    area   A2\n"
              "\n"
              "Invalid gauge files: broken.json\n");

    auto json = runCli({"gauges", "--json"}, {env});
    ASSERT_EQ(json.status, 0) << json.err;
    // The JSON keeps that order and carries each full recipe, so the process list survives.
    auto j = nlohmann::json::parse(json.out);
    ASSERT_EQ(j["gauges"].size(), 2u);
    EXPECT_EQ(j["gauges"][0]["id"], "B1");
    EXPECT_EQ(j["gauges"][0]["recipe"]["processes"], nlohmann::json::array({"make"}));
    EXPECT_EQ(j["invalidFiles"], nlohmann::json::array({"broken.json"}));
}

TEST(CliGauges, NoGaugeFolderMeansNoGauges) {
    TempDir data;
    // Without a Gauges folder the command still succeeds and names the folder it looked in.
    auto result = runCli({"gauges"}, {"VANTELO_DATA_DIRECTORY=" + data.path().string()});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "No saved gauges in " + (data / "Gauges").string() + ".\n");
}

TEST(CliChip, ShowsTheBanksOfAFixtureMachineWithTheirClocks) {
    TempDir sysfs, procfs;
    test::writeThreeClusterMachine(sysfs.path());
    // Written values are shown divided by a million as GHz: 1200000 becomes 1.20 GHz.
    test::writeCurrent(sysfs.path(), "policy0", 1'200'000);
    test::writeCurrent(sysfs.path(), "policy4", 3'000'000);
    test::writeCurrent(sysfs.path(), "policy10", 3'000'000);
    procfs.write("cpuinfo", "processor\t: 0\nmodel name\t: Fixture SoC\n");
    // VANTELO_SYSFS and VANTELO_PROCFS point the program at these folders instead of the machine's
    // own; the model name comes from the cpuinfo file.
    const std::vector<std::string> env{"VANTELO_SYSFS=" + sysfs.path().string(),
                                       "VANTELO_PROCFS=" + procfs.path().string()};

    auto human = runCli({"chip"}, env);
    ASSERT_EQ(human.status, 0) << human.err;
    // Banks of a repeated kind are numbered, and cores are shown as collapsed ranges, while the
    // JSON lists each core.
    EXPECT_EQ(human.out,
              "Processor  Fixture SoC\n"
              "\n"
              "BANK           CHANNEL     CLOCK  CORES\n"
              "Efficiency     ECPU     1.20 GHz  0-3\n"
              "Performance 1  PCPU     3.00 GHz  4-9\n"
              "Performance 2  PCPU1    3.00 GHz  10-15\n");

    auto json = runCli({"chip", "--json"}, env);
    ASSERT_EQ(json.status, 0) << json.err;
    auto j = nlohmann::json::parse(json.out);
    EXPECT_EQ(j["name"], "Fixture SoC");
    ASSERT_EQ(j["banks"].size(), 3u);
    EXPECT_EQ(j["banks"][2]["channel"], "PCPU1");
    EXPECT_EQ(j["banks"][2]["cores"], nlohmann::json::array({10, 11, 12, 13, 14, 15}));
}

TEST(CliWish, MatchesTheLocalSuggestionsIncludingTheJournalsProcesses) {
    TempDir data;
    Reading latest;
    // A reading three seconds old, written through the journal writer, supplies the process names
    // that wish can match.
    latest.date = Date::now() + -3.0;
    latest.processes = {{42, "firefox", 30, 1e9}, {7, "bash", 0, 1e6}};
    std::filesystem::create_directories(data / "History");
    ASSERT_FALSE(appendJournalLine(data / "History", latest.date, *encodeReading(latest)));
    const std::string env = "VANTELO_DATA_DIRECTORY=" + data.path().string();

    // A process name found in the journal yields a processCPU suggestion titled after it.
    auto process = runCli({"wish", "firefox"}, {env});
    ASSERT_EQ(process.status, 0) << process.err;
    EXPECT_EQ(process.out,
              "SUGGESTION                 TITLE        SENSOR      PROCESSES\n"
              "Watch CPU used by firefox  firefox CPU  processCPU  firefox\n");

    // Several words are matched regardless of case; with --json the one suggestion is a single
    // object with its text and recipe.
    auto words = runCli({"wish", "DISK", "write", "--json"}, {env});
    ASSERT_EQ(words.status, 0) << words.err;
    auto j = nlohmann::json::parse(words.out);
    EXPECT_EQ(j["text"], "Graph disk writes per second");
    EXPECT_EQ(j["recipe"]["sensor"], "diskWrite");

    // No match is not an error: status 0 and a one-line notice quoting the wish.
    auto none = runCli({"wish", "espresso"}, {env});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "No local match for \"espresso\".\n");
}

// The one test that measures this machine: two samples two seconds apart.
TEST(CliNow, JsonIsOneReadingLineAsTheRecorderWritesIt) {
    TempDir data;
    auto result = runCli({"now", "--json"}, {"VANTELO_DATA_DIRECTORY=" + data.path().string()});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto lines = result.lines();
    ASSERT_EQ(lines.size(), 1u);
    // The line must decode as a reading and encode back to the identical text, so it is in the
    // recorder's journal format.
    auto reading = decodeReading(lines[0]);
    ASSERT_TRUE(reading);
    EXPECT_EQ(encodeReading(*reading), lines[0]);
    // Per-core values and a CPU percentage between 0 and 100 show live data was taken; links must
    // be present.
    EXPECT_FALSE(reading->cores.empty());
    EXPECT_GE(reading->cpu, 0);
    EXPECT_LE(reading->cpu, 100);
    EXPECT_TRUE(reading->links.has_value());
}

}  // namespace
}  // namespace vantelo
