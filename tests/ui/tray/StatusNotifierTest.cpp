/*
 * Runs the status-notifier tray end to end on a private D-Bus: the fixture starts a bus, opens a
 * "test-host" connection to it and, when a test publishes a TestWatcher there, records each item's
 * registration in order. Tests launch the application with a list of pins on that bus, then
 * inspect each item through Properties.GetAll, its own methods and its com.canonical.dbusmenu
 * object, all reached through the non-blocking call helper. Whether the watcher exists at launch
 * decides the host kind: published first gives statusNotifier, absent gives the dashboard, which a
 * later watcher replaces.
 */
#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QLabel>
#include <QSet>

#include "tray/DelegateFixture.h"
#include "tray/PrivateBus.h"
#include "tray/TestWatcher.h"
#include "ui/InspectorPopup.h"
#include "ui/PopupPlacement.h"
#include "ui/tray/DBusMenu.h"
#include "ui/tray/Dashboard.h"
#include "ui/tray/StatusNotifierItem.h"
#include "ui/tray/StatusNotifierTypes.h"
#include "ui/tray/TrayHost.h"

namespace vantelo {
namespace {

const QString itemInterface = "org.kde.StatusNotifierItem";

class StatusNotifierTest : public test::DelegateFixture {
protected:
    // The host connection is named "test-host" so the destructor can drop it by that name; it
    // reaches the same private bus the application is launched on.
    StatusNotifierTest() : host(QDBusConnection::connectToBus(bus.address(), "test-host")) {
        registerStatusNotifierTypes();
    }
    // The delegate is told to terminate and destroyed while the host connection is still open;
    // only then is "test-host" disconnected.
    ~StatusNotifierTest() override {
        if (delegate) delegate->applicationWillTerminate();
        delegate.reset();
        QDBusConnection::disconnectFromBus("test-host");
    }

    // The private bus address is handed to the application, so its items register on the test bus
    // and with the test watcher rather than on the session bus.
    void launchOnBus(std::vector<std::string> pins) {
        launch(std::move(pins), bus.address());
    }

    // Calls without blocking the event loop: the item answers from this very thread.
    QDBusMessage call(const QString& service, const QString& interface, const QString& method,
                      const QVariantList& arguments, const QString& path = StatusNotifierItem::objectPath) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        // The pending call is polled by waitFor, which lets the event loop run so the item can
        // answer; reply() then holds either the answer or an error message.
        QDBusPendingCall pending = host.asyncCall(message);
        test::waitFor([&] { return pending.isFinished(); });
        return pending.reply();
    }

    QVariantMap properties(const QString& service) {
        const QDBusMessage reply = call(service, "org.freedesktop.DBus.Properties", "GetAll", {itemInterface});
        // An error reply or a reply without arguments yields an empty map, so callers can assert
        // isEmpty() and serviceWithId simply finds no Id.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        return qdbus_cast<QVariantMap>(reply.arguments().first().value<QDBusArgument>());
    }

    template <typename T>
    static T unpack(const QVariant& value) {
        // Structured values arrive as a QDBusArgument inside the variant; qdbus_cast demarshals
        // that into T, such as SniPixmaps or DBusMenuLayout.
        return qdbus_cast<T>(value.value<QDBusArgument>());
    }

    // The registered service whose item has this Id.
    QString serviceWithId(const QString& id) {
        // One GetAll round trip per registered service, in registration order; an empty string
        // comes back when no item has the Id, which lets waitFor poll until one appears.
        for (const QString& service : watcher.services)
            if (properties(service).value("Id").toString() == id) return service;
        return {};
    }

    // Declared before host, so the bus is built first and bus.address() is valid in host's
    // initializer; destruction runs in reverse, leaving the bus last.
    test::PrivateBus bus;
    QDBusConnection host;
    test::TestWatcher watcher;
};

TEST_F(StatusNotifierTest, EachItemRegistersWithItsOwnIdAndProperties) {
    ASSERT_TRUE(bus.running());
    // The watcher is published before launch, so the application finds a tray and picks the
    // statusNotifier kind.
    ASSERT_TRUE(watcher.publish(host));
    launchOnBus({"CPU", "Network", "Memory"});
    ASSERT_EQ(delegate->trayHost()->kind(), TrayHost::Kind::statusNotifier);
    ASSERT_TRUE(test::waitFor([&] { return watcher.services.size() == 3; }));

    QSet<QString> ids, titles;
    for (const QString& service : watcher.services) {
        // Registered by the connection's own name: GNOME's AppIndicator extension drops items
        // registered by a well-known name whenever its watch of that name fires late.
        EXPECT_TRUE(service.startsWith(':')) << service.toStdString();
        const QVariantMap p = properties(service);
        ASSERT_FALSE(p.isEmpty()) << service.toStdString();
        ids << p.value("Id").toString();
        titles << p.value("Title").toString();
        EXPECT_EQ(p.value("ItemIsMenu").toBool(), false);
        EXPECT_EQ(p.value("Status").toString(), "Active");
        // A picture for each size trays draw: 16 (GNOME's top bar) and 22, at 1× and 2×.
        const SniPixmaps pixmaps = unpack<SniPixmaps>(p.value("IconPixmap"));
        std::vector<int> sides;
        for (const SniPixmap& pixmap : pixmaps) {
            EXPECT_EQ(pixmap.width, pixmap.height);
            // Four bytes per pixel, so the 16-pixel picture carries 16 × 16 × 4 = 1024 bytes.
            EXPECT_EQ(pixmap.bytes.size(), qsizetype(pixmap.width) * pixmap.height * 4);
            sides.push_back(pixmap.width);
            // Some pixel of every picture is drawn.
            bool ink = false;
            // Steps through the first byte of each four-byte pixel, the alpha byte in the
            // protocol's ARGB layout read in network byte order, so one nonzero value means one
            // pixel is drawn.
            for (qsizetype i = 0; i < pixmap.bytes.size(); i += 4) ink |= pixmap.bytes[i] != 0;
            EXPECT_TRUE(ink) << pixmap.width;
        }
        // Each design appears at 1× then 2×: the 16 design as 16 and 32, then the 22 design as 22
        // and 44.
        EXPECT_EQ(sides, (std::vector<int>{16, 32, 22, 44})) << p.value("Id").toString().toStdString();
    }
    EXPECT_EQ(ids, (QSet<QString>{"vantelo-cpu", "vantelo-network", "vantelo-memory"}));
    EXPECT_EQ(titles, (QSet<QString>{"Vantelo CPU", "Vantelo Network", "Vantelo Memory"}));
    // One at a time in pin order, since trays place items in the order they hear of them.
    QStringList order;
    // watcher.services keeps first-registration order, since RegisterStatusNotifierItem appends
    // and ignores duplicates, so this list shows the order the items registered in.
    for (const QString& service : watcher.services) order << properties(service).value("Id").toString();
    EXPECT_EQ(order, (QStringList{"vantelo-cpu", "vantelo-network", "vantelo-memory"}));

    const QVariantMap cpu = properties(serviceWithId("vantelo-cpu"));
    // Before any reading the label holds a placeholder, while the guide holds the widest text the
    // label is sized for.
    EXPECT_EQ(cpu.value("XAyatanaLabel").toString(), "· …");
    EXPECT_EQ(cpu.value("XAyatanaLabelGuide").toString(), "· 100%");
    EXPECT_EQ(unpack<SniToolTip>(cpu.value("ToolTip")).title, "Vantelo · CPU · … · awaiting fresh readings");
    const QVariantMap network = properties(serviceWithId("vantelo-network"));
    EXPECT_EQ(network.value("XAyatanaLabel").toString(), "· ↓ — ↑ —");

    // An item that is unpinned leaves the bus, and so the tray.
    const QString memory = serviceWithId("vantelo-memory");
    // The memory service name was captured before unpinning, since serviceWithId can no longer
    // find it once the item has left the bus.
    delegate->model().setPins({"CPU", "Network"});
    test::DelegateFixture::settle();
    EXPECT_TRUE(test::waitFor([&] { return !host.interface()->isServiceRegistered(memory).value(); }));
}

TEST_F(StatusNotifierTest, SignalsOnlyWhatChanged) {
    ASSERT_TRUE(bus.running());
    ASSERT_TRUE(watcher.publish(host));
    launchOnBus({"CPU"});
    ASSERT_TRUE(test::waitFor([&] { return watcher.services.size() == 1; }));
    const QString service = watcher.services.first();
    test::SignalCounter counter;
    ASSERT_TRUE(host.connect(service, StatusNotifierItem::objectPath, itemInterface, "NewIcon", &counter,
                             SLOT(newIcon())));
    ASSERT_TRUE(host.connect(service, StatusNotifierItem::objectPath, itemInterface, "NewToolTip", &counter,
                             SLOT(newToolTip())));
    ASSERT_TRUE(host.connect(service, StatusNotifierItem::objectPath, itemInterface, "XAyatanaNewLabel", &counter,
                             SLOT(newLabel(QString, QString))));

    // The first reading changes icon, label and tooltip together, so each signal fires once.
    feed(reading(0, 37));
    ASSERT_TRUE(test::waitFor([&] { return counter.labels.size() == 1 && counter.icons == 1 && counter.toolTips == 1; }));
    EXPECT_EQ(counter.labels.first(), "37%");
    EXPECT_EQ(counter.toolTips, 1);
    EXPECT_EQ(properties(service).value("XAyatanaLabel").toString(), "37%");

    // The same loads again, and a change the item does not show: nothing is sent.
    feed(reading(2, 37));
    delegate->model().setView("Memory");
    test::DelegateFixture::settle();
    // A round trip to the item, so any signal it sent before has arrived.
    properties(service);
    EXPECT_EQ(counter.icons, 1);
    EXPECT_EQ(counter.labels.size(), 1);
    EXPECT_EQ(counter.toolTips, 1);

    // A load of 38 changes the label text, so exactly one more label signal arrives.
    feed(reading(4, 38));
    ASSERT_TRUE(test::waitFor([&] { return counter.labels.size() == 2; }));
    EXPECT_EQ(counter.labels.last(), "38%");
}

TEST_F(StatusNotifierTest, ActivateOpensThePopupAtThePoint) {
    ASSERT_TRUE(bus.running());
    ASSERT_TRUE(watcher.publish(host));
    launchOnBus({"CPU", "Network"});
    ASSERT_TRUE(test::waitFor([&] { return watcher.services.size() == 2; }));
    const QString network = serviceWithId("vantelo-network");

    // Activate at (400, 30) anchors the popup on a 1×1 rectangle at that point, placed by
    // popupPlacement within the screen's available area, so its centre sits at x = 400.
    const QDBusMessage reply = call(network, itemInterface, "Activate", {400, 30});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    InspectorPopup& popup = delegate->popover();
    ASSERT_TRUE(popup.isVisible());
    EXPECT_EQ(delegate->anchor(), "Network");
    EXPECT_EQ(popup.geometry().center().x(), 400);
    EXPECT_EQ(popup.geometry(), popupPlacement(QRect(400, 30, 1, 1), popup.size(),
                                               popup.screen()->availableGeometry()));

    // A second Activate at the same point hides the popup again.
    call(network, itemInterface, "Activate", {400, 30});
    EXPECT_FALSE(popup.isVisible());
}

// Trays that draw an item's menu themselves (GNOME's AppIndicator extension) read it over
// com.canonical.dbusmenu and send back the click.
TEST_F(StatusNotifierTest, TheItemMenuIsPublishedForTraysThatDrawItThemselves) {
    ASSERT_TRUE(bus.running());
    ASSERT_TRUE(watcher.publish(host));
    launchOnBus({"CPU"});
    ASSERT_TRUE(test::waitFor([&] { return watcher.services.size() == 1; }));
    const QString service = watcher.services.first();
    const QString menuPath = properties(service).value("Menu").value<QDBusObjectPath>().path();
    ASSERT_EQ(menuPath, DBusMenu::objectPath);
    const QString menuInterface = "com.canonical.dbusmenu";
    auto menuCall = [&](const QString& method, const QVariantList& arguments) {
        return call(service, menuInterface, method, arguments, menuPath);
    };

    // The menu object's own properties are read at the menu path, not the item path.
    const QDBusMessage properties =
        call(service, "org.freedesktop.DBus.Properties", "GetAll", {menuInterface}, menuPath);
    ASSERT_EQ(properties.type(), QDBusMessage::ReplyMessage) << properties.errorMessage().toStdString();
    EXPECT_EQ(qdbus_cast<QVariantMap>(properties.arguments().first().value<QDBusArgument>()).value("Version").toUInt(),
              3u);

    // Every method of the interface is there: a slot whose types QtDBus cannot map is silently left out.
    const QDBusMessage introspection =
        call(service, "org.freedesktop.DBus.Introspectable", "Introspect", {}, menuPath);
    const QString xml = introspection.arguments().value(0).toString();
    // Event and AboutToShow are matched with their quotes, since the bare names are also
    // substrings of EventGroup and AboutToShowGroup and would match even if missing.
    for (const char* member : {"GetLayout", "GetGroupProperties", "GetProperty", "\"Event\"", "EventGroup",
                               "\"AboutToShow\"", "AboutToShowGroup", "LayoutUpdated", "ItemActivationRequested"})
        EXPECT_TRUE(xml.contains(QLatin1String(member))) << member;

    // The item's own entry first, for trays that open the menu on a plain click; then the rest.
    QDBusMessage reply = menuCall("GetLayout", {0, -1, QStringList()});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    ASSERT_EQ(reply.arguments().size(), 2);
    DBusMenuLayout layout = unpack<DBusMenuLayout>(reply.arguments()[1]);
    EXPECT_EQ(layout.id, 0);
    EXPECT_EQ(layout.properties.value("children-display").toString(), "submenu");
    // Ids follow position: 1 "Show CPU", 2 the separator, 3 "Settings…", 4 "Quit Vantelo"; the
    // events below rely on these ids.
    ASSERT_EQ(layout.children.size(), 4);
    EXPECT_EQ(layout.children[0].properties.value("label").toString(), "Show CPU");
    EXPECT_EQ(layout.children[1].properties.value("type").toString(), "separator");
    EXPECT_EQ(layout.children[2].properties.value("label").toString(), "Settings…");
    EXPECT_EQ(layout.children[3].properties.value("label").toString(), "Quit Vantelo");
    EXPECT_EQ(unpack<QList<QStringList>>(layout.children[3].properties.value("shortcut")),
              (QList<QStringList>{{"Control", "Q"}}));

    // Depth 0 is the item alone; property names filter.
    reply = menuCall("GetLayout", {0, 0, QStringList()});
    EXPECT_TRUE(unpack<DBusMenuLayout>(reply.arguments()[1]).children.isEmpty());
    // Of ids 1, 3 and 9 only 1 and 3 exist, so two entries come back, the second being id 3 with
    // just its label.
    reply = menuCall("GetGroupProperties", {QVariant::fromValue(QList<int>{1, 3, 9}), QStringList{"label"}});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    const DBusMenuItems items = unpack<DBusMenuItems>(reply.arguments().first());
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[1].id, 3);
    EXPECT_EQ(items[1].properties.keys(), QStringList{"label"});
    // A layout asked for under an unknown parent is an error, not an empty tree.
    EXPECT_EQ(menuCall("GetLayout", {9, -1, QStringList()}).type(), QDBusMessage::ErrorMessage);
    // AboutToShow answers false: the menu needs no refresh before it opens.
    EXPECT_EQ(menuCall("AboutToShow", {0}).arguments().value(0).toBool(), false);

    // A click on "Settings…" opens the settings, through the application's own handler.
    int asked = 0;
    QObject::connect(delegate.get(), &AppDelegate::settingsRequested, [&] { ++asked; });
    // Event arguments are the item id, the event name, a variant payload and a timestamp; only
    // "clicked" acts, as the hovered event below shows.
    reply = menuCall("Event", {3, "clicked", QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(asked, 1);
    menuCall("Event", {3, "hovered", QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_EQ(asked, 1);

    // "Show CPU" opens the inspector on the CPU item, and a second time keeps it open there.
    for (int times = 0; times < 2; ++times) {
        menuCall("Event", {1, "clicked", QVariant::fromValue(QDBusVariant(0)), 0u});
        EXPECT_TRUE(delegate->popoverVisible()) << times;
        EXPECT_EQ(delegate->anchor(), "CPU") << times;
    }
    delegate->popover().hide();

    // The group form names ids it does not know and acts on the rest; a separator does nothing.
    std::vector<StatusBar::Command> commands;
    delegate->statusBar().onCommand([&](StatusBar::Command which, StatusItem&) { commands.push_back(which); });
    // Quit, separator and an unknown id in one group: the reply names only id 9, and only quit
    // reaches the command handler.
    const DBusMenuEvents events{{4, "clicked", QDBusVariant(0), 0}, {2, "clicked", QDBusVariant(0), 0},
                                {9, "clicked", QDBusVariant(0), 0}};
    reply = menuCall("EventGroup", {QVariant::fromValue(events)});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(qdbus_cast<QList<int>>(reply.arguments().first()), QList<int>{9});
    EXPECT_EQ(commands, std::vector<StatusBar::Command>{StatusBar::Command::quit});

    // A gauge is shown by its title, in the menu and the item's title both; a new title is news.
    Recipe recipe;
    recipe.title = "Disk writes";
    recipe.sensor = Sensor::diskWrite;
    // An empty second argument and no id create a new gauge; the returned id forms its item Id,
    // "vantelo-gauge-" followed by that id.
    const std::string id = delegate->model().save(recipe, "", std::nullopt);
    delegate->model().setPins({id});
    test::DelegateFixture::settle();
    ASSERT_TRUE(test::waitFor([&] { return !serviceWithId(QString::fromStdString("vantelo-gauge-" + id)).isEmpty(); }));
    const QString gauge = serviceWithId(QString::fromStdString("vantelo-gauge-" + id));
    EXPECT_EQ(this->properties(gauge).value("Title").toString(), "Vantelo Disk writes");
    reply = call(gauge, menuInterface, "GetLayout", {0, -1, QStringList()}, menuPath);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(unpack<DBusMenuLayout>(reply.arguments()[1]).children.value(0).properties.value("label").toString(),
              "Show Disk writes");
    // The layout revision before the rename; a changed title must raise it so trays fetch the menu
    // again.
    const uint before = reply.arguments()[0].toUInt();
    test::SignalCounter counter;
    ASSERT_TRUE(host.connect(gauge, StatusNotifierItem::objectPath, itemInterface, "NewTitle", &counter,
                             SLOT(newTitle())));
    recipe.title = "Writes";
    // Saving with the existing id renames that gauge instead of adding another.
    delegate->model().save(recipe, "", id);
    test::DelegateFixture::settle();
    ASSERT_TRUE(test::waitFor([&] { return counter.titles == 1; }));
    EXPECT_EQ(this->properties(gauge).value("Title").toString(), "Vantelo Writes");
    reply = call(gauge, menuInterface, "GetLayout", {0, -1, QStringList()}, menuPath);
    EXPECT_GT(reply.arguments()[0].toUInt(), before);
    EXPECT_EQ(unpack<DBusMenuLayout>(reply.arguments()[1]).children.value(0).properties.value("label").toString(),
              "Show Writes");
}

// No watcher is published before launch, so no tray is found and the host falls back to the
// dashboard.
TEST_F(StatusNotifierTest, WithoutAnyTrayTheDashboardOpensAndAWatcherLaterTakesTheItems) {
    ASSERT_TRUE(bus.running());
    launchOnBus({"CPU", "Memory"});
    TrayHost& tray = *delegate->trayHost();
    ASSERT_EQ(tray.kind(), TrayHost::Kind::dashboard);
    ASSERT_NE(tray.dashboard(), nullptr);
    EXPECT_TRUE(tray.dashboard()->isVisible());
    EXPECT_TRUE(tray.dashboard()->hint()->text().contains("gnome-shell-extension-appindicator"));
    StatusItem* cpu = delegate->item("CPU");
    ASSERT_NE(cpu, nullptr);
    ASSERT_NE(tray.dashboard()->tile(*cpu), nullptr);

    // Publishing the watcher later makes both items register with it; the host then switches to
    // statusNotifier and hides the dashboard.
    ASSERT_TRUE(watcher.publish(host));
    ASSERT_TRUE(test::waitFor([&] { return watcher.services.size() == 2; }));
    EXPECT_EQ(tray.kind(), TrayHost::Kind::statusNotifier);
    EXPECT_FALSE(tray.dashboard()->isVisible());
}

}  // namespace
}  // namespace vantelo
