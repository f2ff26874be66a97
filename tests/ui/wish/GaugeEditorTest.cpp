#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "WishFixture.h"
#include "ui/gauges/GaugeEditor.h"

namespace vantelo {
namespace {

using Texts = std::vector<std::string>;

class GaugeEditorTest : public test::WishFixture {
protected:
    GaugeEditorTest() : editor(new GaugeEditor(state, &window)) { editor->resize(500, 300); }
    template <typename W>
    W* find(const char* name) const {
        return editor->findChild<W*>(QString::fromLatin1(name));
    }
    void retype(const char* name, const QString& text) {
        auto* edit = find<QLineEdit>(name);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Delete);
    }
    std::optional<std::string> problem() const {
        auto* label = find<QLabel>("editorProblem");
        if (!label->isVisibleTo(editor)) return std::nullopt;
        return label->text().toStdString();
    }
    SavedGauge existing() {
        Recipe r;
        r.title = "Compiler CPU";
        r.sensor = Sensor::processCPU;
        r.processes = {"cc1", "cc1plus"};
        r.chart = "area";
        const std::string id = model->save(r, "CPU");
        return {id, model->recipes().front().recipe};
    }
    GaugeEditor* editor;
};

TEST_F(GaugeEditorTest, HiddenWithoutADraft) { EXPECT_FALSE(editor->isVisibleTo(&window)); }

TEST_F(GaugeEditorTest, EditingASavedGaugeKeepsItsIdAndRewritesItsFile) {
    const SavedGauge gauge = existing();
    state->edit(gauge);
    ASSERT_TRUE(editor->isVisibleTo(&window));
    EXPECT_EQ(find<QLineEdit>("editorTitle")->text().toStdString(), "Compiler CPU");
    EXPECT_EQ(find<QLineEdit>("editorProcesses")->text().toStdString(), "cc1, cc1plus");
    EXPECT_EQ(find<QComboBox>("editorChart")->currentText().toStdString(), "area");
    EXPECT_FALSE(find<QLineEdit>("editorFile")->isVisibleTo(editor));

    retype("editorTitle", "GCC");
    retype("editorProcesses", "cc1 , cc1plus,  ld");
    find<QComboBox>("editorChart")->setCurrentText("bars");
    find<QPushButton>("saveGauge")->click();

    const auto gauges = saved();
    ASSERT_EQ(gauges.size(), 1u);
    EXPECT_EQ(gauges[0].id, gauge.id);
    EXPECT_EQ(gauges[0].recipe.title, "GCC");
    EXPECT_EQ(gauges[0].recipe.processes, (Texts{"cc1", "cc1plus", "ld"}));
    EXPECT_EQ(gauges[0].recipe.chart, "bars");
    EXPECT_FALSE(state->draft());
    EXPECT_EQ(state->scrollTarget(), gauge.id);
}

TEST_F(GaugeEditorTest, InvalidFieldsAreReportedInTheRecipeWordsAndNothingIsWritten) {
    struct Case {
        const char* name;
        std::function<void()> edit;
        const char* message;
    };
    const Case cases[] = {
        {"blank title", [&] { retype("editorTitle", "   "); },
         "Check the title, sensor, process names and chart style."},
        {"81 characters", [&] { retype("editorTitle", QString(81, QLatin1Char('x'))); },
         "Check the title, sensor, process names and chart style."},
        {"empty process name", [&] { retype("editorProcesses", "cc1,,ld"); },
         "Check the title, sensor, process names and chart style."},
        {"file value without file",
         [&] {
             find<QComboBox>("editorSensor")->setCurrentText("fileValue");
             retype("editorField", "temp");
         },
         "Choose a JSON file and a numeric field."},
    };
    const SavedGauge gauge = existing();
    const std::string before = test::fileText(model->recipesDirectory() / (gauge.id + ".json"));
    for (const Case& c : cases) {
        state->edit(gauge);
        c.edit();
        find<QPushButton>("saveGauge")->click();
        EXPECT_EQ(problem(), c.message) << c.name;
        EXPECT_TRUE(state->draft()) << c.name;
        EXPECT_EQ(test::fileText(model->recipesDirectory() / (gauge.id + ".json")), before) << c.name;
    }
}

TEST_F(GaugeEditorTest, EditRecipeShowsTheJsonAndSavesTheEditedText) {
    const SavedGauge gauge = existing();
    state->edit(gauge);
    find<QPushButton>("editRecipe")->click();
    auto* source = find<QPlainTextEdit>("editorSource");
    ASSERT_TRUE(source->isVisibleTo(editor));
    EXPECT_EQ(source->toPlainText().toStdString(), gauge.recipe.json());

    source->setPlainText("{\"version\": 1, \"title\": \"Swap\", \"sensor\": \"swap\"");
    find<QPushButton>("saveGauge")->click();
    ASSERT_TRUE(problem());
    EXPECT_EQ(problem()->rfind("The recipe text is not a recipe: ", 0), 0u) << *problem();

    source->setPlainText("{\"version\": 1, \"title\": \"Swap\", \"sensor\": \"swap\"}");
    find<QPushButton>("saveGauge")->click();
    EXPECT_EQ(problem(), std::nullopt);
    const auto gauges = saved();
    ASSERT_EQ(gauges.size(), 1u);
    EXPECT_EQ(gauges[0].id, gauge.id);
    EXPECT_EQ(gauges[0].recipe.sensor, Sensor::swap);
    EXPECT_EQ(gauges[0].recipe.chart, "line");
    EXPECT_EQ(gauges[0].recipe.pane, "CPU");
}

TEST_F(GaugeEditorTest, LeavingTheTextKeepsItsEditsInTheFields) {
    state->edit(existing());
    find<QPushButton>("editRecipe")->click();
    auto* source = find<QPlainTextEdit>("editorSource");
    source->setPlainText("{\"version\": 1, \"title\": \"Renamed\", \"sensor\": \"cpu\"}");
    find<QPushButton>("editRecipe")->click();
    EXPECT_FALSE(source->isVisibleTo(editor));
    EXPECT_EQ(find<QLineEdit>("editorTitle")->text().toStdString(), "Renamed");
    EXPECT_EQ(find<QComboBox>("editorSensor")->currentText().toStdString(), "cpu");
}

TEST_F(GaugeEditorTest, DiscardWritesNothingAndSettlesTheProvidersRecipe) {
    Recipe drafted;
    drafted.title = "Fans";
    draft = [drafted](const std::string&) { return drafted; };
    model->requestWidget("fan speed");
    ASSERT_TRUE(waitFor([&] { return state->draft().has_value(); }));
    EXPECT_EQ(find<QLineEdit>("editorTitle")->text().toStdString(), "Fans");
    EXPECT_EQ(find<QLabel>("editorHeading")->text().toStdString(), "New gauge");
    find<QPushButton>("discardGauge")->click();
    EXPECT_FALSE(editor->isVisibleTo(&window));
    EXPECT_TRUE(model->customWish().isIdle());
    EXPECT_TRUE(saved().empty());
}

TEST_F(GaugeEditorTest, ARecipeReadyForAnotherSectionDoesNotOpen) {
    draft = [](const std::string&) { return Recipe{.title = "Fans"}; };
    model->requestWidget("fan speed");
    model->setView("Memory");
    ASSERT_TRUE(waitFor([&] { return model->customWish().asReady() != nullptr; }));
    EXPECT_EQ(model->customWish().asReady()->pane, "CPU");
    EXPECT_FALSE(state->draft());
}

TEST_F(GaugeEditorTest, RemovingTheEditedGaugeClosesTheEditor) {
    const SavedGauge gauge = existing();
    model->setPinned(gauge.id, true);
    state->edit(gauge);
    state->removeGauge(gauge.id);
    EXPECT_TRUE(saved().empty());
    EXPECT_FALSE(state->draft());
    EXPECT_EQ(std::count(model->pins().begin(), model->pins().end(), gauge.id), 0);
    state->removeGauge(gauge.id);
    EXPECT_FALSE(state->problem().empty());
}

}  // namespace
}  // namespace vantelo
