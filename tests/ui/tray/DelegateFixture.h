#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "support/TempDir.h"
#include "tray/FakePresenter.h"
#include "ui/AppDelegate.h"

namespace vantelo::test {

inline constexpr Date origin{800000000};

// Runs the event loop until `done` holds or five seconds have passed.
template <typename Predicate>
bool waitFor(Predicate done) {
    return QTest::qWaitFor(done, 5000);
}

// An AppDelegate on a fake tray with private data and settings, a clock the test moves and a
// stand-in recorder that sends nothing.
class DelegateFixture : public ::testing::Test {
protected:
    DelegateFixture() {
        ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(config.path()));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(config.path()));
        ::setenv("VANTELO_FAKE_READINGS", "0", 1);
    }

    void launch(std::vector<std::string> pins, QString busAddress = {}) {
        AppDelegate::Options options;
        options.model.clock = [now = now] { return *now; };
        options.model.executable = std::string(VANTELO_BINARY_DIR) + "/fake_recorder";
        options.model.dataRoot = data.path();
        options.model.draftRecipe = draftRecipe;
        // A bus address means the real trays over D-Bus; none means the fake tray.
        options.busAddress = busAddress;
        if (busAddress.isEmpty()) options.presenter = &tray;
        options.processorCount = 4;
        options.banks = [](std::size_t count) {
            std::vector<CoreBank> banks{{"Efficiency", std::nullopt, {}}, {"Performance", std::nullopt, {}}};
            for (std::size_t i = 0; i < count; ++i) banks[i < 2 ? 0 : 1].ids.push_back(int(i));
            return banks;
        };
        delegate = std::make_unique<AppDelegate>(options);
        delegate->model().setPins(std::move(pins));
        delegate->applicationDidFinishLaunching();
        settle();
    }

    // Delivers the queued model changes.
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    Reading reading(double offset, double cpu, std::vector<double> cores = {10, 20, 30, 40}) const {
        Reading r;
        r.date = origin + offset;
        r.cpu = cpu;
        r.cores = std::move(cores);
        r.memory = 2.5e9;
        r.diskFree = 120e9;
        r.rx = 1234;
        r.tx = 30;
        return r;
    }

    // Merges one reading taken now.
    void feed(Reading r) {
        *now = r.date;
        delegate->model().merge({std::move(r)});
        settle();
    }

    void ageBy(double seconds) {
        *now = *now + seconds;
        delegate->model().watchdogTick();
        settle();
    }

    ~DelegateFixture() override {
        if (delegate) delegate->applicationWillTerminate();
        delegate.reset();
    }

    TempDir config;
    TempDir data;
    std::shared_ptr<Date> now = std::make_shared<Date>(origin);
    FakePresenter tray;
    // How wishes are drafted; empty means the user's provider tool.
    std::function<Recipe(const std::string&, const std::string&, std::stop_token)> draftRecipe;
    std::unique_ptr<AppDelegate> delegate;
};

}  // namespace vantelo::test
