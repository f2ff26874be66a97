/*
 * Tests how wishes become gauge suggestions and what submitting a wish does. Wishes::suggestions
 * builds Suggestion entries, each a text plus a Recipe, from a view name, an optional selected
 * process, a query, process names and, optionally, processes that wrote to disk. wishCandidates
 * takes those inputs from a Reading. matchingCandidates filters an existing list by text,
 * submitWish picks an action from the wish and the state of the list, and noMatchHint decides the
 * fallback hint. Expected orders are built from the twelve built-in texts with fixedWithout.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "base/Failure.h"
#include "gauges/WishSubmission.h"
#include "gauges/Wishes.h"

namespace vantelo {
namespace {

// Only texts are compared, since order and wording are what most cases assert.
std::vector<std::string> texts(const std::vector<Suggestion>& list) {
    std::vector<std::string> result;
    for (const Suggestion& s : list) result.push_back(s.text);
    return result;
}

// The built-in suggestions in their base order, which the CPU and Overview views give for an empty
// query with no process names.
const std::vector<std::string> fixedTexts{
    "Track my compiler jobs",      "Graph disk writes per second", "Graph my download speed",
    "Track upload bandwidth",      "Show swap usage over time",    "Graph used memory",
    "Watch GPU utilization",       "Track battery charge",         "Track free disk space",
    "Graph disk reads per second", "Watch total CPU load",         "Watch a number from a JSON log",
};

// Puts the moved entries first, in the order given, then the rest of the built-in list in its own
// order. For example, the Network view gives download, then upload, then the other ten.
std::vector<std::string> fixedWithout(std::vector<std::string> moved) {
    std::vector<std::string> rest;
    for (const std::string& text : fixedTexts)
        if (std::find(moved.begin(), moved.end(), text) == moved.end()) rest.push_back(text);
    moved.insert(moved.end(), rest.begin(), rest.end());
    return moved;
}

// A section whose name matches exactly moves its own entries to the front and drops their second
// copies; "CPU" has no moved entries, and lowercase "network" matches no section.
TEST(WishSuggestions, SectionEntriesComeFirstAndTheirTwinsAreDropped) {
    struct Case {
        std::string view;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"Network", fixedWithout({"Graph my download speed", "Track upload bandwidth"})},
        {"Disk Space", fixedWithout({"Track free disk space", "Graph disk writes per second"})},
        {"Memory", fixedWithout({"Show swap usage over time", "Graph used memory"})},
        {"CPU", fixedTexts},
        {"Overview", fixedTexts},
        {"network", fixedTexts},  // sections are named exactly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        // No selected process, an empty query and no process names, so only built-in entries
        // appear.
        auto list = Wishes::suggestions(c.view, std::nullopt, "", {});
        EXPECT_EQ(texts(list), c.expected);
    }
    auto network = Wishes::suggestions("Network", std::nullopt, "", {});
    EXPECT_EQ(network[0].recipe.sensor, Sensor::download);
    EXPECT_EQ(network[1].recipe.sensor, Sensor::upload);
}

TEST(WishSuggestions, EveryBuiltInRecipeIsAValidAreaChart) {
    std::vector<std::string> names{"firefox", "kworker/0:1"};
    for (const char* view : {"Network", "Disk Space", "Memory", "CPU"}) {
        // Passes a selected process, names and a disk writer, so the loop covers process entries
        // as well as built-in ones.
        for (const Suggestion& s : Wishes::suggestions(view, std::string("Xorg"), "", names, {"dd"})) {
            SCOPED_TRACE(s.text);
            EXPECT_EQ(s.id(), s.text);
            EXPECT_EQ(s.recipe.version, 1);
            EXPECT_EQ(s.recipe.chart, "area");
            EXPECT_FALSE(s.recipe.file || s.recipe.field || s.recipe.unit || s.recipe.pane);
            EXPECT_EQ(s.recipe.processes.empty(), !perProcess(s.recipe.sensor));
            // Only validate runs, not validateFile, so the JSON entry passes even though it has no
            // file or field.
            EXPECT_NO_THROW(s.recipe.validate());
        }
    }
    // The compiler entry watches six compiler process names at once, and its title differs from
    // its suggestion text.
    auto jobs = Wishes::suggestions("CPU", std::nullopt, "compiler", {});
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].recipe.title, "Compiler CPU");
    EXPECT_EQ(jobs[0].recipe.processes,
              (std::vector<std::string>{"clang", "clang++", "swift-frontend", "rustc", "cc1", "cc1plus"}));
    auto json = Wishes::suggestions("CPU", std::nullopt, "json", {});
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0].recipe, (Recipe{1, "JSON measurement", Sensor::fileValue, {}, "area"}));
}

// Every word of the query must match, ignoring case, either the text or other data of the entry.
// For example, "wifi" finds the network entries, "processcpu" matches the sensor's raw name, and
// "disk nothing" finds nothing. Words are split on spaces, tabs and newlines, and a blank query
// keeps the whole list.
TEST(WishSuggestions, QueriesMatchWordsAnywhereIgnoringCase) {
    struct Case {
        std::string query;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"DISK write", {"Graph disk writes per second"}},
        {"wifi", {"Graph my download speed", "Track upload bandwidth"}},
        {"clang", {"Track my compiler jobs"}},
        {"cc1plus", {"Track my compiler jobs"}},
        {"battery power", {"Track battery charge"}},
        {"processcpu", {"Track my compiler jobs"}},  // the sensor's raw value
        {"free SPACE", {"Track free disk space"}},
        {"  load\tcpu \n", {"Track my compiler jobs", "Watch total CPU load"}},
        {"disk nothing", {}},
        {"   ", fixedTexts},
        {"", fixedTexts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("query: " + c.query);
        EXPECT_EQ(texts(Wishes::suggestions("CPU", std::nullopt, c.query, {})), c.expected);
    }
}

TEST(WishSuggestions, ProcessNamesMatchOutsideAscii) {
    // Case is folded beyond ASCII, so "ÄRGER" finds the process "ärger", and "bash" is left out.
    auto list = Wishes::suggestions("CPU", std::nullopt, "ÄRGER", {"ärger", "bash"});
    EXPECT_EQ(texts(list), (std::vector<std::string>{"Watch CPU used by ärger"}));
}

// Of 150 names, only the first 100 in given order become entries, all after the built-in ones.
TEST(WishSuggestions, AtMostAHundredProcessNames) {
    std::vector<std::string> names;
    for (int i = 0; i < 150; ++i) names.push_back("proc" + std::to_string(1000 + i));
    auto list = Wishes::suggestions("CPU", std::nullopt, "", names);
    ASSERT_EQ(list.size(), fixedTexts.size() + 100);
    EXPECT_EQ(list[fixedTexts.size()].text, "Watch CPU used by proc1000");
    EXPECT_EQ(list.back().text, "Watch CPU used by proc1099");
    EXPECT_EQ(list.back().recipe, (Recipe{1, "proc1099 CPU", Sensor::processCPU, {"proc1099"}, "area"}));
}

TEST(WishSuggestions, TheSelectedProcessIsListedOnceAfterTheSectionEntries) {
    // The selected process comes right after the section entries and before the rest of the
    // built-in list. It is not repeated among the other names, so bash and zsh follow at the end.
    auto list = Wishes::suggestions("Network", std::string("firefox"), "", {"bash", "firefox", "zsh"});
    std::vector<std::string> expected{"Graph my download speed", "Track upload bandwidth", "Watch CPU used by firefox"};
    for (const std::string& text : fixedWithout({"Graph my download speed", "Track upload bandwidth"}))
        if (text != "Graph my download speed" && text != "Track upload bandwidth") expected.push_back(text);
    expected.push_back("Watch CPU used by bash");
    expected.push_back("Watch CPU used by zsh");
    EXPECT_EQ(texts(list), expected);
    EXPECT_EQ(list[2].recipe.title, "firefox CPU");

    // The same process filtered by a query keeps its early place too.
    EXPECT_EQ(texts(Wishes::suggestions("CPU", std::string("zsh"), "zsh", {"zsh"})),
              (std::vector<std::string>{"Watch CPU used by zsh"}));
}

// "disk writes of firefox": a gauge of what that process writes, from the wish alone while it is not
// running, and for every process that wrote in the selected reading.
TEST(WishSuggestions, DiskWritesOfAProcess) {
    // "disk write" or "disk writes", followed by "of" or "by" and a name, makes an entry for that
    // process even when it is not among the writers. Without a name there is no such entry, but
    // the writer dd still matches.
    struct Case {
        const char* query;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"disk writes of firefox", {"Watch disk writes of firefox"}},
        {"Disk write by Web Content", {"Watch disk writes of Web Content"}},
        {"disk writes of", {"Watch disk writes of dd"}},  // no name: no entry of its own
        {"disk writes", {"Graph disk writes per second", "Watch disk writes of dd"}},
        {"writes dd", {"Watch disk writes of dd"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(texts(Wishes::suggestions("CPU", std::nullopt, c.query, {"bash"}, {"dd"})), c.expected);
    }
    // The parsed recipe is a per-process area chart titled "<name> disk writes" that passes
    // validation.
    auto firefox = Wishes::diskWritesNamedIn("disk writes of firefox");
    ASSERT_TRUE(firefox);
    EXPECT_EQ(firefox->recipe, (Recipe{1, "firefox disk writes", Sensor::processDiskWrite, {"firefox"}, "area"}));
    EXPECT_NO_THROW(firefox->recipe.validate());
    // The built-in text has no "of"/"by" name, so it yields nothing.
    EXPECT_FALSE(Wishes::diskWritesNamedIn("graph disk writes per second"));

    // The wish field shows it too, once, whether or not the process is among the candidates.
    for (const auto& writers : {std::vector<std::string>{}, std::vector<std::string>{"firefox"}}) {
        const auto candidates = Wishes::suggestions("CPU", std::nullopt, "", {}, writers);
        EXPECT_EQ(texts(matchingCandidates(candidates, "disk writes of firefox")),
                  (std::vector<std::string>{"Watch disk writes of firefox"}));
        EXPECT_EQ(texts(matchingCandidates(candidates, "disk write by firefox")),
                  (std::vector<std::string>{"Watch disk writes of firefox"}));
    }
}

// Process ids are made up from 100 upward; only the names and their order matter to these tests.
Reading readingWith(std::vector<std::string> names) {
    Reading reading;
    for (std::size_t i = 0; i < names.size(); ++i)
        reading.processes.push_back(ProcRow{static_cast<std::int32_t>(100 + i), names[i]});
    return reading;
}

TEST(WishCandidates, TopProcessAndSortedDistinctNamesOfTheSelectedReading) {
    // Expected length: 2 section entries, then the first row's process, then 10 remaining built-in
    // entries, then 2 further distinct names. The first row's name, zsh, takes third place and is
    // not repeated at the end.
    auto candidates = wishCandidates("Memory", readingWith({"zsh", "Xorg", "bash", "zsh", "bash"}));
    auto list = texts(candidates);
    ASSERT_EQ(list.size(), 2u + 1 + 10 + 2);
    EXPECT_EQ(list[2], "Watch CPU used by zsh");
    // Plain byte order puts upper case first.
    EXPECT_EQ(std::vector<std::string>(list.end() - 2, list.end()),
              (std::vector<std::string>{"Watch CPU used by Xorg", "Watch CPU used by bash"}));

    EXPECT_EQ(texts(wishCandidates("Memory", std::nullopt)),
              fixedWithout({"Show swap usage over time", "Graph used memory"}));

    // Processes that wrote to the disk, even without CPU enough to be listed, offer their writes.
    Reading writing = readingWith({"bash"});
    // Only rows whose third number is non-zero count as writers, so tar, which only read, gets no
    // entry, while dd and rsync follow in sorted order.
    writing.processDisk = ProcessDisk{{{"tar", 5e6, 0}, {"rsync", 0, 9e6}, {"dd", 0, 1e6}}, 0.0, 0.0, 0};
    list = texts(wishCandidates("CPU", writing));
    EXPECT_EQ(std::vector<std::string>(list.end() - 2, list.end()),
              (std::vector<std::string>{"Watch disk writes of dd", "Watch disk writes of rsync"}))
        << "sorted; a reader is not a writer";
    // A Reading with no processes adds nothing to the built-in list.
    EXPECT_EQ(texts(wishCandidates("CPU", Reading{})), fixedTexts);
}

// Each case's list state holds, in order, whether the list is open, the highlighted index in the
// filtered list, and whether a file preview is being read. While a preview is read, the result is
// the default, empty submission.
TEST(WishSubmission, DecidesBetweenHighlightExactTextAndProvider) {
    const auto candidates = wishCandidates("CPU", readingWith({"Ärger"}));
    auto recipeOf = [&](const std::string& text) {
        for (const Suggestion& s : candidates)
            if (s.text == text) return s.recipe;
        ADD_FAILURE() << "no candidate " << text;
        return Recipe{};
    };
    using Action = WishSubmission::Action;
    struct Case {
        const char* name;
        std::string wish;
        WishListState list;
        bool exact;
        WishSubmission expected;
    };
    // For "disk" the filtered CPU list is: writes per second, free disk space, reads per second.
    // So index 1 adds "Track free disk space" and index 7 is past the end. When the highlight is
    // not used, the wish is trimmed: an exact match, ignoring case, adds that entry; otherwise the
    // trimmed text is asked for.
    const Case cases[] = {
        {"a file preview is being read", "disk", {true, 0, true}, false, {}},
        {"highlight on the filtered list",
         "disk",
         {true, 1, false},
         false,
         {Action::add, recipeOf("Track free disk space"), ""}},
        {"exact skips the highlight", " disk ", {true, 0, false}, true, {Action::ask, std::nullopt, "disk"}},
        {"closed list ignores the highlight", "disk", {false, 0, false}, false, {Action::ask, std::nullopt, "disk"}},
        {"highlight past the filtered list", "disk", {true, 7, false}, false, {Action::ask, std::nullopt, "disk"}},
        {"same text ignoring case",
         "  track BATTERY charge\n",
         {false, std::nullopt, false},
         false,
         {Action::add, recipeOf("Track battery charge"), ""}},
        {"same text ignoring case beyond ASCII",
         "watch cpu used by ärger",
         {true, std::nullopt, false},
         true,
         {Action::add, recipeOf("Watch CPU used by Ärger"), ""}},
        {"blank wish refreshes", " \n\t", {true, 0, false}, true, {Action::refresh, std::nullopt, ""}},
        {"no local match",
         "graph my fan speed",
         {true, 0, false},
         false,
         {Action::ask, std::nullopt, "graph my fan speed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(submitWish(c.wish, candidates, c.list, c.exact), c.expected);
    }
}

// The hint appears only when the list is open, nothing matches, the wish is not empty and no
// preview is being read. The provider name is put into the text.
TEST(WishSubmission, HintOnlyWhenTheOpenListHasNothingForAWish) {
    struct Case {
        WishListState list;
        std::size_t matches;
        std::string wish;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {{true, 0, false}, 0, "fans", "No local match. Press Return to ask Claude Code."},
        {{false, 0, false}, 0, "fans", std::nullopt},
        {{true, 0, false}, 1, "fans", std::nullopt},
        {{true, 0, false}, 0, "", std::nullopt},
        {{true, 0, true}, 0, "fans", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(noMatchHint(c.list, c.matches, c.wish, "Claude Code"), c.expected);
    EXPECT_EQ(texts(matchingCandidates(wishCandidates("CPU", std::nullopt), "upload")),
              (std::vector<std::string>{"Track upload bandwidth"}));
}

}  // namespace
}  // namespace vantelo
