// The README's promises about the command line, kept by running what it shows: each command of
// its terminal example exactly as written (through sh, with its pipes), its closed-hour and
// backfill examples, and the words and paths it names.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliRun.h"
#include "cli/ExportRun.h"
#include "record/JournalFiles.h"
#include "record/ReadingJson.h"

namespace vantelo {
namespace {

using namespace std::chrono_literals;

const std::filesystem::path readme = std::filesystem::path(VANTELO_FIXTURES) / "../../README.md";

// The lines of the first ```sh block after `heading`.
std::vector<std::string> exampleBlock(const std::string& heading) {
    std::ifstream in(readme);
    std::vector<std::string> lines;
    bool inSection = false, inBlock = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("## ")) inSection = line == heading;
        if (!inSection) continue;
        if (line.starts_with("```")) {
            if (inBlock) break;
            inBlock = line == "```sh";
            continue;
        }
        if (inBlock) lines.push_back(line);
    }
    return lines;
}

// The commands of that block, without their comments.
std::vector<std::string> exampleCommands(const std::string& heading) {
    std::vector<std::string> commands;
    for (const std::string& line : exampleBlock(heading)) {
        std::string command = line.substr(0, line.find("  #"));
        while (!command.empty() && command.back() == ' ') command.pop_back();
        if (!command.empty()) commands.push_back(command);
    }
    return commands;
}

struct Shown {
    std::string out, err;
};

// Runs `script` through sh -e with vantelo-cli first on PATH, as a reader would paste it.
Shown runAsWritten(const std::string& script, const std::vector<std::string>& environment) {
    test::TempDir capture;
    const int out = ::open((capture / "out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const int err = ::open((capture / "err").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    test::ChildProcess::Options options{.arguments = {"/bin/sh", "-e", "-c", script},
                                        .environment = environment,
                                        .stdoutFd = out,
                                        .stderrFd = err};
    options.environment.push_back("PATH=" + std::string(VANTELO_BINARY_DIR) + ":/usr/bin:/bin");
    test::ChildProcess shell(options);
    const auto status = shell.waitFor(60s);
    ::close(out);
    ::close(err);
    Shown shown{test::slurp(capture / "out"), test::slurp(capture / "err")};
    // The pipe's status is the last command's; each pipeline is checked by its output too.
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << shown.err;
    return shown;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// A zone in which it is now 09:00 or so, so that "--since 13h --until 03:05" names a period that
// has begun, whenever the test runs: POSIX writes UTC+3 as "XXX-3" (a name of fewer than three
// letters makes the whole zone UTC).
std::string zoneWhereItIsMorning() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    int offset = 9 * 60 - (utc.tm_hour * 60 + utc.tm_min);
    if (offset > 12 * 60) offset -= 24 * 60;
    if (offset <= -12 * 60) offset += 24 * 60;
    const int magnitude = offset < 0 ? -offset : offset;
    char zone[32];
    std::snprintf(zone, sizeof zone, "XXX%c%02d:%02d", offset >= 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return zone;
}

TEST(Readme, EveryTerminalExampleRunsAsWritten) {
    const auto commands = exampleCommands("## From a terminal");
    ASSERT_EQ(commands.size(), 3u) << "the test knows what each example should print";

    test::JournalData data;
    const Date now = Date::now();
    for (int minutes = 13 * 60; minutes >= 0; minutes -= 5)
        data.append(test::JournalData::reading(now + -60.0 * minutes + -1.0, 10 + minutes % 50, {"make", "cc1plus"}));
    test::TempDir home;
    home.write("Music/song", std::string(40000, 'x'));

    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const auto [said, complained] = runAsWritten(
            command, {data.env(), "HOME=" + home.path().string(), "TZ=" + zoneWhereItIsMorning()});
        EXPECT_EQ(complained, "");
        if (command.find("--top 5") != std::string::npos) {
            EXPECT_NE(said.find("make"), std::string::npos) << said;
        } else if (command.find("jq .cpu") != std::string::npos) {
            // One number per Reading of the last ten minutes.
            std::istringstream lines(said);
            int numbers = 0;
            for (std::string line; std::getline(lines, line); ++numbers)
                EXPECT_EQ(line.find_first_not_of("0123456789."), std::string::npos) << line;
            EXPECT_GE(numbers, 2);
        } else if (command.find("folders home") != std::string::npos) {
            EXPECT_EQ(said.rfind("Largest folders of " + home.path().string() + "\n", 0), 0u) << said;
            EXPECT_NE(said.find("Music"), std::string::npos) << said;
        } else {
            ADD_FAILURE() << "an example the test does not know";
        }
    }
}

// The closed hour the README names, read with the usual tools from the folder it names.
TEST(Readme, TheCompressedHourExampleReadsAClosedHour) {
    const std::vector<std::string> block = exampleBlock("## Where data lives");
    ASSERT_FALSE(block.empty());
    ASSERT_EQ(block.front(), "cd ~/.local/share/Vantelo/History");
    test::TempDir home;
    const auto history = home / ".local/share/Vantelo/History";
    std::filesystem::create_directories(history);
    const Date start{489012 * 3600.0 - 978307200};
    for (int i = 0; i < 3; ++i)
        ASSERT_FALSE(appendJournalLine(history, start + 2.0 * i, *encodeReading(test::JournalData::reading(start + 2.0 * i, 10 + i))));
    ASSERT_EQ(compressJournalHour(history, 489012), std::nullopt);
    ASSERT_TRUE(std::filesystem::exists(history / "489012.jsonl.zst"));

    const auto [said, complained] = runAsWritten(joined(block), {"HOME=" + home.path().string()});
    EXPECT_EQ(complained, "");
    EXPECT_EQ(said, "{\"date\":\"2025-10-14T12:00:00Z\",\"cpu\":10}\n"
                    "{\"date\":\"2025-10-14T12:00:02Z\",\"cpu\":11}\n"
                    "{\"date\":\"2025-10-14T12:00:04Z\",\"cpu\":12}\n"
                    "3\n");
}

// The backfill example, written as shown, leaves blocks that promtool made.
TEST(Readme, TheBackfillExampleMakesBlocks) {
    const std::vector<std::string> block = exampleBlock("## Prometheus");
    ASSERT_EQ(block.size(), 2u);
    if (!std::filesystem::exists("/usr/bin/promtool")) GTEST_SKIP() << "promtool is not installed";
    test::JournalData data;
    const Date now = Date::now();
    for (int minutes = 30; minutes >= 0; minutes -= 5)
        data.append(test::JournalData::reading(now + -60.0 * minutes, 10 + minutes));
    test::TempDir work;
    const auto [said, complained] = runAsWritten("cd '" + work.path().string() + "'\n" + joined(block), {data.env()});
    EXPECT_GT(std::filesystem::file_size(work / "vantelo.om"), 0u);
    std::size_t blocks = 0;
    for (const auto& entry : std::filesystem::directory_iterator(work / "blocks"))
        blocks += std::filesystem::exists(entry.path() / "meta.json");
    EXPECT_GE(blocks, 1u) << said << complained;
}

// The words the README names for the command line are the ones it answers to.
TEST(Readme, TheNamedFormsAndStatusesHold) {
    std::ifstream in(readme);
    std::stringstream text;
    text << in.rdbuf();
    const std::string words = text.str();
    for (const char* promise : {"`--listen 127.0.0.1:9100`", "`--listen [::1]:9464`", "`--listen 0.0.0.0:9464`",
                                "`90m`", "`2h`", "`14:05`", "`2026-12-12 14:05`", "`today`", "`yesterday`", "`now`",
                                "exits with status 2", "`> /dev/full`", "`vantelo-cli --version`"})
        EXPECT_NE(words.find(promise), std::string::npos) << promise << " is no longer promised; update this test";

    test::JournalData data;
    data.append(test::JournalData::reading(Date::now() + -30.0, 12));
    // A clock time or a date may lie ahead of now; the period then ends later still.
    const std::pair<const char*, const char*> periods[] = {
        {"90m", "now"},   {"2h", "now"},        {"14:05", "23:59"}, {"2026-12-12 14:05", "2026-12-12 15:00"},
        {"today", "now"}, {"yesterday", "now"}, {"now", "now"},
    };
    for (const auto& [since, until] : periods) {
        auto result = test::runCli({"history", "--since", since, "--until", until, "--json"}, {data.env()});
        EXPECT_EQ(result.status, 0) << since << ": " << result.err;
    }
    EXPECT_EQ(test::runCli({"history", "--since", "fortnight"}, {data.env()}).status, 2);
    EXPECT_EQ(test::runCli({"--version"}).status, 0);
}

}  // namespace
}  // namespace vantelo
