#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <thread>

#include "base/Failure.h"
#include "gauges/ProviderRequest.h"
#include "gauges/Wishes.h"
#include "support/FakeProvider.h"
#include "support/ProcessTree.h"

namespace vantelo {
namespace {

using test::FakeProvider;

const std::string expectedPrompt =
    "Create a Vantelo sensor recipe for the following wish. Return only one JSON object.\n"
    "Properties: version (integer 1), title (string), sensor (one of cpu, processCPU, download, upload, memory, "
    "swap, diskFree, diskRead, diskWrite, gpu, battery, fileValue, processDiskWrite), processes (array of exact "
    "Linux process names used only for processCPU and processDiskWrite), chart (line, area, or bars).\n"
    "For a numeric value in a local JSON log, use fileValue and include field (dot-separated numeric field) and "
    "unit. The app will ask the user to pick the file. Never provide a file path. Use only sensors listed here. If "
    "impossible return {\"error\":\"short reason\"}. No tools, code execution or filesystem exploration. Wish: "
    "Graph my fans \"loud\"\n";

const std::string fanRecipe = R"({"version":1,"title":"Fans","sensor":"cpu","chart":"bars"})";

// The failure text, or "" when the call returned a recipe.
template <typename Call>
std::string failureOf(Call call) {
    try {
        call();
    } catch (const Failure& failure) {
        return failure.errorDescription.value_or("(no description)");
    }
    return "";
}

TEST(ProviderSteps, ExecutableNamedByTheSetting) {
    EXPECT_EQ(providerExecutableName("Claude Code"), "claude");
    for (const char* other : {"Codex", "claude code", "Claude", ""}) EXPECT_EQ(providerExecutableName(other), "codex");
}

TEST(ProviderSteps, CandidateDirectoriesKeepEmptyPathComponents) {
    ProviderSetup setup;
    setup.home = "/h";
    setup.fixedDirectories = {"/f1", "/f2"};
    struct Case {
        std::optional<std::string> path;
        std::vector<std::string> directories;
        std::string childPath;
    };
    const Case cases[] = {
        {"/a::b:", {"/h/.local/bin", "/f1", "/f2", "/a", "", "b", ""}, "/h/.local/bin:/f1:/f2:/a::b::/usr/bin:/bin"},
        {"/a", {"/h/.local/bin", "/f1", "/f2", "/a"}, "/h/.local/bin:/f1:/f2:/a:/usr/bin:/bin"},
        {std::nullopt, {"/h/.local/bin", "/f1", "/f2", ""}, "/h/.local/bin:/f1:/f2::/usr/bin:/bin"},
        {"", {"/h/.local/bin", "/f1", "/f2", ""}, "/h/.local/bin:/f1:/f2::/usr/bin:/bin"},
    };
    for (const Case& c : cases) {
        setup.path = c.path;
        auto directories = providerDirectories(setup);
        EXPECT_EQ(directories, c.directories);
        EXPECT_EQ(providerSearchPath(directories), c.childPath);
    }
}

TEST(ProviderSteps, TheRealSetupSearchesTheUsualPlacesAndWaitsAHundredSeconds) {
    ProviderSetup setup = ProviderSetup::current();
    EXPECT_EQ(setup.fixedDirectories, (std::vector<std::string>{"/usr/local/bin", "/usr/bin"}));
    EXPECT_EQ(setup.timeLimit, std::chrono::seconds(100));
    const char* path = std::getenv("PATH");
    EXPECT_EQ(setup.path, path ? std::optional<std::string>(path) : std::nullopt);
    EXPECT_FALSE(setup.temporaryDirectory.empty());
}

TEST(ProviderSteps, EnvironmentGetsOnlyItsPathReplaced) {
    EXPECT_EQ(providerEnvironment({"A=1", "PATH=/x", "PATHS=kept", "B="}, "/p"),
              (std::vector<std::string>{"A=1", "PATHS=kept", "B=", "PATH=/p"}));
    EXPECT_EQ(providerEnvironment({"A=1"}, "/p"), (std::vector<std::string>{"A=1", "PATH=/p"}));
}

TEST(ProviderSteps, OnlyExecutableRegularFilesAreFound) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "a/codex");  // a folder
    dir.write("b/codex", "#!/bin/sh\n");                   // not executable
    auto good = dir.write("c/codex", "#!/bin/sh\n");
    std::filesystem::permissions(good, std::filesystem::perms::owner_all);
    std::filesystem::create_directories(dir / "d");
    std::filesystem::create_symlink(good, dir / "d/codex");  // links are followed
    const std::string a = (dir / "a").string(), b = (dir / "b").string(), c = (dir / "c").string(),
                      d = (dir / "d").string();

    EXPECT_EQ(findProviderExecutable("codex", {"", a, b, d, c}), dir / "d/codex");
    EXPECT_EQ(findProviderExecutable("codex", {a, b, c}), good);
    EXPECT_EQ(findProviderExecutable("codex", {a, b}), std::nullopt);
    EXPECT_EQ(findProviderExecutable("claude", {c}), std::nullopt);
}

TEST(ProviderSteps, ThePromptCharacterForCharacter) {
    EXPECT_EQ(providerPrompt("Graph my fans \"loud\"\n"), expectedPrompt);
}

TEST(ProviderSteps, ArgumentsForEachTool) {
    EXPECT_EQ(providerArguments("claude", "P", "/w/reply"),
              (std::vector<std::string>{"-p", "--tools", "", "--strict-mcp-config", "--output-format", "text", "P"}));
    EXPECT_EQ(providerArguments("codex", "P", "/w/reply"),
              (std::vector<std::string>{"exec", "--skip-git-repo-check", "--ephemeral", "--ignore-user-config",
                                        "--sandbox", "read-only", "-o", "/w/reply", "P"}));
}

TEST(ProviderSteps, RecipeFromTheFirstOpeningToTheLastClosingBrace) {
    Recipe fans{1, "Fans", Sensor::cpu, {}, "bars"};
    Recipe fileRecipe{1, "Temp", Sensor::fileValue, {}, "line", std::nullopt, "cpu.temp", "C"};
    struct Case {
        const char* name;
        std::string reply;
        std::optional<Recipe> recipe;
        std::string failure;
    };
    const Case cases[] = {
        {"a closing brace in the prose after", "Here it is:\n" + fanRecipe + "\nEnjoy! :}", std::nullopt,
         "The provider's answer is not valid JSON."},
        {"prose before and after", "Here it is:\n```json\n" + fanRecipe + "\n```\nEnjoy.", fans, ""},
        {"error member", R"(Sorry. {"error":"no such sensor"})", std::nullopt, "no such sensor"},
        {"error that is no string", R"({"error":3,"version":1,"title":"Fans","sensor":"cpu","chart":"bars"})", fans,
         ""},
        {"file path dropped",
         R"({"version":1,"title":"Temp","sensor":"fileValue","file":"/etc/passwd","field":"cpu.temp","unit":"C"})",
         fileRecipe, ""},
        {"missing chart", R"({"version":1,"title":"Load","sensor":"cpu"})", Recipe{1, "Load", Sensor::cpu}, ""},
        {"two objects", fanRecipe + "\n" + fanRecipe, std::nullopt, "The provider's answer is not valid JSON."},
        {"no braces", "I cannot help with that.", std::nullopt, "The provider returned no recipe."},
        {"braces reversed", "} nothing {", std::nullopt, "The provider returned no recipe."},
        {"empty", "", std::nullopt, "The provider returned no recipe."},
        {"not a recipe", R"({"version":1,"sensor":"cpu"})", std::nullopt,
         "The provider's answer is not a recipe: missing \"title\"."},
        {"invalid recipe", R"({"version":1,"title":"Jobs","sensor":"processCPU"})", std::nullopt,
         "Check the title, sensor, process names and chart style."},
        {"file recipe without field still passes", R"({"version":1,"title":"T","sensor":"fileValue"})",
         Recipe{1, "T", Sensor::fileValue}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Recipe> got;
        EXPECT_EQ(failureOf([&] { got = recipeFromReply(c.reply); }), c.failure);
        EXPECT_EQ(got, c.recipe);
    }
}

// Runs of the whole request against fake tools.
class ProviderRun : public ::testing::Test {
protected:
    std::string draft(const std::string& provider, const ProviderSetup& setup, std::optional<Recipe>* recipe = nullptr,
                      std::stop_token stop = {}) {
        return failureOf([&] {
            Recipe got = Wishes::providerRecipe("Graph my fans \"loud\"\n", provider, setup, stop);
            if (recipe) *recipe = got;
        });
    }
    void TearDown() override { EXPECT_TRUE(fake.temporaryDirectoryEmpty()); }

    FakeProvider fake;
};

TEST_F(ProviderRun, ClaudeAnswersOnStandardOutputInAPrivateDirectory) {
    // Things named claude that cannot run are passed over.
    std::ofstream(fake.home() / ".local/bin/claude") << "#!/bin/sh\nexit 9\n";
    std::filesystem::create_directories(fake.fixed(1) / "claude");
    fake.install(fake.bin(), "claude", FakeProvider::answers());
    fake.answer("Sure, here you go:\n" + fanRecipe + "\nLet me know!");

    std::optional<Recipe> recipe;
    ASSERT_EQ(draft("Claude Code", fake.setup(), &recipe), "");
    EXPECT_EQ(recipe, (Recipe{1, "Fans", Sensor::cpu, {}, "bars"}));
    EXPECT_EQ(fake.arguments("claude"), (std::vector<std::string>{"-p", "--tools", "", "--strict-mcp-config",
                                                                  "--output-format", "text", expectedPrompt}));
    const std::string cwd = fake.recorded("claude", "cwd");
    EXPECT_TRUE(std::regex_match(
        cwd, std::regex(fake.tmp().string() + "/Vantelo-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")))
        << cwd;
    EXPECT_EQ(fake.recorded("claude", "mode"), "700");
    EXPECT_EQ(fake.recorded("claude", "stdout"), cwd + "/reply");
    EXPECT_EQ(fake.recorded("claude", "stdin"), "/dev/null");
    EXPECT_EQ(fake.recorded("claude", "path"), fake.home().string() + "/.local/bin:" + fake.fixed(1).string() + ":" +
                                                   fake.fixed(2).string() + ":" + fake.bin().string() +
                                                   ":/usr/bin:/bin");
    EXPECT_EQ(fake.recorded("claude", "env"), "kept");
}

TEST_F(ProviderRun, CodexWritesTheReplyFileItself) {
    for (const char* provider : {"Codex", "Something else"}) {
        SCOPED_TRACE(provider);
        fake.install(fake.bin(), "codex", FakeProvider::writesReplyFile());
        fake.answer(fanRecipe);
        std::optional<Recipe> recipe;
        ASSERT_EQ(draft(provider, fake.setup(), &recipe), "");
        EXPECT_EQ(recipe->title, "Fans");
        const std::string cwd = fake.recorded("codex", "cwd");
        EXPECT_EQ(fake.arguments("codex"),
                  (std::vector<std::string>{"exec", "--skip-git-repo-check", "--ephemeral", "--ignore-user-config",
                                            "--sandbox", "read-only", "-o", cwd + "/reply", expectedPrompt}));
        EXPECT_EQ(fake.recorded("codex", "stdout"), "/dev/null");
        EXPECT_TRUE(fake.temporaryDirectoryEmpty());
    }
}

TEST_F(ProviderRun, EveryOutcomeLeavesNothingBehind) {
    struct Case {
        const char* name;
        std::string behaviour;
        std::string answer;
        std::string failure;
    };
    const Case cases[] = {
        {"error member", FakeProvider::writesReplyFile(), R"(I can't. {"error":"no such sensor"})", "no such sensor"},
        {"file path dropped", FakeProvider::writesReplyFile(),
         R"({"version":1,"title":"T","sensor":"fileValue","file":"/etc/passwd","field":"a.b"})", ""},
        {"two objects", FakeProvider::writesReplyFile(), fanRecipe + fanRecipe,
         "The provider's answer is not valid JSON."},
        {"no answer", FakeProvider::exits(0), "", "The provider returned no recipe."},
        {"non-zero exit", FakeProvider::writesReplyFile() + FakeProvider::exits(3), fanRecipe,
         "Codex could not complete the wish. Check its local sign-in and usage limits."},
        {"not UTF-8", FakeProvider::writesReplyFile(), fanRecipe + "\xff", "The provider's answer is not UTF-8 text."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.install(fake.bin(), "codex", c.behaviour);
        fake.answer(c.answer);
        std::optional<Recipe> recipe;
        EXPECT_EQ(draft("Codex", fake.setup(), &recipe), c.failure);
        if (c.failure.empty()) {
            ASSERT_TRUE(recipe);
            EXPECT_FALSE(recipe->file);
        }
        EXPECT_TRUE(fake.temporaryDirectoryEmpty());
    }
}

bool processGone(pid_t pid) {
    // Gone, or a zombie waiting for whoever adopted it.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    auto close = text.rfind(')');
    return text.empty() || (close != std::string::npos && text.substr(close + 2, 1) == "Z");
}

// Whatever the tool starts ends with the request, also what left its process group by setsid().
TEST_F(ProviderRun, AHangIsCutOffAtTheLimitWithEverythingItStarted) {
    struct Case {
        const char* name;
        std::string behaviour;  // T is the tree's folder
        std::string failure;
    };
    const std::string timedOut = "Codex timed out. Your existing gauges are still collecting.";
    const Case cases[] = {
        {"hangs with a helper in its group",
         "\"$T/noted\" 2 \"$T/sleeper\" 600 &\nwhile [ ! -s \"$T/pid.2\" ]; do sleep 0.01; done\nexec \"$T/noted\" 1 "
         "\"$T/sleeper\" 600\n",
         timedOut},
        {"hangs with a helper in a session of its own",
         "setsid \"$T/noted\" 2 \"$T/sleeper\" 600 &\nwhile [ ! -s \"$T/pid.2\" ]; do sleep 0.01; done\nexec "
         "\"$T/noted\" 1 \"$T/sleeper\" 600\n",
         timedOut},
        {"ignores the request to terminate",
         "trap '' TERM\nsetsid \"$T/noted\" 2 \"$T/sleeper\" 600 &\nwhile [ ! -s \"$T/pid.2\" ]; do sleep 0.01; "
         "done\nexec \"$T/noted\" 1 \"$T/sleeper\" 600\n",
         timedOut},
        {"answers, leaving a daemon behind",
         "setsid \"$T/noted\" 2 \"$T/sleeper\" 600 &\nwhile [ ! -s \"$T/pid.2\" ]; do sleep 0.01; done\n"
         "echo $$ > \"$T/pid.1\"\n" +
             FakeProvider::writesReplyFile(),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProcessTree tree;
        fake.install(fake.bin(), "codex", "T='" + tree.path() + "'\n" + c.behaviour);
        fake.answer(fanRecipe);
        ProviderSetup setup = fake.setup();
        setup.timeLimit = std::chrono::milliseconds(300);
        setup.terminateGrace = std::chrono::milliseconds(300);
        if (c.failure.empty()) setup.timeLimit = std::chrono::seconds(20);
        EXPECT_EQ(draft("Codex", setup), c.failure);
        EXPECT_TRUE(processGone(std::stoi(fake.recorded("codex", "pid"))));
        ASSERT_TRUE(tree.noted(2));
        EXPECT_EQ(tree.survivors(), "");
        EXPECT_TRUE(fake.temporaryDirectoryEmpty());
    }
}

TEST_F(ProviderRun, AStopRequestEndsTheTool) {
    fake.install(fake.bin(), "codex", FakeProvider::hangs());
    std::stop_source stop;
    std::jthread stopper([&] {
        for (int i = 0; i < 2000 && !fake.ran("codex"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stop.request_stop();
    });
    EXPECT_EQ(draft("Codex", fake.setup(), nullptr, stop.get_token()), "The request to Codex was cancelled.");
    EXPECT_TRUE(processGone(std::stoi(fake.recorded("codex", "pid"))));
}

TEST_F(ProviderRun, WithPathUnsetTheFixedDirectoriesAreStillSearched) {
    fake.install(fake.fixed(2), "codex", FakeProvider::writesReplyFile());
    fake.answer(fanRecipe);
    ProviderSetup setup = fake.setup();
    setup.path = std::nullopt;
    ASSERT_EQ(draft("Codex", setup), "");
    EXPECT_EQ(fake.recorded("codex", "path"), fake.home().string() + "/.local/bin:" + fake.fixed(1).string() + ":" +
                                                  fake.fixed(2).string() + "::/usr/bin:/bin");
}

TEST_F(ProviderRun, FailuresBeforeTheToolRuns) {
    // Nothing installed anywhere.
    EXPECT_EQ(draft("Claude Code", fake.setup()), "Install and sign into Claude Code to draft a custom wish.");

    // The temporary directory is never created with its parents.
    fake.install(fake.home() / ".local/bin", "codex", FakeProvider::exits(0));
    ProviderSetup setup = fake.setup();
    setup.temporaryDirectory = fake.file("missing/tmp");
    EXPECT_TRUE(draft("Codex", setup)
                    .starts_with("Could not create the folder " + fake.file("missing/tmp").string() + "/Vantelo-"));
    EXPECT_FALSE(std::filesystem::exists(fake.file("missing")));
    EXPECT_FALSE(fake.ran("codex"));

    // A file that cannot be executed.
    std::ofstream(fake.home() / ".local/bin/codex") << "no interpreter line\n";
    EXPECT_EQ(draft("Codex", fake.setup()),
              "Could not start " + (fake.home() / ".local/bin/codex").string() + ": Exec format error.");
}

}  // namespace
}  // namespace vantelo
