#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <filesystem>

#include "FolderFixture.h"
#include "ViewProbe.h"
#include "folders/FolderUsageLines.h"
#include "support/TempDir.h"
#include "ui/folders/FolderUsageView.h"

namespace vantelo {
namespace {

using namespace std::chrono_literals;
using test::eventsUntil;
using test::line;
using test::part;

class FolderUsageViewTest : public ::testing::Test {
protected:
    FolderUsageViewTest() : store_(QString::fromStdString((config_ / "Vantelo.ini").string()), QSettings::IniFormat) {
        test::buildTree(startupTree_.path());
        test::writeData(homeTree_.path(), "Music/song.bin", 16384);
    }

    std::unique_ptr<FolderUsage> makeUsage() {
        FolderUsage::Options options;
        options.root = [this](FolderScope scope) {
            return scope == FolderScope::home ? homeTree_.path() : startupTree_.path();
        };
        options.hooks = control_.hooks();
        return std::make_unique<FolderUsage>(store_, options);
    }

    static std::string button(const QWidget& view) {
        return part<QPushButton>(view, "folderAction")->text().toStdString();
    }
    static void press(const QWidget& view) { part<QPushButton>(view, "folderAction")->click(); }
    static void choose(const QWidget& view, FolderScope scope) {
        QComboBox* picker = part<QComboBox>(view, "folderScope");
        const int index = scope == FolderScope::home ? 1 : 0;
        picker->setCurrentIndex(index);
        emit picker->activated(index);
    }
    static bool scanEnds(const FolderUsage& usage) {
        return eventsUntil([&] { return !usage.running(); });
    }

    test::TempDir config_;
    test::TempDir startupTree_;
    test::TempDir homeTree_;
    QSettings store_;
    test::ScanControl control_;
};

TEST_F(FolderUsageViewTest, ScanRanksTheFixtureTree) {
    control_.asNobody = true;
    auto usage = makeUsage();
    FolderUsageView view(*usage);
    EXPECT_EQ(line(view, "folderPlaceholder"), "Scan to rank the five largest immediate folders.");
    EXPECT_EQ(button(view), "Scan");
    EXPECT_EQ(line(view, "folderStatus"), std::nullopt);
    EXPECT_TRUE(test::folderRows(view).empty());
    EXPECT_EQ(part<QComboBox>(view, "folderScope")->accessibleName(), "Folder scope");
    EXPECT_EQ(part<QComboBox>(view, "folderScope")->currentText(), "Startup data");
    EXPECT_EQ(view.toolTip().toStdString(), FolderUsageLines::help);

    press(view);
    EXPECT_EQ(button(view), "Cancel");
    EXPECT_FALSE(part<QComboBox>(view, "folderScope")->isEnabled());
    ASSERT_TRUE(scanEnds(*usage));

    EXPECT_EQ(button(view), "Rescan");
    EXPECT_TRUE(part<QComboBox>(view, "folderScope")->isEnabled());
    EXPECT_EQ(line(view, "folderPlaceholder"), std::nullopt);
    EXPECT_EQ(line(view, "folderError"), std::nullopt);
    test::expectTreeRanking(test::folderRows(view), startupTree_.path());
    EXPECT_EQ(line(view, "folderSkipped"), "1 unreadable entries skipped");
    ASSERT_TRUE(line(view, "folderStatus"));
    EXPECT_EQ(line(view, "folderStatus")->rfind("Last scanned ", 0), 0u) << *line(view, "folderStatus");
    EXPECT_EQ(line(view, "folderEmpty"), std::nullopt);
}

TEST_F(FolderUsageViewTest, CancelledRescanKeepsThePreviousReport) {
    auto usage = makeUsage();
    FolderUsageView view(*usage);
    press(view);
    ASSERT_TRUE(scanEnds(*usage));
    const auto before = test::folderRows(view);
    const auto status = line(view, "folderStatus");
    ASSERT_EQ(before.size(), 5u);

    control_.hold = true;
    press(view);
    ASSERT_TRUE(eventsUntil([&] {
        auto now = line(view, "folderStatus");
        return now && now->rfind("Scanning · provisional · ", 0) == 0;
    }));
    EXPECT_EQ(button(view), "Cancel");
    EXPECT_FALSE(part<QComboBox>(view, "folderScope")->isEnabled());
    EXPECT_NE(line(view, "folderStatus")->find(" entries"), std::string::npos);

    press(view);
    ASSERT_TRUE(scanEnds(*usage));
    EXPECT_EQ(test::folderRows(view), before);
    EXPECT_EQ(line(view, "folderStatus"), status);
    EXPECT_EQ(line(view, "folderError"), std::nullopt);
    EXPECT_EQ(button(view), "Rescan");
}

TEST_F(FolderUsageViewTest, ScopesKeepTheirOwnReportsAcrossLaunches) {
    {
        auto usage = makeUsage();
        FolderUsageView view(*usage);
        press(view);
        ASSERT_TRUE(scanEnds(*usage));
        const auto startup = test::folderRows(view);

        choose(view, FolderScope::home);
        EXPECT_EQ(usage->scope(), FolderScope::home);
        EXPECT_EQ(button(view), "Scan");
        EXPECT_EQ(line(view, "folderPlaceholder"), "Scan to rank the five largest immediate folders.");
        press(view);
        ASSERT_TRUE(scanEnds(*usage));
        ASSERT_EQ(test::folderRows(view).size(), 1u);
        EXPECT_EQ(test::folderRows(view)[0].first, "Music");

        choose(view, FolderScope::startup);
        EXPECT_EQ(test::folderRows(view), startup);
    }
    // A new launch shows the stored report at once, before any scan.
    auto usage = makeUsage();
    FolderUsageView view(*usage);
    ASSERT_EQ(test::folderRows(view).size(), 5u);
    EXPECT_EQ(button(view), "Rescan");
    EXPECT_EQ(line(view, "folderStatus")->rfind("Last scanned ", 0), 0u);
}

TEST_F(FolderUsageViewTest, EmptyAndMissingRoots) {
    struct Case {
        const char* what;
        std::function<void(const test::TempDir&)> prepare;
        std::optional<std::string> placeholder;
        std::optional<std::string> empty;
        std::optional<std::string> error;
        std::string button;
    };
    const Case cases[] = {
        {"empty root", [](const test::TempDir&) {}, std::nullopt, "No readable folders found.", std::nullopt,
         "Rescan"},
        {"missing root", [](const test::TempDir& home) { std::filesystem::remove_all(home.path()); },
         "Scan to rank the five largest immediate folders.", std::nullopt, "No such file or directory", "Scan"},
    };
    for (const Case& c : cases) {
        test::TempDir home;
        c.prepare(home);
        FolderUsage::Options options;
        options.root = [&home](FolderScope) { return home.path(); };
        options.hooks = control_.hooks();
        FolderUsage usage(store_, options);
        FolderUsageView view(usage);
        press(view);
        ASSERT_TRUE(scanEnds(usage)) << c.what;
        EXPECT_EQ(line(view, "folderPlaceholder"), c.placeholder) << c.what;
        EXPECT_EQ(line(view, "folderEmpty"), c.empty) << c.what;
        EXPECT_EQ(line(view, "folderError"), c.error) << c.what;
        EXPECT_EQ(button(view), c.button) << c.what;
        // The headings stand over an empty table, but not over the placeholder.
        EXPECT_EQ(part<QWidget>(view, "folderTable")->isVisibleTo(&view), !c.placeholder) << c.what;
    }
}

}  // namespace
}  // namespace vantelo
