// What desktops publish about their light or dark look, read as they write it.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QSettings>
#include <QtEndian>
#include <filesystem>
#include <fstream>

#include "support/TempDir.h"
#include "ui/tray/Backdrop.h"
#include "ui/tray/DesktopLook.h"

namespace vantelo {
namespace {

using namespace DesktopLook;

// One XSETTINGS record of each type, in the order and padding the format gives, as a settings
// manager of either byte order writes them.
QByteArray xsettings(bool bigEndian, const std::string& themeName) {
    QByteArray out;
    auto card32 = [&](quint32 v) {
        char b[4];
        if (bigEndian) qToBigEndian(v, b); else qToLittleEndian(v, b);
        out.append(b, 4);
    };
    auto card16 = [&](quint16 v) {
        char b[2];
        if (bigEndian) qToBigEndian(v, b); else qToLittleEndian(v, b);
        out.append(b, 2);
    };
    auto name = [&](std::string_view n) {
        card16(quint16(n.size()));
        out.append(n.data(), qsizetype(n.size()));
        while (out.size() % 4) out.append('\0');
        card32(7);  // last-change serial
    };
    out.append(char(bigEndian ? 1 : 0)).append(3, '\0');
    card32(42);  // serial
    card32(3);   // records
    out.append(char(0)).append('\0');
    name("Gtk/CursorThemeSize");
    card32(24);
    out.append(char(2)).append('\0');
    name("Net/ColorX");
    for (int i = 0; i < 4; ++i) card16(0x8000);
    out.append(char(1)).append('\0');
    name("Net/ThemeName");
    card32(quint32(themeName.size()));
    out.append(themeName.data(), qsizetype(themeName.size()));
    while (out.size() % 4) out.append('\0');
    return out;
}

TEST(DesktopLook, XSettingsThemeNameInEitherByteOrderAndNothingFromBrokenBytes) {
    for (bool big : {false, true}) {
        EXPECT_EQ(xsettingsString(xsettings(big, "Adwaita-dark"), "Net/ThemeName"), "Adwaita-dark") << big;
        EXPECT_EQ(xsettingsString(xsettings(big, "Greybird"), "Net/ThemeName"), "Greybird") << big;
        EXPECT_EQ(xsettingsString(xsettings(big, "Greybird"), "Net/IconThemeName"), std::nullopt) << big;
    }
    const QByteArray whole = xsettings(false, "Adwaita-dark");
    // Every cut short of the end, and a string that claims more than there is.
    for (qsizetype n = 0; n < whole.size(); ++n) EXPECT_EQ(xsettingsString(whole.left(n), "Net/ThemeName"), std::nullopt) << n;
    QByteArray lying = whole;
    qToLittleEndian<quint32>(0xfffffff0u, lying.data() + lying.size() - 16);
    EXPECT_EQ(xsettingsString(lying, "Net/ThemeName"), std::nullopt);
}

TEST(DesktopLook, ThemeNamesAndSettingsFiles) {
    struct Case {
        const char* what;
        std::optional<Tone> got;
        std::optional<Tone> want;
    };
    const Case cases[] = {
        {"Adwaita-dark", themeNameTone("Adwaita-dark"), Tone::dark},
        {"Arc-Dark", themeNameTone("Arc-Dark"), Tone::dark},
        {"Greybird", themeNameTone("Greybird"), Tone::light},
        {"no theme", themeNameTone("  "), std::nullopt},
        {"Breeze Dark colours", kdeglobalsTone("[Colors:Window]\nBackgroundNormal=32,35,38\n[General]\nColorScheme=BreezeDark\n"), Tone::dark},
        {"Breeze colours win over a scheme's name", kdeglobalsTone("[General]\nColorScheme=MyDark\n[Colors:Window]\nBackgroundNormal=239,240,241\n"), Tone::light},
        {"a scheme named only", kdeglobalsTone("[General]\nColorScheme=BreezeDark\n"), Tone::dark},
        {"kdeglobals without colours", kdeglobalsTone("[KDE]\nLookAndFeelPackage=org.kde.breeze.desktop\n"), std::nullopt},
        {"broken colour falls to the name", kdeglobalsTone("[Colors:Window]\nBackgroundNormal=12,x\n[General]\nColorScheme=Breeze\n"), Tone::light},
        {"GNOME prefers dark", gnomeKeyfileTone("[org/gnome/desktop/interface]\ncolor-scheme='prefer-dark'\n"), Tone::dark},
        {"GNOME default with a dark theme", gnomeKeyfileTone("[org/gnome/desktop/interface]\ncolor-scheme='default'\ngtk-theme='Adwaita-dark'\n"), Tone::dark},
        {"GNOME default", gnomeKeyfileTone("[org/gnome/desktop/interface]\ncolor-scheme='default'\n"), std::nullopt},
        {"another schema's key", gnomeKeyfileTone("[org/gnome/shell]\ncolor-scheme='prefer-dark'\n"), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    EXPECT_EQ(iniValue("[A]\nk=1\n[B]\nk=2\n[A]\nk = 3 \n", "A", "k"), "3");
}

TEST(DesktopLook, LxqtPanelBackgroundsAsThemesAndPanelConfGiveThem) {
    struct Case {
        const char* qss;
        std::optional<QColor> colour;
    };
    const Case cases[] = {
        {"LXQtPanel #BackgroundWidget {\n    background: rgba(0, 0, 0, 50%);\n}", QColor(0, 0, 0)},
        {"LXQtPanel #BackgroundWidget {\n  background-color: #edeceb;\n}", QColor(0xed, 0xec, 0xeb)},
        {"LXQtPanel #BackgroundWidget {\n  border: 1px;\n  background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #515048, stop:1 #3C3B37);\n}",
         QColor((0x51 + 0x3c) / 2, (0x50 + 0x3b) / 2, (0x48 + 0x37) / 2)},
        {"#BackgroundWidget QToolButton { background: #ffffff; }\nLXQtPanel #BackgroundWidget { background: #112233; }",
         QColor(0x11, 0x22, 0x33)},
        {"LXQtPanel #BackgroundWidget {\n    background: palette(window);\n}", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(lxqtPanelBackground(c.qss), c.colour) << c.qss;

    test::TempDir dir;
    const QString conf = QString::fromStdString((dir / "panel.conf").string());
    {
        QSettings write(conf, QSettings::IniFormat);
        write.setValue("panel1/plugins", QStringList{"mainmenu", "tray2"});
        write.setValue("panel1/background-color", QColor(0x2b, 0x2b, 0x2b));
        write.setValue("tray2/type", "statusnotifier");
        write.setValue("panel2/plugins", QStringList{"clock"});
        write.setValue("panel2/background-color", QColor(Qt::white));
    }
    EXPECT_EQ(lxqtPanelConfBackground(conf), QColor(0x2b, 0x2b, 0x2b));
    std::ofstream(dir / "text.conf") << "[panel1]\nplugins=statusnotifier\nbackground-color=\"#eeeeec\"\n";
    EXPECT_EQ(lxqtPanelConfBackground(QString::fromStdString((dir / "text.conf").string())), QColor(0xee, 0xee, 0xec));
    std::ofstream(dir / "plain.conf") << "[panel1]\nplugins=statusnotifier\n";
    EXPECT_EQ(lxqtPanelConfBackground(QString::fromStdString((dir / "plain.conf").string())), std::nullopt);
}

// A screen's pixels with an icon on them: the panel's colour wherever the mask is clear.
TEST(DesktopLook, TheColourBehindAnIconIsSeenAroundItsStrokes) {
    QImage mask(22, 22, QImage::Format_Alpha8);
    mask.fill(0);
    for (int y = 2; y < 20; ++y)
        for (int x = 2; x < 14; ++x) mask.setPixelColor(x, y, QColor(0, 0, 0, 255));
    QImage shown(22, 22, QImage::Format_RGB32);
    const QColor panel(0x2b, 0x2b, 0x2b);
    shown.fill(panel);
    // The ink, a halo one pixel wide, and the tray's grip at one edge.
    for (int y = 1; y < 21; ++y)
        for (int x = 1; x < 15; ++x) shown.setPixelColor(x, y, QColor(0x10, 0x10, 0x10));
    for (int y = 2; y < 20; ++y)
        for (int x = 2; x < 14; ++x) shown.setPixelColor(x, y, QColor(0xf2, 0xf2, 0xf2));
    for (int y = 0; y < 22; ++y) shown.setPixelColor(21, y, Qt::white);
    EXPECT_EQ(colourBehind(shown, mask), panel);

    // A gradient has no most common colour: the middle one.
    for (int y = 0; y < 22; ++y)
        for (int x = 15; x < 22; ++x) shown.setPixelColor(x, y, QColor(200 + y, 200 + y, 200 + y));
    const auto middle = colourBehind(shown, mask);
    ASSERT_TRUE(middle);
    EXPECT_GT(middle->lightness(), 180);

    // An icon covering its whole slot leaves nothing to tell; sizes that differ tell nothing.
    QImage full(22, 22, QImage::Format_Alpha8);
    full.fill(255);
    EXPECT_EQ(colourBehind(shown, full), std::nullopt);
    EXPECT_EQ(colourBehind(shown, mask.scaled(20, 20)), std::nullopt);
}

}  // namespace
}  // namespace vantelo
