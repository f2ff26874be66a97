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
#include "ui/tray/Dashboard.h"
#include "ui/tray/StatusNotifierItem.h"
#include "ui/tray/StatusNotifierTypes.h"
#include "ui/tray/TrayHost.h"

namespace vantelo {
namespace {

const QString itemInterface = "org.kde.StatusNotifierItem";

class StatusNotifierTest : public test::DelegateFixture {
protected:
    StatusNotifierTest() : host(QDBusConnection::connectToBus(bus.address(), "test-host")) {
        registerStatusNotifierTypes();
    }
    ~StatusNotifierTest() override {
        if (delegate) delegate->applicationWillTerminate();
        delegate.reset();
        QDBusConnection::disconnectFromBus("test-host");
    }

    void launchOnBus(std::vector<std::string> pins) {
        launch(std::move(pins), bus.address());
    }

    // Calls without blocking the event loop: the item answers from this very thread.
    QDBusMessage call(const QString& service, const QString& interface, const QString& method,
                      const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, StatusNotifierItem::objectPath, interface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = host.asyncCall(message);
        test::waitFor([&] { return pending.isFinished(); });
        return pending.reply();
    }

    QVariantMap properties(const QString& service) {
        const QDBusMessage reply = call(service, "org.freedesktop.DBus.Properties", "GetAll", {itemInterface});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        return qdbus_cast<QVariantMap>(reply.arguments().first().value<QDBusArgument>());
    }

    template <typename T>
    static T unpack(const QVariant& value) {
        return qdbus_cast<T>(value.value<QDBusArgument>());
    }

    // The registered service whose item has this Id.
    QString serviceWithId(const QString& id) {
        for (const QString& service : watcher.services)
            if (properties(service).value("Id").toString() == id) return service;
        return {};
    }

    test::PrivateBus bus;
    QDBusConnection host;
    test::TestWatcher watcher;
};

TEST_F(StatusNotifierTest, EachItemRegistersWithItsOwnIdAndProperties) {
    ASSERT_TRUE(bus.running());
    ASSERT_TRUE(watcher.publish(host));
    launchOnBus({"CPU", "Network", "Memory"});
    ASSERT_EQ(delegate->trayHost()->kind(), TrayHost::Kind::statusNotifier);
    ASSERT_TRUE(test::waitFor([&] { return watcher.services.size() == 3; }));

    QSet<QString> ids, titles;
    for (const QString& service : watcher.services) {
        const QVariantMap p = properties(service);
        ASSERT_FALSE(p.isEmpty()) << service.toStdString();
        ids << p.value("Id").toString();
        titles << p.value("Title").toString();
        EXPECT_EQ(p.value("ItemIsMenu").toBool(), false);
        EXPECT_EQ(p.value("Status").toString(), "Active");
        const SniPixmaps pixmaps = unpack<SniPixmaps>(p.value("IconPixmap"));
        ASSERT_EQ(pixmaps.size(), 2);
        EXPECT_EQ(pixmaps[0].width, 22);
        EXPECT_EQ(pixmaps[1].height, 44);
        EXPECT_EQ(pixmaps[1].bytes.size(), 44 * 44 * 4);
        // Some pixel of every icon is drawn.
        bool ink = false;
        for (qsizetype i = 0; i < pixmaps[0].bytes.size(); i += 4) ink |= pixmaps[0].bytes[i] != 0;
        EXPECT_TRUE(ink);
    }
    EXPECT_EQ(ids, (QSet<QString>{"vantelo-cpu", "vantelo-network", "vantelo-memory"}));
    EXPECT_EQ(titles.size(), 3);

    const QVariantMap cpu = properties(serviceWithId("vantelo-cpu"));
    EXPECT_EQ(cpu.value("XAyatanaLabel").toString(), "· …");
    EXPECT_EQ(cpu.value("XAyatanaLabelGuide").toString(), "· 100%");
    EXPECT_EQ(unpack<SniToolTip>(cpu.value("ToolTip")).title, "Vantelo · CPU · awaiting fresh readings");
    const QVariantMap network = properties(serviceWithId("vantelo-network"));
    EXPECT_EQ(network.value("XAyatanaLabel").toString(), "· ↓ — ↑ —");

    // An item that is unpinned leaves the bus, and so the tray.
    const QString memory = serviceWithId("vantelo-memory");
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

    const QDBusMessage reply = call(network, itemInterface, "Activate", {400, 30});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    InspectorPopup& popup = delegate->popover();
    ASSERT_TRUE(popup.isVisible());
    EXPECT_EQ(delegate->anchor(), "Network");
    EXPECT_EQ(popup.geometry().center().x(), 400);
    EXPECT_EQ(popup.geometry(), popupPlacement(QRect(400, 30, 1, 1), popup.size(),
                                               popup.screen()->availableGeometry()));

    call(network, itemInterface, "Activate", {400, 30});
    EXPECT_FALSE(popup.isVisible());
}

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

    ASSERT_TRUE(watcher.publish(host));
    ASSERT_TRUE(test::waitFor([&] { return watcher.services.size() == 2; }));
    EXPECT_EQ(tray.kind(), TrayHost::Kind::statusNotifier);
    EXPECT_FALSE(tray.dashboard()->isVisible());
}

}  // namespace
}  // namespace vantelo
