/*
 * Exercises the wish area end to end on a WishFixture: typing filters the suggestion list, arrows
 * move a highlight that stops at both ends, Tab completes, Escape closes the list, and Return
 * either saves the highlighted idea as a gauge or, with no local match, asks the provider. A
 * second fixture drives the file-value flow. Choosing the JSON idea opens a preview, the fixture's
 * chosenFile answers the file dialog, the file's numeric fields become options, and the saved
 * recipe is read back through a FileSampler. Results are read only from what the area shows and
 * from the gauge folder on disk.
 */
#include <QTest>
#include <algorithm>

#include "WishFixture.h"
#include "base/Failure.h"
#include "probes/FileSampler.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

using Texts = std::vector<std::string>;

// Builds a Reading at test::origin plus offset with fixed cpu, memory and swap, and one process
// entry per name in the given order, duplicates kept. Every entry carries the same numbers, so
// only the names and their repetition differ between processes.
Reading withProcesses(double offset, std::vector<std::string> names) {
    Reading r;
    r.date = test::origin + offset;
    r.cpu = 40;
    r.memory = 8e9;
    r.swap = 1e9;
    for (const std::string& name : names) r.processes.push_back({100, name, 10, 1e8});
    return r;
}

class WishAreaTest : public test::WishFixture {};

TEST_F(WishAreaTest, IdleShowsTheHeadingHintAndFieldOnly) {
    EXPECT_EQ(shown("wishHeading"), "Widget ideas");
    EXPECT_EQ(shown("wishHint"), "↑↓ choose   ⇥ complete   ↩ add");
    EXPECT_EQ(listed(), Texts{});
    EXPECT_EQ(shown<QPushButton>("askProvider"), std::nullopt);
    EXPECT_EQ(shown("noMatch"), std::nullopt);
    EXPECT_FALSE(area->findChild<QWidget*>("preview")->isVisibleTo(area));
    EXPECT_FALSE(field()->hasFocus());
}

// The Ideas button with an empty field lists every candidate, with the process ideas built from
// the merged reading. cc1plus appears twice in that reading and is expected ahead of bash.
TEST_F(WishAreaTest, IdeasOpensEveryCandidateWithTheTopProcessAndFocusesTheField) {
    model->setView("Memory");
    model->merge({withProcesses(0, {"cc1plus", "bash", "cc1plus"})});
    area->findChild<QToolButton*>("ideas")->click();
    // Focus requests reach the field only after events are processed (see WishFieldTest), so
    // hasFocus is checked after this.
    QApplication::processEvents();
    const Texts list = listed();
    // Guards the fixed indexes and back() below.
    ASSERT_GE(list.size(), 4u);
    EXPECT_EQ(list[0], "Show swap usage over time");
    EXPECT_EQ(list[1], "Graph used memory");
    EXPECT_EQ(list[2], "Watch CPU used by cc1plus");
    EXPECT_EQ(list.back(), "Watch CPU used by bash");
    EXPECT_EQ(highlightedText(), "Show swap usage over time");
    EXPECT_EQ(shown<QPushButton>("askProvider"), "Ask Codex for this wish");
    EXPECT_TRUE(field()->hasFocus());
}

// "disk" leaves three rows and the highlight starts on row 0. Up from row 0 stays on row 0, and
// Down stops on the last row.
TEST_F(WishAreaTest, TypingFiltersAndArrowsStopAtBothEnds) {
    QTest::keyClicks(field(), "disk");
    EXPECT_EQ(listed(),
              (Texts{"Graph disk writes per second", "Track free disk space", "Graph disk reads per second"}));
    EXPECT_EQ(highlightedText(), "Graph disk writes per second");
    QTest::keyClick(field(), Qt::Key_Up);
    EXPECT_EQ(highlightedText(), "Graph disk writes per second");
    // From row 0 with three rows: 1, 2, then three presses that stay on 2.
    for (int i = 0; i < 5; ++i) QTest::keyClick(field(), Qt::Key_Down);
    EXPECT_EQ(highlightedText(), "Graph disk reads per second");
    QTest::keyClick(field(), Qt::Key_Up);
    EXPECT_EQ(highlightedText(), "Track free disk space");
    // The caret is where typing left it, though the area redrew on every key.
    EXPECT_EQ(field()->cursorPosition(), 4);

    // Tab replaces the text with the highlighted row, and the list refilters to that one exact
    // title.
    QTest::keyClick(field(), Qt::Key_Tab);
    EXPECT_EQ(field()->text().toStdString(), "Track free disk space");
    EXPECT_EQ(listed(), Texts{"Track free disk space"});
}

// The new gauge's pane comes from the model's current view ("Disk Space"), not the fixture's
// starting view "CPU".
TEST_F(WishAreaTest, ReturnAddsTheHighlightedSuggestionAsAGaugeOfTheView) {
    model->setView("Disk Space");
    QTest::keyClicks(field(), "writes");
    QTest::keyClick(field(), Qt::Key_Return);
    const auto gauges = saved();
    ASSERT_EQ(gauges.size(), 1u);
    EXPECT_EQ(gauges[0].recipe.title, "Disk writes");
    EXPECT_EQ(gauges[0].recipe.pane, "Disk Space");
    // A successful add clears the field, closes the list, scrolls to the new gauge by its id and
    // leaves the provider unasked.
    EXPECT_EQ(state->scrollTarget(), gauges[0].id);
    EXPECT_EQ(field()->text().toStdString(), "");
    EXPECT_EQ(listed(), Texts{});
    EXPECT_TRUE(asked.empty());
}

// Once Escape has closed the list, dismiss() has nothing left to close and returns false. Return
// then saves by matching the typed text, not a highlight.
TEST_F(WishAreaTest, EscapeClosesTheListAndThenReturnTakesAnExactTextMatch) {
    QTest::keyClicks(field(), "track battery charge");
    QTest::keyClick(field(), Qt::Key_Escape);
    EXPECT_EQ(listed(), Texts{});
    EXPECT_FALSE(state->dismiss());
    QTest::keyClick(field(), Qt::Key_Return);
    ASSERT_EQ(saved().size(), 1u);
    EXPECT_EQ(saved()[0].recipe.sensor, Sensor::battery);
}

// The typed phrase matches no local idea, so the area offers the provider by name and Return sends
// the wish to it.
TEST_F(WishAreaTest, NoLocalMatchOffersTheProviderAndReturnAsksIt) {
    model->setProvider("Claude Code");
    draft = [](const std::string&) {
        Recipe r;
        r.title = "Fans";
        r.sensor = Sensor::cpu;
        return r;
    };
    QTest::keyClicks(field(), "fan speed");
    EXPECT_EQ(listed(), Texts{});
    EXPECT_EQ(shown("noMatch"), "No local match. Press Return to ask Claude Code.");
    QTest::keyClick(field(), Qt::Key_Return);
    // While the request runs, the progress text shows and the submit button is hidden.
    EXPECT_EQ(shown("progressText"), "Asking Claude Code…");
    EXPECT_EQ(shown<QToolButton>("submitWish"), std::nullopt);
    // The answer arrives through queued work, so the test waits until customWish reports ready.
    ASSERT_TRUE(waitFor([&] { return model->customWish().asReady() != nullptr; }));
    EXPECT_EQ(asked, Texts{"fan speed / Claude Code"});
    EXPECT_EQ(shown("progressText"), std::nullopt);
    // A provider answer becomes the state's draft for editing rather than a saved gauge.
    ASSERT_TRUE(state->draft());
    EXPECT_EQ(state->draft()->title, "Fans");
}

// "memory" has local matches, yet the ask button sends the typed text to the provider. No provider
// was set, so the record carries the model's default provider name.
TEST_F(WishAreaTest, AskButtonSkipsTheHighlightedSuggestion) {
    // A Failure thrown by the provider becomes the failed wish and its message is shown as
    // wishProblem.
    draft = [](const std::string&) -> Recipe { throw Failure("no such sensor"); };
    QTest::keyClicks(field(), "memory");
    ASSERT_FALSE(listed().empty());
    button("askProvider")->click();
    ASSERT_TRUE(waitFor([&] { return model->customWish().asFailed() != nullptr; }));
    EXPECT_EQ(asked, Texts{"memory / Codex"});
    EXPECT_TRUE(saved().empty());
    EXPECT_EQ(shown("wishProblem"), "no such sensor");
    // The panel's next action clears the failure.
    area->findChild<QToolButton*>("ideas")->click();
    EXPECT_TRUE(model->customWish().isIdle());
    EXPECT_EQ(shown("wishProblem"), std::nullopt);
}

// Whitespace counts as blank. With the list closed, Return reopens the full list (at least 12
// ideas) instead of asking the provider.
TEST_F(WishAreaTest, ReturnOnABlankWishOpensTheWholeList) {
    QTest::keyClicks(field(), "   ");
    QTest::keyClick(field(), Qt::Key_Escape);
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_GE(listed().size(), 12u);
    EXPECT_TRUE(asked.empty());
}

TEST_F(WishAreaTest, ClickingARowAddsThatSuggestion) {
    QTest::keyClicks(field(), "gpu");
    SuggestionList* list = area->list();
    ASSERT_EQ(list->items().size(), 1u);
    // "gpu" leaves a single row; x 20 at half the row height lands inside row 0.
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(20, list->rowHeight() / 2));
    ASSERT_EQ(saved().size(), 1u);
    EXPECT_EQ(saved()[0].recipe.sensor, Sensor::gpu);
}

// navigate switches the model's view and closes the list, the draft and the edit.
TEST_F(WishAreaTest, NavigateClosesTheListAndTheEditor) {
    QTest::keyClicks(field(), "memory");
    state->edit({"X", Recipe{.title = "CPU load"}});
    state->navigate("Network");
    EXPECT_EQ(model->view(), "Network");
    EXPECT_EQ(listed(), Texts{});
    EXPECT_FALSE(state->draft());
    EXPECT_FALSE(state->editID());
    // The typed wish stays: navigating is not giving up on it.
    EXPECT_EQ(field()->text().toStdString(), "memory");
}

// The file-value flow, on fixture files.
class FileValueTest : public test::WishFixture {
protected:
    // "json log" highlights the file-value idea. Return on it opens a preview, which the ASSERT
    // checks, instead of saving.
    void openPreview() {
        QTest::keyClicks(field(), "json log");
        ASSERT_EQ(highlightedText(), "Watch a number from a JSON log");
        QTest::keyClick(field(), Qt::Key_Return);
        ASSERT_TRUE(state->previewedWish());
    }
    // chosenFile is set before the click because the fixture's dialog hook returns it. The file is
    // read asynchronously, so the helper waits for generating to clear.
    void choose(const std::filesystem::path& file) {
        chosenFile = file.string();
        button("chooseFile")->click();
        ASSERT_TRUE(waitFor([&] { return !state->generating(); }));
    }
    // Counts only option buttons visible within the area, reporting each one's label.
    std::vector<std::string> fieldOptions() const {
        std::vector<std::string> out;
        for (auto* option : area->findChild<QWidget*>("previewFields")->findChildren<QAbstractButton*>())
            if (option->isVisibleTo(area)) out.push_back(option->text().toStdString());
        return out;
    }
    test::TempDir files;
};

TEST_F(FileValueTest, ChoosingTheIdeaOpensThePreviewInsteadOfSaving) {
    openPreview();
    EXPECT_TRUE(saved().empty());
    EXPECT_EQ(shown("previewTitle"), "JSON measurement");
    EXPECT_TRUE(button("chooseFile")->isVisibleTo(area));
    EXPECT_FALSE(button("savePreview")->isEnabled());
    EXPECT_EQ(shown<QPushButton>("dismissPreview"), "Dismiss");
}

// The last line is cut off, so the second line is the last complete object. Nested keys are joined
// with dots, and the boolean "ok" and string "host" are not offered. Each label is the field name,
// two spaces and the value.
TEST_F(FileValueTest, ListsTheNumericFieldsOfTheLastObjectAndSavesTheChosenOne) {
    const auto log = files.write("sensors.jsonl",
                                 "{\"cpu\":{\"temp\":50}}\n"
                                 "{\"cpu\":{\"temp\":61.5,\"ok\":true},\"jobs\":3,\"host\":\"x\"}\n"
                                 "{\"cpu\":{\"te");
    openPreview();
    choose(log);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(fieldOptions(), (Texts{"cpu.temp  61.5", "jobs  3"}));
    EXPECT_EQ(shown("previewDetail"), log.string());
    // Index 1 is "jobs", matching the order fieldOptions reported.
    auto* jobs = area->findChild<QWidget*>("previewFields")->findChildren<QAbstractButton*>()[1];
    jobs->click();
    QTest::keyClicks(area->findChild<QLineEdit*>("previewUnit"), "jobs");
    button("savePreview")->click();

    const auto gauges = saved();
    ASSERT_EQ(gauges.size(), 1u);
    const Recipe& r = gauges[0].recipe;
    EXPECT_EQ(r.sensor, Sensor::fileValue);
    EXPECT_EQ(r.file, log.string());
    EXPECT_EQ(r.field, "jobs");
    EXPECT_EQ(r.unit, "jobs");
    // The pane is the fixture's starting view "CPU", and saving closes the preview.
    EXPECT_EQ(r.pane, "CPU");
    EXPECT_FALSE(state->previewedWish());
    EXPECT_EQ(state->scrollTarget(), gauges[0].id);
}

// Only "zone.temp" is numeric, and its value in the last object is 52.5.
TEST_F(FileValueTest, TheSavedGaugesValueReachesTheNextReadings) {
    const auto log = files.write("thermal.jsonl", "{\"zone\":{\"temp\":48}}\n{\"zone\":{\"temp\":52.5}}\n");
    openPreview();
    choose(log);
    button("savePreview")->click();
    ASSERT_EQ(saved().size(), 1u);
    const Recipe recipe = saved()[0].recipe;
    ASSERT_EQ(recipe.field, "zone.temp");

    // The recorder's sampler reads the same folder; its values go into each Reading.
    std::atomic<int> refreshes = 0;
    FileSampler::Options options;
    // The sampler watches the same recipes folder the gauge was saved into, every 50 ms.
    options.folder = model->recipesDirectory();
    options.interval = std::chrono::milliseconds(50);
    options.refreshed = [&] { ++refreshes; };
    FileSampler sampler(options);
    ASSERT_TRUE(waitFor([&] { return refreshes > 0; }));
    Reading next;
    next.external = sampler.latest();
    EXPECT_EQ(recipe.value(next), 52.5);
    // Two decimals then a space; the unit is empty because none was typed.
    EXPECT_EQ(recipe.display(recipe.value(next)), "52.50 ");
}

TEST_F(FileValueTest, FilesWithoutNumbersOrObjectsSayWhy) {
    struct Case {
        const char* file;
        const char* contents;
        const char* message;
    };
    // The first file is one object holding only a string, a boolean and an array, so it has no
    // numeric field. The second holds arrays but no object.
    const Case cases[] = {
        {"words.json", "{\"host\":\"x\",\"ok\":true,\"list\":[1,2]}", "This file has no numeric fields."},
        {"arrays.jsonl", "[1]\n[2]\n", "No JSON object in the last 128 KiB of the selected file."},
    };
    // One preview stays open while each file is chosen in turn.
    openPreview();
    for (const Case& c : cases) {
        choose(files.write(c.file, c.contents));
        EXPECT_EQ(shown("wishProblem"), c.message) << c.file;
        EXPECT_EQ(fieldOptions(), Texts{}) << c.file;
        EXPECT_FALSE(button("savePreview")->isEnabled()) << c.file;
    }
    // Choosing the temporary folder itself is refused as not a regular file.
    choose(files.path());
    EXPECT_EQ(shown("wishProblem"), "Select a regular JSON or JSON Lines file.");
}

// While a preview is open, a second file-value idea is refused with a message and the first
// preview stays. After Dismiss hides the preview, the same idea opens.
TEST_F(FileValueTest, ASecondPreviewIsRefusedUntilTheFirstIsDismissed) {
    openPreview();
    state->addIdea(Recipe{.title = "Other", .sensor = Sensor::fileValue});
    EXPECT_EQ(shown("wishProblem"), "Save or discard the current preview before opening another.");
    EXPECT_EQ(state->previewedWish()->title, "JSON measurement");
    button("dismissPreview")->click();
    EXPECT_FALSE(area->findChild<QWidget*>("preview")->isVisibleTo(area));
    state->addIdea(Recipe{.title = "Other", .sensor = Sensor::fileValue});
    EXPECT_EQ(state->previewedWish()->title, "Other");
}

TEST_F(FileValueTest, CancellingTheDialogReadsNothing) {
    openPreview();
    // A nullopt answer stands for a cancelled dialog: the dialog still counts once, but no read
    // starts and no file is recorded.
    chosenFile.reset();
    button("chooseFile")->click();
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(state->generating());
    EXPECT_FALSE(state->previewFile());
}

}  // namespace
}  // namespace vantelo
