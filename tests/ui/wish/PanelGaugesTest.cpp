#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "PanelFixture.h"
#include "gauges/GaugeFolder.h"
#include "gauges/Sensor.h"
#include "ui/charts/RecipeChart.h"
#include "ui/inspector/InspectorPanel.h"
#include "ui/wish/DraftState.h"
#include "ui/wish/SuggestionList.h"
#include "ui/wish/WishArea.h"
#include "ui/wish/WishField.h"

namespace vantelo {
namespace {

using Texts = std::vector<std::string>;

Recipe gauge(std::string title, Sensor sensor = Sensor::cpu) {
    Recipe r;
    r.title = std::move(title);
    r.sensor = sensor;
    return r;
}

Reading moment(double offset) {
    Reading r;
    r.date = test::origin + offset;
    r.cpu = 30 + offset;
    r.memory = 6e9;
    r.swap = 2e8;
    r.processes = {{1, "cc1plus", 20, 1e8}};
    return r;
}

class PanelGaugesTest : public test::PanelFixture {
protected:
    PanelGaugesTest() : model(makeModel()) {
        std::filesystem::create_directories(model->recipesDirectory());
        setClock(4);
        model->merge({moment(0), moment(2), moment(4)});
    }
    std::unique_ptr<InspectorPanel> open(std::optional<std::string> initial = std::nullopt) {
        auto panel = std::make_unique<InspectorPanel>(model.get(), InspectorPanel::Machine{8, 16ull << 30});
        panel->setInitialWidget(std::move(initial));
        panel->show();
        settle();
        return panel;
    }
    // Saves a gauge file as a user would have left it, with any pane.
    std::string place(const Recipe& recipe, const std::optional<std::string>& pane) {
        Recipe r = recipe;
        r.pane = pane;
        const std::string id = newGaugeId();
        writeGaugeFile(model->recipesDirectory(), id, r);
        model->reloadRecipes();
        return id;
    }
    static Texts rowTitles(const InspectorPanel& panel) {
        Texts out;
        for (GaugeRow* row : panel.gaugeRows()->rows())
            if (row->isVisibleTo(&panel)) out.push_back(row->gauge().recipe.title);
        return out;
    }
    // The row lies wholly inside the column's viewport.
    static bool inView(const InspectorPanel& panel, const QWidget* row) {
        auto* column = panel.findChild<QScrollArea*>("column");
        // A row the layout has not placed yet sits at the top, which proves nothing.
        if (row->y() == 0 || row->parentWidget()->y() == 0) return false;
        const QRect rect(row->mapTo(column->viewport(), QPoint(0, 0)), row->size());
        return column->viewport()->rect().contains(rect);
    }

    std::unique_ptr<Model> model;
};

TEST_F(PanelGaugesTest, EachViewListsItsGaugesInTheModelsOrderAndUnknownPanesUnderOverview) {
    place(gauge("Swap used", Sensor::swap), "Memory");
    place(gauge("Beta"), std::nullopt);
    place(gauge("Alpha"), "Memroy");
    place(gauge("Memory used", Sensor::memory), "Memory");
    auto panel = open();
    const std::pair<const char*, Texts> cases[] = {
        {"Overview", {"Alpha", "Beta"}},
        {"Memory", {"Memory used", "Swap used"}},
        {"CPU", {}},
    };
    for (const auto& [view, titles] : cases) {
        model->setView(view);
        settle();
        EXPECT_EQ(rowTitles(*panel), titles) << view;
    }
    model->setView("Memory");
    settle();
    GaugeRow* swap = panel->gaugeRows()->rows().at(1);
    EXPECT_EQ(swap->chart()->trace()->recipe().title, "Swap used");
    EXPECT_EQ(swap->chart()->trace()->samples().size(), 3u);
    auto* remove = swap->findChild<QPushButton*>("removeGauge");
    EXPECT_EQ(remove->text().toStdString(), "Remove widget");
    EXPECT_EQ(remove->accessibleDescription().toStdString(), "Remove Swap used widget");
    EXPECT_EQ(swap->findChild<QPushButton*>("editGauge")->text().toStdString(), "Edit recipe");
}

TEST_F(PanelGaugesTest, RowsFollowTheReadingsAndTheScrubbedMoment) {
    model->setView("CPU");
    place(gauge("CPU load"), "CPU");
    auto panel = open();
    GaugeRow* row = panel->gaugeRows()->rows().at(0);
    EXPECT_EQ(row->findChild<QLabel*>("gaugeValue")->text().toStdString(), "34.0%");
    setClock(6);
    model->merge({moment(6)});
    settle();
    EXPECT_EQ(panel->gaugeRows()->rows().at(0), row) << "the row is kept, not rebuilt";
    EXPECT_EQ(row->chart()->trace()->samples().size(), 4u);
    EXPECT_EQ(row->findChild<QLabel*>("gaugeValue")->text().toStdString(), "36.0%");
    model->setSelection(test::origin + 2);
    settle();
    EXPECT_EQ(row->findChild<QLabel*>("gaugeValue")->text().toStdString(), "32.0%");
    EXPECT_EQ(row->chart()->trace()->cursorDate(), test::origin + 2);
}

TEST_F(PanelGaugesTest, EditRecipeOpensTheEditorAndNavigateClosesItWithTheList) {
    model->setView("CPU");
    const std::string id = place(gauge("CPU load"), "CPU");
    auto panel = open();
    panel->gaugeRows()->rows().at(0)->findChild<QPushButton*>("editGauge")->click();
    settle();
    auto* editor = panel->findChild<QWidget*>("gaugeEditor");
    ASSERT_TRUE(editor->isVisibleTo(panel.get()));
    EXPECT_EQ(panel->drafts()->editID(), id);
    EXPECT_EQ(editor->findChild<QLineEdit*>("editorTitle")->text().toStdString(), "CPU load");

    // The segmented control changes only the view.
    panel->findChild<QWidget*>("viewControl")->findChild<QAbstractButton*>("Memory")->click();
    settle();
    EXPECT_TRUE(panel->drafts()->draft());

    panel->refreshSuggestions();
    EXPECT_TRUE(panel->drafts()->suggesting());
    panel->navigate("CPU");
    settle();
    EXPECT_EQ(model->view(), "CPU");
    EXPECT_FALSE(editor->isVisibleTo(panel.get()));
    EXPECT_FALSE(panel->drafts()->editID());
    EXPECT_FALSE(panel->drafts()->suggesting());
}

TEST_F(PanelGaugesTest, RemoveWidgetDeletesTheFileAndTheRow) {
    model->setView("CPU");
    const std::string id = place(gauge("CPU load"), "CPU");
    place(gauge("Other"), "CPU");
    auto panel = open();
    panel->gaugeRows()->row(id)->findChild<QPushButton*>("removeGauge")->click();
    settle();
    EXPECT_FALSE(std::filesystem::exists(model->recipesDirectory() / (id + ".json")));
    EXPECT_EQ(rowTitles(*panel), Texts{"Other"});
}

TEST_F(PanelGaugesTest, AnAddedGaugeIsScrolledIntoView) {
    model->setView("CPU");
    for (int i = 0; i < 8; ++i) place(gauge("Load " + std::to_string(i)), "CPU");
    auto panel = open();
    auto* column = panel->findChild<QScrollArea*>("column");
    EXPECT_EQ(column->verticalScrollBar()->value(), 0);
    panel->addIdea(gauge("Zeta load"));
    ASSERT_TRUE(panel->scrollTarget());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        GaugeRow* row = panel->gaugeRows()->row(*panel->scrollTarget());
        return row && inView(*panel, row);
    }));
    EXPECT_GT(column->verticalScrollBar()->value(), 0);
}

TEST_F(PanelGaugesTest, OpensScrolledToTheInitialGauge) {
    model->setView("CPU");
    std::string last;
    for (int i = 0; i < 8; ++i) last = place(gauge("Load " + std::to_string(i)), "CPU");
    auto panel = open(last);
    ASSERT_TRUE(QTest::qWaitFor([&] { return inView(*panel, panel->gaugeRows()->row(last)); }));
    EXPECT_GT(panel->findChild<QScrollArea*>("column")->verticalScrollBar()->value(), 0);
}

// Wholly inside the panel, where the user sees it.
bool onScreen(const QWidget& panel, const QWidget* part) {
    return part->isVisibleTo(&panel) && panel.rect().contains(QRect(part->mapTo(&panel, QPoint(0, 0)), part->size()));
}

TEST_F(PanelGaugesTest, TheWishAreaStaysInViewWhereverTheColumnIsScrolled) {
    model->setView("CPU");
    for (int i = 0; i < 8; ++i) place(gauge("Load " + std::to_string(i)), "CPU");
    auto panel = open();
    auto* column = panel->findChild<QScrollArea*>("column");
    WishField* field = panel->wishArea()->field();
    for (int at : {0, column->verticalScrollBar()->maximum() / 2, column->verticalScrollBar()->maximum()}) {
        column->verticalScrollBar()->setValue(at);
        settle();
        EXPECT_TRUE(onScreen(*panel, field)) << "scrolled to " << at;
        EXPECT_TRUE(onScreen(*panel, panel->findChild<QWidget*>("ideas")));
    }
    ASSERT_GT(column->verticalScrollBar()->maximum(), 0) << "the column should need scrolling";

    // The whole list opens below the field; the highlight walks down it and stays in the rows
    // shown, which never push the column out of the panel.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    SuggestionList* list = panel->wishArea()->list();
    ASSERT_GE(list->items().size(), 12u);
    auto* rows = panel->findChild<QScrollArea*>("suggestionScroll");
    ASSERT_TRUE(onScreen(*panel, rows));
    EXPECT_LE(rows->height(), list->rowHeight() * WishArea::listRows);
    EXPECT_GT(column->viewport()->height(), 100);
    for (int step = 1; step < int(list->items().size()); ++step) {
        QTest::keyClick(field, Qt::Key_Down);
        settle();
        ASSERT_EQ(list->highlighted(), step);
        const int top = list->mapTo(rows->viewport(), QPoint(0, step * list->rowHeight())).y();
        EXPECT_GE(top, 0) << step;
        EXPECT_LE(top + list->rowHeight(), rows->viewport()->height()) << step;
    }
    EXPECT_TRUE(onScreen(*panel, field));
}

TEST_F(PanelGaugesTest, TheEditorOpensInViewAndWithinTheColumnsWidth) {
    model->setView("CPU");
    std::string last;
    for (int i = 0; i < 8; ++i) last = place(gauge("Load " + std::to_string(i)), "CPU");
    for (const std::string& palette : InstrumentTheme::paletteNames()) {
        SCOPED_TRACE(palette);
        model->setPalette(palette);
        auto panel = open();
        auto* column = panel->findChild<QScrollArea*>("column");
        // "Edit recipe" on the lowest gauge, scrolled down to it.
        column->verticalScrollBar()->setValue(column->verticalScrollBar()->maximum());
        settle();
        panel->gaugeRows()->row(last)->findChild<QPushButton*>("editGauge")->click();
        auto* editor = panel->findChild<QWidget*>("gaugeEditor");
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return editor->isVisibleTo(panel.get()) && editor->mapTo(column->viewport(), QPoint(0, 0)).y() == 0;
        })) << "editor at " << editor->mapTo(column->viewport(), QPoint(0, 0)).y();

        // A per-process gauge shows the longest hint; nothing may reach past the column's edge,
        // where it would be cut off.
        auto* sensor = editor->findChild<QComboBox*>("editorSensor");
        const std::string_view perProcess = sensorName(Sensor::processCPU);
        sensor->setCurrentIndex(sensor->findText(QString::fromUtf8(perProcess.data(), qsizetype(perProcess.size()))));
        settle();
        ASSERT_TRUE(editor->findChild<QLineEdit*>("editorProcesses")->isVisibleTo(panel.get()));
        const int edge = column->viewport()->width();
        for (QWidget* part : editor->findChildren<QWidget*>()) {
            if (!part->isVisibleTo(panel.get())) continue;
            EXPECT_LE(part->mapTo(column->viewport(), QPoint(part->width(), 0)).x(), edge)
                << part->metaObject()->className() << " " << part->objectName().toStdString();
        }
        EXPECT_LE(panel->findChild<QWidget*>("body")->width(), edge);

        // Switching to the recipe text keeps it in view as well.
        column->verticalScrollBar()->setValue(column->verticalScrollBar()->maximum());
        editor->findChild<QPushButton*>("editRecipe")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor->mapTo(column->viewport(), QPoint(0, 0)).y() == 0; }));
    }
}

TEST_F(PanelGaugesTest, AProvidersFailureGoesOnceAClosingPanelHasShownIt) {
    const std::string timedOut = "Codex timed out. Your existing gauges are still collecting.";
    auto problem = [](const InspectorPanel& panel) {
        const auto* line = panel.findChild<QLabel*>("wishProblem");
        return line->isVisibleTo(&panel) ? line->text().toStdString() : std::string("(none)");
    };
    auto panel = open();
    // Failed while the user looks: said in every view, until the panel closes.
    model->setCustomWish(CustomWish::failed(timedOut));
    settle();
    for (const char* view : {"CPU", "Memory", "Overview"}) {
        model->setView(view);
        settle();
        EXPECT_EQ(problem(*panel), timedOut) << view;
    }
    panel->hide();
    settle();
    panel->show();
    settle();
    EXPECT_EQ(problem(*panel), "(none)");
    EXPECT_TRUE(model->customWish().isIdle());

    // Failed while the panel was closed: waiting at the next opening, gone after it.
    panel->hide();
    model->setCustomWish(CustomWish::failed(timedOut));
    settle();
    panel->show();
    settle();
    EXPECT_EQ(problem(*panel), timedOut);
    panel->hide();
    panel->show();
    settle();
    EXPECT_EQ(problem(*panel), "(none)");
}

TEST_F(PanelGaugesTest, TheWishFieldKeepsItsCaretWhileReadingsArrive) {
    auto panel = open();
    WishField* field = panel->wishArea()->field();
    field->setFocus();
    QTest::keyClicks(field, "graph memory");
    field->setCursorPosition(3);
    for (int i = 0; i < 3; ++i) {
        setClock(6 + 2 * i);
        model->merge({moment(6 + 2 * i)});
        settle();
    }
    EXPECT_EQ(panel->wishArea()->field(), field);
    EXPECT_EQ(field->cursorPosition(), 3);
    EXPECT_EQ(field->text().toStdString(), "graph memory");
}

}  // namespace
}  // namespace vantelo
