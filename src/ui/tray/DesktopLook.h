#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace vantelo {

// Readers of what desktops publish about their light or dark look: each takes the text or bytes a
// desktop wrote and answers light, dark, or nothing when it says nothing.
enum class Tone { light, dark };

namespace DesktopLook {

Tone toneOf(const QColor& background);

// A GTK theme's name: dark when it names itself so ("Adwaita-dark", "Arc-Dark", "Yaru-dark").
std::optional<Tone> themeNameTone(std::string_view name);

// A value of an INI-style file (KDE's kdeglobals, LXQt's lxqt.conf and panel.conf, GLib's
// keyfile settings backend): `key` in `[group]`, unquoted; the last one wins, as the readers do.
std::optional<std::string> iniValue(std::string_view text, std::string_view group, std::string_view key);

// The string setting `name` of an _XSETTINGS_SETTINGS property (the XSETTINGS format: byte order,
// serial, count, then typed records), or nothing when it is absent or the bytes are malformed.
std::optional<std::string> xsettingsString(const QByteArray& property, std::string_view name);

// KDE's kdeglobals: the window background of its colour scheme, else the scheme's name.
std::optional<Tone> kdeglobalsTone(std::string_view kdeglobals);

// GLib's keyfile settings backend: org.gnome.desktop.interface color-scheme, else gtk-theme.
std::optional<Tone> gnomeKeyfileTone(std::string_view keyfile);

// The first colour (#rgb, #rrggbb, rgb(), rgba(), or the mean of a gradient's stops) given as the
// background of LXQt's panel in an lxqt-panel.qss style sheet.
std::optional<QColor> lxqtPanelBackground(std::string_view qss);

// The background colour of the LXQt panel that hosts the status notifier plugin, when its
// panel.conf (read as LXQt writes it, through QSettings) gives one: it overrides the theme.
std::optional<QColor> lxqtPanelConfBackground(const QString& panelConfPath);

}  // namespace DesktopLook
}  // namespace vantelo
