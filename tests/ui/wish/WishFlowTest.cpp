// From a typed wish to a pinned gauge, through the real panel in the real popup, with a fake
// provider tool first on a private PATH.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include "gauges/GaugeFolder.h"
#include "gauges/Wishes.h"
#include "support/FakeProvider.h"
#include "tray/DelegateFixture.h"
#include "ui/InspectorPopup.h"
#include "ui/charts/RecipeChart.h"
#include "ui/inspector/InspectorPanel.h"
#include "ui/wish/DraftState.h"
#include "ui/wish/WishField.h"

namespace vantelo {
namespace {

class WishFlowTest : public test::DelegateFixture {
protected:
    WishFlowTest() {
        draftRecipe = [this](const std::string& wish, const std::string& provider, std::stop_token stop) {
            return Wishes::providerRecipe(wish, provider, setup, stop);
        };
    }

    InspectorPanel* openOn(const std::string& key) {
        delegate->statusBar().activate(*tray.find(key), QPoint(200, 5));
        settle();
        return qobject_cast<InspectorPanel*>(delegate->popover().content());
    }
    static std::optional<std::string> shown(const InspectorPanel* panel, const char* name) {
        auto* label = panel->findChild<QLabel*>(QString::fromLatin1(name));
        if (!label || !label->isVisibleTo(panel)) return std::nullopt;
        return label->text().toStdString();
    }
    static void wish(InspectorPanel* panel, const char* text) {
        WishField* field = panel->wishArea()->field();
        field->setFocus();
        QTest::keyClicks(field, QString::fromUtf8(text));
        QTest::keyClick(field, Qt::Key_Return);
    }

    test::FakeProvider fake;
    ProviderSetup setup = fake.setup();
};

TEST_F(WishFlowTest, AWishBecomesASavedChartedPinnedGauge) {
    fake.install(fake.bin(), "codex", test::FakeProvider::writesReplyFile());
    fake.answer(
        "Here you go:\n{\"version\": 1, \"title\": \"Build jobs\", \"sensor\": \"processCPU\", "
        "\"processes\": [\"cc1plus\", \"ld\"], \"chart\": \"bars\", \"file\": \"/etc/passwd\"}\nDone.");
    launch({"CPU"});
    feed(reading(0, 40));
    InspectorPanel* panel = openOn("CPU");
    ASSERT_TRUE(panel);

    wish(panel, "how busy are my builds");
    EXPECT_EQ(shown(panel, "progressText"), "Asking Codex…");
    ASSERT_TRUE(test::waitFor([&] { return panel->drafts()->draft().has_value(); }));
    EXPECT_TRUE(fake.ran("codex"));
    EXPECT_EQ(shown(panel, "progressText"), std::nullopt);
    auto* editor = panel->findChild<QWidget*>("gaugeEditor");
    ASSERT_TRUE(editor->isVisibleTo(panel));
    EXPECT_EQ(editor->findChild<QLineEdit*>("editorTitle")->text().toStdString(), "Build jobs");
    EXPECT_EQ(editor->findChild<QLineEdit*>("editorProcesses")->text().toStdString(), "cc1plus, ld");

    editor->findChild<QPushButton*>("saveGauge")->click();
    settle();
    const auto listing = readGaugeFolder(delegate->model().recipesDirectory());
    ASSERT_EQ(listing.gauges.size(), 1u);
    const SavedGauge& saved = listing.gauges[0];
    EXPECT_EQ(saved.recipe.title, "Build jobs");
    EXPECT_EQ(saved.recipe.processes, (std::vector<std::string>{"cc1plus", "ld"}));
    EXPECT_EQ(saved.recipe.chart, "bars");
    EXPECT_EQ(saved.recipe.file, std::nullopt) << "a provider never chooses a file";
    EXPECT_EQ(saved.recipe.pane, "CPU");
    EXPECT_TRUE(delegate->model().customWish().isIdle());
    EXPECT_FALSE(editor->isVisibleTo(panel));

    GaugeRow* row = panel->gaugeRows()->row(saved.id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->chart()->trace()->recipe().title, "Build jobs");
    EXPECT_EQ(row->chart()->trace()->samples().size(), 1u);
    EXPECT_EQ(panel->scrollTarget(), saved.id);

    delegate->model().setPinned(saved.id, true);
    settle();
    StatusItem* item = tray.find(saved.id);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title().rfind("Build jobs ", 0), 0u) << item->title();

    // Its item opens the inspector on the gauge's section, scrolled to its row.
    delegate->popover().hide();
    InspectorPanel* reopened = openOn(saved.id);
    ASSERT_TRUE(reopened);
    EXPECT_NE(reopened, panel);
    EXPECT_EQ(reopened->initialWidget(), saved.id);
    EXPECT_EQ(delegate->model().view(), "CPU");
    ASSERT_TRUE(reopened->gaugeRows()->row(saved.id));
    auto* column = reopened->findChild<QScrollArea*>("column");
    ASSERT_TRUE(test::waitFor([&] {
        const QWidget* r = reopened->gaugeRows()->row(saved.id);
        if (r->parentWidget()->y() == 0) return false;  // not placed yet
        return column->viewport()->rect().contains(QRect(r->mapTo(column->viewport(), QPoint()), r->size()));
    }));
}

TEST_F(WishFlowTest, AFailingProviderShowsItsMessageAndWritesNothing) {
    fake.install(fake.bin(), "codex", test::FakeProvider::exits(3));
    launch({"CPU"});
    feed(reading(0, 40));
    InspectorPanel* panel = openOn("CPU");
    wish(panel, "fan speed please");
    ASSERT_TRUE(test::waitFor([&] { return delegate->model().customWish().asFailed() != nullptr; }));
    settle();
    EXPECT_EQ(shown(panel, "wishProblem"),
              "Codex could not complete the wish. Check its local sign-in and usage limits.");
    EXPECT_TRUE(readGaugeFolder(delegate->model().recipesDirectory()).gauges.empty());
    EXPECT_TRUE(fake.temporaryDirectoryEmpty());
}

TEST_F(WishFlowTest, AHangingProviderIsCutOffAndThePanelStaysUsable) {
    setup.timeLimit = std::chrono::milliseconds(400);
    fake.install(fake.bin(), "codex", test::FakeProvider::hangs());
    launch({"CPU"});
    feed(reading(0, 40));
    InspectorPanel* panel = openOn("CPU");
    wish(panel, "fan speed please");
    ASSERT_TRUE(delegate->model().customWish().isAsking());

    // While it runs, local ideas still work and a second request starts no second tool.
    WishField* field = panel->wishArea()->field();
    field->selectAll();
    QTest::keyClicks(field, "graph used memory");
    EXPECT_EQ(panel->drafts()->shown().size(), 1u);
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_EQ(readGaugeFolder(delegate->model().recipesDirectory()).gauges.size(), 1u);
    field->setText(QStringLiteral("fan speed again"));
    panel->drafts()->setWish("fan speed again");
    panel->drafts()->submit(true);
    EXPECT_TRUE(delegate->model().customWish().isAsking());

    ASSERT_TRUE(test::waitFor([&] { return delegate->model().customWish().asFailed() != nullptr; }));
    settle();
    EXPECT_EQ(shown(panel, "wishProblem"), "Codex timed out. Your existing gauges are still collecting.");
    EXPECT_EQ(shown(panel, "progressText"), std::nullopt);
    const std::string grandchild = fake.contents("grandchild");
    ASSERT_FALSE(grandchild.empty());
    EXPECT_TRUE(test::waitFor([&] { return ::kill(std::stoi(grandchild), 0) != 0; }))
        << "the tool's own children are ended with it";

    panel->findChild<QToolButton*>("ideas")->click();
    EXPECT_TRUE(delegate->model().customWish().isIdle());
    EXPECT_TRUE(panel->drafts()->suggesting());
}

}  // namespace
}  // namespace vantelo
