// The README's promises about the command line, kept by running what it shows: each command of
// its terminal example exactly as written (through sh, with its pipes), and the words and paths
// it names.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliRun.h"
#include "cli/ExportRun.h"

namespace vantelo {
namespace {

using namespace std::chrono_literals;

const std::filesystem::path readme = std::filesystem::path(VANTELO_FIXTURES) / "../../README.md";

// The lines of the first ```sh block after `heading`, without their comments.
std::vector<std::string> exampleCommands(const std::string& heading) {
    std::ifstream in(readme);
    std::vector<std::string> commands;
    bool inSection = false, inBlock = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("## ")) inSection = line == heading;
        if (!inSection) continue;
        if (line.starts_with("```")) {
            if (inBlock) break;
            inBlock = line == "```sh";
            continue;
        }
        if (!inBlock) continue;
        const auto comment = line.find("  #");
        std::string command = line.substr(0, comment);
        while (!command.empty() && command.back() == ' ') command.pop_back();
        if (!command.empty()) commands.push_back(command);
    }
    return commands;
}

// A zone in which it is now 09:00 or so, so that "--since 13h --until 03:05" names a period that
// has begun, whenever the test runs: POSIX writes UTC+3 as "XX-3".
std::string zoneWhereItIsMorning() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    int offset = 9 * 60 - (utc.tm_hour * 60 + utc.tm_min);
    if (offset > 12 * 60) offset -= 24 * 60;
    if (offset <= -12 * 60) offset += 24 * 60;
    const int magnitude = offset < 0 ? -offset : offset;
    char zone[32];
    std::snprintf(zone, sizeof zone, "XX%c%02d:%02d", offset >= 0 ? '-' : '+', magnitude / 60, magnitude % 60);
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
        test::TempDir capture;
        const int out = ::open((capture / "out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const int err = ::open((capture / "err").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        // The pipe's status is the last command's; each pipeline is checked by its output too.
        test::ChildProcess shell(
            {.arguments = {"/bin/sh", "-c", command},
             .environment = {"PATH=" + std::string(VANTELO_BINARY_DIR) + ":/usr/bin:/bin", data.env(),
                             "HOME=" + home.path().string(), "TZ=" + zoneWhereItIsMorning()},
             .stdoutFd = out,
             .stderrFd = err});
        const auto status = shell.waitFor(60s);
        ::close(out);
        ::close(err);
        const std::string said = test::slurp(capture / "out"), complained = test::slurp(capture / "err");
        ASSERT_TRUE(status && WIFEXITED(*status)) << complained;
        EXPECT_EQ(WEXITSTATUS(*status), 0) << complained;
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
