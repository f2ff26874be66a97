#include <gtest/gtest.h>

#include <QSysInfo>
#include <thread>

#include "support/TempDir.h"
#include "tray/DelegateFixture.h"
#include "ui/SingleInstance.h"

namespace vantelo {
namespace {

TEST(SingleInstance, TheSecondCopyAsksTheFirstToReopen) {
    test::TempDir dir;
    const QString where = QString::fromStdString(dir.path().string());
    SingleInstance first(where);
    ASSERT_TRUE(first.acquire());
    int reopened = 0;
    QObject::connect(&first, &SingleInstance::reopenRequested, [&] { ++reopened; });

    SingleInstance second(where);
    EXPECT_FALSE(second.acquire());
    // The second copy blocks while it writes; the first answers from the event loop.
    bool sent = false;
    std::thread later([&] { sent = second.askRunningCopyToReopen(); });
    EXPECT_TRUE(test::waitFor([&] { return reopened == 1; }));
    later.join();
    EXPECT_TRUE(sent);
}

TEST(SingleInstance, ALockLeftByADeadCopyIsTakenOver) {
    test::TempDir dir;
    const QString where = QString::fromStdString(dir.path().string());
    {
        SingleInstance gone(where);
        ASSERT_TRUE(gone.acquire());
    }
    // A crashed copy leaves a lock naming a process that no longer exists, and its socket file.
    dir.write("vantelo.lock", "999999999\nvantelo\n" + QSysInfo::machineHostName().toStdString() + "\n");
    dir.write("vantelo.socket", "");
    SingleInstance next(where);
    EXPECT_TRUE(next.acquire());
}

TEST(SingleInstance, PrefersX11OnlyWhenBothAreThereAndNothingWasChosen) {
    struct Case {
        const char* chosen;
        const char* wayland;
        const char* display;
        std::optional<std::string> platform;
    };
    const Case cases[] = {
        {nullptr, "wayland-0", ":0", "xcb"},   {"", "wayland-0", ":0", "xcb"},
        {"wayland", "wayland-0", ":0", {}},    {nullptr, nullptr, ":0", {}},
        {nullptr, "wayland-0", nullptr, {}},   {nullptr, "wayland-0", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(preferredPlatform(c.chosen, c.wayland, c.display), c.platform);
}

}  // namespace
}  // namespace vantelo
