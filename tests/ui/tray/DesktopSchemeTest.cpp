// The desktop's look as DesktopScheme follows it: its own files as they are replaced, the settings
// portal's answers and announcements, and the order in which they count.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <filesystem>
#include <fstream>

#include "support/TempDir.h"
#include "tray/DelegateFixture.h"
#include "tray/PrivateBus.h"
#include "ui/tray/DesktopScheme.h"
#include "ui/tray/TrayInk.h"

namespace vantelo {
namespace {

using Scheme = DesktopScheme::Scheme;

TEST(DesktopSchemeOrder, TheDesktopsOwnFileThenThePortalThenXSettings) {
    using S = DesktopScheme::Sources;
    struct Case {
        const char* what;
        S sources;
        std::optional<Tone> tone;
    };
    const Case cases[] = {
        {"nothing said", S{}, std::nullopt},
        {"portal without preference", S{std::nullopt, Scheme::none, std::nullopt}, std::nullopt},
        {"portal without preference, dark theme", S{std::nullopt, Scheme::none, Tone::dark}, Tone::dark},
        {"portal over XSETTINGS", S{std::nullopt, Scheme::dark, Tone::light}, Tone::dark},
        {"portal prefers light", S{std::nullopt, Scheme::light, Tone::dark}, Tone::light},
        {"the desktop's own file over another desktop's portal", S{Tone::dark, Scheme::light, std::nullopt}, Tone::dark},
    };
    for (const Case& c : cases) EXPECT_EQ(DesktopScheme::resolve(c.sources), c.tone) << c.what;
}

TEST(TrayInkChoice, TheUsersChoiceThenTheTrayThenWhatIsBehindThenTheDesktopElseAHalo) {
    using I = TrayInk::Inputs;
    const QColor tray(0xe0, 0xd0, 0xc0);
    const QColor darkPanel(0x2b, 0x2b, 0x2b), lightPanel(0xee, 0xee, 0xec);
    const Ink light = TrayInk::lightInk(), dark = TrayInk::darkInk();
    struct Case {
        const char* what;
        I inputs;
        Ink ink;
    };
    const Case cases[] = {
        {"nothing known: reads on any panel", I{}, TrayInk::readsAnywhere()},
        {"desktop dark", I{"Automatic", {}, {}, {}, Tone::dark}, light},
        {"desktop light", I{"Automatic", {}, {}, {}, Tone::light}, dark},
        {"GNOME's top bar whatever the desktop", I{"Automatic", {}, {}, Tone::dark, Tone::light}, light},
        {"the pixels behind over the desktop", I{"Automatic", {}, darkPanel, {}, Tone::light}, light},
        {"a light tint behind", I{"Automatic", {}, lightPanel, {}, Tone::dark}, dark},
        {"the tray's current foreground first", I{"Automatic", tray, darkPanel, {}, Tone::light}, Ink(tray)},
        {"user's light icons", I{"Light", tray, lightPanel, {}, Tone::light}, light},
        {"user's dark icons", I{"Dark", {}, darkPanel, Tone::dark, Tone::dark}, dark},
        {"an unknown choice is automatic", I{"Sepia", {}, {}, {}, Tone::dark}, light},
    };
    for (const Case& c : cases) EXPECT_EQ(TrayInk::resolve(c.inputs), c.ink) << c.what;
}

// The settings portal, as far as the appearance goes: answers Read and announces changes.
class Portal : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != "Read") return false;
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(scheme))))));
        return true;
    }
    uint scheme = 2;
};

void announce(QDBusConnection& side, const char* nameSpace, uint scheme) {
    QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                                     "SettingChanged");
    signal << QString(nameSpace) << QString("color-scheme") << QVariant::fromValue(QDBusVariant(scheme));
    ASSERT_TRUE(side.send(signal));
}

class DesktopSchemeLive : public ::testing::Test {
protected:
    DesktopScheme::Places places(const char* desktop) const {
        DesktopScheme::Places p;
        p.desktops = {desktop};
        p.configHome = QString::fromStdString((dir / "config").string());
        p.dataDirs = {QString::fromStdString((dir / "data").string())};
        std::filesystem::create_directories(dir / "config" / "lxqt");
        return p;
    }
    // Written aside and renamed into place, as desktops write their settings.
    void replace(const std::filesystem::path& file, const std::string& text) const {
        std::filesystem::create_directories(file.parent_path());
        const auto aside = file.parent_path() / (file.filename().string() + ".new");
        std::ofstream(aside) << text;
        std::filesystem::rename(aside, file);
    }
    test::TempDir dir;
};

TEST_F(DesktopSchemeLive, FollowsThePortalAndItsChangesButNotOtherNamespaces) {
    test::PrivateBus bus;
    ASSERT_TRUE(bus.running());
    QDBusConnection side = QDBusConnection::connectToBus(bus.address(), "scheme-portal");
    Portal portal;
    ASSERT_TRUE(side.registerVirtualObject("/org/freedesktop/portal/desktop", &portal));
    ASSERT_TRUE(side.registerService("org.freedesktop.portal.Desktop"));
    {
        QDBusConnection appSide = QDBusConnection::connectToBus(bus.address(), "scheme-app");
        DesktopScheme scheme(appSide, places("xfce"));
        std::vector<bool> heard;
        QObject::connect(&scheme, &DesktopScheme::changed, [&](bool live) { heard.push_back(live); });
        ASSERT_TRUE(test::waitFor([&] { return scheme.tone() == Tone::light; }));
        ASSERT_EQ(heard, std::vector<bool>{false}) << "the first answer is no change";

        announce(side, "org.freedesktop.appearance", 1);
        ASSERT_TRUE(test::waitFor([&] { return scheme.tone() == Tone::dark; }));
        EXPECT_EQ(heard.back(), true);
        announce(side, "org.gnome.desktop.interface", 2);
        announce(side, "org.freedesktop.appearance", 0);
        ASSERT_TRUE(test::waitFor([&] { return scheme.sources().portal == Scheme::none; }));
        EXPECT_EQ(scheme.tone(), std::nullopt) << "no preference, and another namespace's light said nothing";
    }
    QDBusConnection::disconnectFromBus("scheme-app");
    QDBusConnection::disconnectFromBus("scheme-portal");
}

TEST_F(DesktopSchemeLive, ReadsEachDesktopsOwnFileAndFollowsItAsItIsReplaced) {
    const QDBusConnection none = QDBusConnection(QString());
    {
        replace(dir / "config" / "kdeglobals", "[Colors:Window]\nBackgroundNormal=239,240,241\n");
        DesktopScheme kde(none, places("kde"));
        EXPECT_EQ(kde.tone(), Tone::light);
        replace(dir / "config" / "kdeglobals", "[Colors:Window]\nBackgroundNormal=32,35,38\n");
        EXPECT_TRUE(test::waitFor([&] { return kde.tone() == Tone::dark; })) << "within the wait, as a user switches";
        // Another desktop's file is not this desktop's word.
        DesktopScheme xfce(none, places("xfce"));
        EXPECT_EQ(xfce.sources().file, std::nullopt);
    }
    {
        replace(dir / "data" / "lxqt" / "themes" / "night" / "lxqt-panel.qss",
                "LXQtPanel #BackgroundWidget {\n  background: #041b27;\n}\n");
        replace(dir / "config" / "lxqt" / "lxqt.conf", "[General]\ntheme=night\n");
        DesktopScheme lxqt(none, places("lxqt"));
        EXPECT_EQ(lxqt.tone(), Tone::dark);
        // A theme of another name, or one that climbs out of the themes folder, says nothing.
        replace(dir / "config" / "lxqt" / "lxqt.conf", "[General]\ntheme=../../night\n");
        EXPECT_TRUE(test::waitFor([&] { return lxqt.tone() == std::nullopt; }));
        // The panel's own colour overrides the theme.
        replace(dir / "config" / "lxqt" / "lxqt.conf", "[General]\ntheme=night\n");
        replace(dir / "config" / "lxqt" / "panel.conf", "[panel1]\nplugins=statusnotifier\nbackground-color=\"#eeeeec\"\n");
        EXPECT_TRUE(test::waitFor([&] { return lxqt.tone() == Tone::light; }));
    }
    {
        replace(dir / "config" / "glib-2.0" / "settings" / "keyfile",
                "[org/gnome/desktop/interface]\ncolor-scheme='prefer-dark'\n");
        DesktopScheme gnome(none, places("gnome"));
        EXPECT_EQ(gnome.tone(), Tone::dark);
        replace(dir / "config" / "glib-2.0" / "settings" / "keyfile",
                "[org/gnome/desktop/interface]\ncolor-scheme='default'\n");
        EXPECT_TRUE(test::waitFor([&] { return gnome.tone() == std::nullopt; }));
    }
}

}  // namespace
}  // namespace vantelo
