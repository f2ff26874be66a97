/*
 * Tests the Model's gauge recipes: reloading them from the Gauges folder, saving, removing with
 * pin cleanup, and a start on a data root that cannot be prepared. Each test builds its own Model
 * from options(), which points it at a temporary data root and the fake recorder. Recipe files
 * live under data/Gauges, and a recipe's id is its file name without .json.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <fstream>

#include "QtTestApp.h"
#include "base/Failure.h"
#include "model/Model.h"
#include "model/Settings.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

std::string recipeText(const std::string& title) {
    return R"({"version":1,"title":")" + title + R"(","sensor":"cpu"})";
}

// Every test gets a fresh settings store and data folder, so pins and files do not leak between
// tests.
class ModelGauges : public ::testing::Test {
protected:
    Model::Options options() const {
        Model::Options o;
        o.dataRoot = data.path();
        // The fake recorder stands in, so starting a Model never runs the real recorder.
        o.executable = std::filesystem::path(VANTELO_BINARY_DIR) / "fake_recorder";
        return o;
    }
    std::filesystem::path gauges() const { return data / "Gauges"; }

    test::TempSettings settings;
    test::TempDir data;
};

TEST_F(ModelGauges, ReloadSortsAndReportsInvalidFilesUntilReplaced) {
    data.write("Gauges/a.json", recipeText("beta"));
    data.write("Gauges/b.json", recipeText("Alpha"));
    data.write("Gauges/c.json", "{");
    data.write("Gauges/notes.txt", "x");
    Model model(options());
    int changes = 0;
    QObject::connect(&model, &Model::changed, [&] { ++changes; });
    model.reloadRecipes();
    // notes.txt is not counted and c.json fails to decode, which leaves two recipes.
    ASSERT_EQ(model.recipes().size(), 2u);
    // The order follows the titles, not the file names: b ("Alpha") comes before a ("beta").
    EXPECT_EQ(model.recipes()[0].id, "b");
    EXPECT_EQ(model.recipes()[1].id, "a");
    EXPECT_EQ(model.issue(), "Invalid gauge files: c.json");

    // Fixing the file does not clear the earlier message; the list is published even when equal.
    data.write("Gauges/c.json", recipeText("Gamma"));
    // Counting starts over so that only this reload's changed signals are seen.
    changes = 0;
    model.reloadRecipes();
    EXPECT_EQ(model.recipes().size(), 3u);
    EXPECT_EQ(model.issue(), "Invalid gauge files: c.json");
    EXPECT_EQ(changes, 1);
}

TEST_F(ModelGauges, SaveWritesNewIdsOrOverwritesAndStampsThePane) {
    Model model(options());
    std::filesystem::create_directories(gauges());
    Recipe recipe{1, "Downloads", Sensor::download};
    recipe.pane = "CPU";
    std::string first = model.save(recipe, "Network");
    // Saving without an id makes a new file each time, so the same recipe saved twice gives two
    // ids.
    std::string second = model.save(recipe, "Network");
    EXPECT_NE(first, second);
    EXPECT_EQ(model.recipes().size(), 2u);
    auto stored = Recipe::decode(test::fileText(gauges() / (first + ".json")));
    ASSERT_TRUE(stored);
    // The pane passed to save replaces the recipe's own ("CPU" is stored as "Network").
    EXPECT_EQ(stored->pane, "Network");

    recipe.title = "Renamed";
    // Saving with an existing id overwrites that file and returns the same id, so the count stays
    // at 2.
    EXPECT_EQ(model.save(recipe, "Memory", first), first);
    EXPECT_EQ(model.recipes().size(), 2u);
    stored = Recipe::decode(test::fileText(gauges() / (first + ".json")));
    EXPECT_EQ(stored->title, "Renamed");
    EXPECT_EQ(stored->pane, "Memory");

    // An invalid recipe writes nothing.
    recipe.chart = "Line";
    try {
        model.save(recipe, "CPU");
        FAIL() << "an invalid recipe must not be saved";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.errorDescription, "Check the title, sensor, process names and chart style.");
    }
    // A file gauge needs an absolute JSON path; "relative.json" is refused with its own message.
    Recipe file{1, "Boiler", Sensor::fileValue, {}, "line", "relative.json", "t"};
    try {
        model.save(file, "CPU");
        FAIL() << "a relative file must not be saved";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.errorDescription, "Choose a JSON file and a numeric field.");
    }
    EXPECT_EQ(model.recipes().size(), 2u);
}

TEST_F(ModelGauges, RemoveUnpinsAndPersists) {
    Model model(options());
    std::filesystem::create_directories(gauges());
    std::string id = model.save(Recipe{1, "Load", Sensor::cpu}, "CPU");
    model.setPinned(id, true);
    model.setPinned("Memory", true);
    // The id appears twice here, so remove has to drop every occurrence and keep the other pins in
    // order.
    model.setPins({"CPU", id, "Memory", id});
    model.remove(id);
    EXPECT_EQ(model.pins(), (std::vector<std::string>{"CPU", "Memory"}));
    EXPECT_TRUE(model.recipes().empty());
    // Reading the same organization and application back shows that remove saved the trimmed pins,
    // not just changed them in memory.
    QSettings store("Vantelo", "Vantelo");
    EXPECT_EQ(Settings::load(store).pins, (std::vector<std::string>{"CPU", "Memory"}));

    // A gauge that is already gone fails and leaves the pins alone.
    model.setPins({"CPU", id});
    // Removing an id whose file is already gone throws before the pins are touched.
    EXPECT_THROW(model.remove(id), Failure);
    EXPECT_EQ(model.pins(), (std::vector<std::string>{"CPU", id}));
}

// The recorder would refuse the same data root at once; it is not started only to fail.
TEST_F(ModelGauges, StartReportsUnpreparableDataAndStartsNoRecorderToFail) {
    // A plain file where the data folder belongs makes the data root impossible to prepare.
    data.write("blocked", "a file where a folder belongs");
    Model::Options o = options();
    o.dataRoot = data / "blocked";
    Model model(o);
    model.start();
    ASSERT_TRUE(model.issue());
    EXPECT_NE(model.issue()->find("blocked"), std::string::npos);
    // No worker pid shows that no recorder was launched at all.
    EXPECT_FALSE(model.workerPid());
    EXPECT_TRUE(model.recorderRefused());
    // stop is still called after the refused start.
    model.stop();
}

}  // namespace
}  // namespace vantelo
