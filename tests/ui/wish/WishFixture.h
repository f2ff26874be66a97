/*
 * Builds on PanelFixture. It adds a Model in a temporary data root with a fixed clock, whose
 * provider hook records each request in asked and answers through the test-set draft function. It
 * also adds a DraftState whose file dialog counts calls in dialogs and returns chosenFile, and a
 * WishArea over both in a shown, active window. The helpers read the area as a user sees it.
 */
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "PanelFixture.h"
#include "base/Failure.h"
#include "gauges/GaugeFolder.h"
#include "ui/wish/DraftState.h"
#include "ui/wish/SuggestionList.h"
#include "ui/wish/WishArea.h"
#include "ui/wish/WishField.h"

namespace vantelo::test {

// A Model in a temporary data root with the wish area over it. The provider is a function the
// test sets, the file dialog answers with `chosenFile`.
class WishFixture : public PanelFixture {
protected:
    WishFixture() {
        Model::Options options;
        // The clock reads through now_ on each call, so changes made through that pointer reach
        // the model.
        options.clock = [now = now_] { return *now; };
        options.executable = "/nonexistent/vantelo";
        options.dataRoot = data_.path();
        // Each request is recorded as "wish / provider" before draft answers it; the stop token is
        // ignored.
        options.draftRecipe = [this](const std::string& wish, const std::string& provider, std::stop_token) {
            asked.push_back(wish + " / " + provider);
            return draft(wish);
        };
        model = std::make_unique<Model>(options);
        std::filesystem::create_directories(model->recipesDirectory());
        // "CPU" is the pane new gauges get unless a test changes the view.
        model->setView("CPU");
        DraftState::Options stateOptions;
        stateOptions.chooseFile = [this](QWidget*) {
            ++dialogs;
            return chosenFile;
        };
        state = new DraftState(model.get(), stateOptions, &window);
        area = new WishArea(state, &window);
        area->resize(500, 400);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    WishField* field() const { return area->field(); }
    std::vector<std::string> listed() const {
        std::vector<std::string> out;
        // A hidden list reads as empty even if it still holds items.
        if (!area->list()->isVisibleTo(area)) return out;
        for (const QString& item : area->list()->items()) out.push_back(item.toStdString());
        return out;
    }
    std::string highlightedText() const {
        const auto& items = area->list()->items();
        const int h = area->list()->highlighted();
        // A highlight outside the items, such as -1, reads as "".
        return h >= 0 && h < int(items.size()) ? items[std::size_t(h)].toStdString() : "";
    }
    // The text of a named label or button, or nothing while it is hidden.
    template <typename W = QLabel>
    std::optional<std::string> shown(const char* name) const {
        auto* w = area->findChild<W*>(QString::fromLatin1(name));
        if (!w || !w->isVisibleTo(area)) return std::nullopt;
        return w->text().toStdString();
    }
    QPushButton* button(const char* name) const { return area->findChild<QPushButton*>(QString::fromLatin1(name)); }

    // Re-reads the folder on disk on each call, so the result reflects what was actually saved.
    std::vector<SavedGauge> saved() const { return readGaugeFolder(model->recipesDirectory()).gauges; }

    // Lets queued work (provider answers, file reads) arrive.
    template <typename Done>
    bool waitFor(Done done, int ms = 10000) {
        return QTest::qWaitFor(done, ms);
    }

    QWidget window;
    std::unique_ptr<Model> model;
    DraftState* state = nullptr;
    WishArea* area = nullptr;
    std::vector<std::string> asked;
    // By default the provider throws, so a test that reaches it without setting draft sees a
    // failure.
    std::function<Recipe(const std::string&)> draft = [](const std::string&) -> Recipe {
        throw Failure("no provider in this test");
    };
    // nullopt answers the dialog as cancelled.
    std::optional<std::string> chosenFile;
    int dialogs = 0;
};

}  // namespace vantelo::test
