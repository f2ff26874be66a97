// XFCE's tray keeps its own order of item Ids in xfconf: ours go there in pin order, against the
// real xfconfd on a private bus.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QStringList>
#include <filesystem>

#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "tray/DelegateFixture.h"
#include "tray/PrivateBus.h"
#include "ui/tray/XfceTrayOrder.h"

namespace vantelo {
namespace {

TEST(XfceTrayOrder, OursStandInPinOrderWhereTheFirstOfThemStood) {
    const QStringList ours{"vantelo-cpu", "vantelo-network", "vantelo-memory"};
    struct Case {
        const char* what;
        QStringList known, arranged;
    };
    const Case cases[] = {
        {"nothing known yet: ours in front, as the tray puts new ones", {}, ours},
        {"others keep their places", {"nm-applet", "vantelo-memory", "blueman", "vantelo-cpu", "xfce4-power"},
         {"nm-applet", "blueman", "vantelo-cpu", "vantelo-network", "vantelo-memory", "xfce4-power"}},
        {"the tray put a new one of ours in front: the others stay",
         {"vantelo-network", "nm-applet", "vantelo-cpu", "vantelo-memory", "blueman"},
         {"nm-applet", "vantelo-cpu", "vantelo-network", "vantelo-memory", "blueman"}},
        {"in order already", {"a", "vantelo-cpu", "vantelo-network", "vantelo-memory", "b"},
         {"a", "vantelo-cpu", "vantelo-network", "vantelo-memory", "b"}},
        {"an Id no longer pinned stays where it was", {"vantelo-disk-space", "a", "vantelo-memory"},
         {"vantelo-disk-space", "a", "vantelo-cpu", "vantelo-network", "vantelo-memory"}},
    };
    for (const Case& c : cases) EXPECT_EQ(XfceTrayOrder::arranged(c.known, ours), c.arranged) << c.what;
}

// The list as xfconfd holds it, through its own command-line tool.
QStringList knownItems(const test::PrivateBus& bus, const test::TempDir& out) {
    test::ChildProcess::Options o;
    o.arguments = {"/usr/bin/xfconf-query", "-c", "xfce4-panel", "-p", "/plugins/plugin-3/known-items"};
    o.environment = {"DBUS_SESSION_BUS_ADDRESS=" + bus.address().toStdString()};
    const std::filesystem::path file = out / "known.txt";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    o.stdoutFd = fd;
    test::ChildProcess query(o);
    ::close(fd);
    query.waitFor(std::chrono::seconds(10));
    // "Value is an array with 2 items:", a blank line, then one item a line.
    QStringList items = QString::fromStdString(test::fileText(file)).split('\n', Qt::SkipEmptyParts);
    if (!items.isEmpty()) items.removeFirst();
    return items;
}

void setKnownItems(const test::PrivateBus& bus, const QStringList& ids) {
    test::ChildProcess::Options o;
    o.arguments = {"/usr/bin/xfconf-query", "-c", "xfce4-panel", "-p", "/plugins/plugin-3/known-items", "-n", "-a"};
    for (const QString& id : ids) {
        o.arguments.insert(o.arguments.end(), {"-t", "string", "-s", id.toStdString()});
    }
    o.environment = {"DBUS_SESSION_BUS_ADDRESS=" + bus.address().toStdString()};
    test::ChildProcess(o).waitFor(std::chrono::seconds(10));
}

TEST(XfceTrayOrder, KeepsOurIdsInPinOrderInTheRealSettingsStoreAsThePanelChangesIt) {
    test::TempDir config;
    test::PrivateBus bus({XfceTrayOrder::service}, {"XDG_CONFIG_HOME=" + config.path().string()});
    ASSERT_TRUE(bus.running());
    // A panel with a systray plugin (plugin 3) that knows two items of others and one of ours.
    {
        test::ChildProcess::Options o;
        o.arguments = {"/usr/bin/xfconf-query", "-c", "xfce4-panel", "-p", "/plugins/plugin-3", "-n", "-t", "string",
                       "-s", "systray"};
        o.environment = {"DBUS_SESSION_BUS_ADDRESS=" + bus.address().toStdString()};
        ASSERT_TRUE(test::ChildProcess(o).waitFor(std::chrono::seconds(10)));
    }
    setKnownItems(bus, {"nm-applet", "vantelo-memory", "blueman"});
    ASSERT_EQ(knownItems(bus, config), (QStringList{"nm-applet", "vantelo-memory", "blueman"}));

    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "xfce-order");
    {
        XfceTrayOrder order(connection);
        order.arrange({"vantelo-cpu", "vantelo-network", "vantelo-memory"});
        const QStringList wanted{"nm-applet", "vantelo-cpu", "vantelo-network", "vantelo-memory", "blueman"};
        EXPECT_TRUE(test::waitFor([&] { return knownItems(bus, config) == wanted; })) << knownItems(bus, config).join(' ').toStdString();

        auto settlesAs = [&](const QStringList& wanted) {
            const bool settled = test::waitFor([&] { return knownItems(bus, config) == wanted; });
            EXPECT_TRUE(settled) << knownItems(bus, config).join(' ').toStdString();
        };
        // A new pin goes into the list before the panel meets its item.
        order.arrange({"vantelo-cpu", "vantelo-network", "vantelo-memory", "vantelo-disk-space"});
        settlesAs({"nm-applet", "vantelo-cpu", "vantelo-network", "vantelo-memory", "vantelo-disk-space", "blueman"});

        // The panel met an item of ours before our list reached it and put it in front, as it
        // does: it joins the others where they stand.
        setKnownItems(bus, {"vantelo-gauge-fans", "nm-applet", "vantelo-cpu", "vantelo-network", "vantelo-memory",
                            "vantelo-disk-space", "blueman"});
        order.arrange({"vantelo-cpu", "vantelo-network", "vantelo-memory", "vantelo-disk-space", "vantelo-gauge-fans"});
        settlesAs({"nm-applet", "vantelo-cpu", "vantelo-network", "vantelo-memory", "vantelo-disk-space",
                   "vantelo-gauge-fans", "blueman"});

        // Someone moved one of ours elsewhere: back in pin order, where the last of them stands.
        setKnownItems(bus, {"vantelo-memory", "nm-applet", "vantelo-cpu", "vantelo-network", "vantelo-disk-space",
                            "blueman", "vantelo-gauge-fans"});
        settlesAs({"nm-applet", "blueman", "vantelo-cpu", "vantelo-network", "vantelo-memory", "vantelo-disk-space",
                   "vantelo-gauge-fans"});
    }
    QDBusConnection::disconnectFromBus("xfce-order");
}

}  // namespace
}  // namespace vantelo
