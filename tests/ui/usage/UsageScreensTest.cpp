// The two views as a user sees them, in a real window on a private X server: the Disk Space view
// after Scan over a generated home folder, and the Network view with latency switched on over the
// fake ping. The screenshots land in the build folder, in e2e-screens/.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <filesystem>

#include "UsagePanelFixture.h"
#include "ViewProbe.h"
#include "ui/folders/FolderUsageView.h"
#include "ui/latency/LatencyView.h"

namespace vantelo {
namespace {

using test::eventsUntil;
using test::line;
using test::part;

// A home folder of the usual shape: a few large folders, one of many small files, a hidden cache,
// a hard link across two folders and a folder nobody may read.
void generateHome(const std::filesystem::path& home) {
    struct Folder {
        const char* name;
        int files;
        std::size_t bytes;
    };
    for (const Folder& f : {Folder{"Documents", 12, 260'000}, Folder{"Downloads", 3, 900'000},
                            Folder{"Pictures", 40, 45'000}, Folder{"Music", 6, 180'000},
                            Folder{"Projects", 300, 2'000}, Folder{".cache", 25, 16'000}})
        for (int i = 0; i < f.files; ++i)
            test::writeData(home, std::string(f.name) + "/sub" + std::to_string(i % 4) + "/file" + std::to_string(i),
                            f.bytes);
    std::filesystem::create_hard_link(home / "Downloads/sub0/file0", home / "Music/sub0/linked");
    test::writeData(home, "Private/keys", 4096);
    ::chmod((home / "Private").c_str(), 0);
    ::chmod(home.c_str(), 0755);
}

class UsageScreens : public test::UsagePanelFixture {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsSet("VANTELO_NO_XVFB")) GTEST_SKIP() << "no Xvfb";
    }
    // The panel's own area of the screen.
    static void screenshot(const InspectorPanel& panel, const std::string& name) {
        const std::filesystem::path folder = std::filesystem::path(VANTELO_BINARY_DIR).parent_path() / "e2e-screens";
        std::filesystem::create_directories(folder);
        const QRect area = panel.frameGeometry();
        QGuiApplication::primaryScreen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .save(QString::fromStdString((folder / name).string()));
    }
    static void showAtCorner(InspectorPanel& panel) {
        panel.setWindowFlag(Qt::FramelessWindowHint);
        panel.move(0, 0);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    }
};

TEST_F(UsageScreens, DiskSpaceAfterScanOfAGeneratedHome) {
    generateHome(data_ / "home");
    // The walk's own clocks and pauses, as in the application, but as nobody.
    ScanHooks hooks;
    hooks.monotonic = [] {
        test::scanAsNobody();
        return std::chrono::steady_clock::now();
    };
    auto model = makeModel(hooks);
    feed(*model, 0);
    InspectorPanel panel(model.get(), test::machine);
    showAtCorner(panel);
    QTest::mouseClick(panel.findChild<QToolButton*>(QStringLiteral("Disk Space")), Qt::LeftButton);
    settle();

    auto* view = panel.findChild<FolderUsageView*>();
    ASSERT_NE(view, nullptr);
    auto* picker = part<QComboBox>(*view, "folderScope");
    picker->setCurrentIndex(1);
    emit picker->activated(1);
    ASSERT_EQ(picker->currentText(), "Home");
    QTest::mouseClick(part<QPushButton>(*view, "folderAction"), Qt::LeftButton);
    ASSERT_TRUE(eventsUntil([&] { return !model->folderUsage().running(); }));
    settle();
    EXPECT_EQ(line(*view, "folderError"), std::nullopt);
    EXPECT_EQ(line(*view, "folderSkipped"), "1 unreadable entries skipped");
    ASSERT_EQ(test::folderRows(*view).size(), 5u);
    const auto names = view->findChildren<QLabel*>(QStringLiteral("folderName"));
    EXPECT_EQ(names[0]->text(), "Documents");
    // The panel's column scrolls to the end of the section, where the folder table is.
    view->ensurePolished();
    if (auto* scroll = panel.findChild<QScrollArea*>()) scroll->ensureWidgetVisible(view, 0, 0);
    settle();
    screenshot(panel, "disk-space-folders.png");
}

TEST_F(UsageScreens, NetworkWithLatencyOnOverTheFakePing) {
    auto model = makeModel();
    feed(*model, 0);
    InspectorPanel panel(model.get(), test::machine);
    showAtCorner(panel);
    QTest::mouseClick(panel.findChild<QToolButton*>(QStringLiteral("Network")), Qt::LeftButton);
    settle();
    auto* view = panel.findChild<LatencyView*>();
    ASSERT_NE(view, nullptr);
    auto* toggle = part<QCheckBox>(*view, "latencySwitch");
    ASSERT_FALSE(toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(8, toggle->height() / 2));
    ASSERT_TRUE(eventsUntil([&] { return view->monitor().measured().has_value(); }));
    settle();
    EXPECT_EQ(line(*view, "latencyGateway"), "12.3 ms");
    EXPECT_EQ(line(*view, "latencyRemote"), "12.3 ms");
    EXPECT_EQ(test::fakeNetwork().pings(), (std::vector<std::string>{test::FakeNetworkTools::gateway, "1.1.1.1"}));
    screenshot(panel, "network-latency.png");
}

}  // namespace
}  // namespace vantelo
