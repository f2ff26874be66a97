/*
 * Pure readers that turn what desktops write into a Tone or a colour: INI-style files (kdeglobals,
 * GLib's keyfile, LXQt's configuration), the XSETTINGS property bytes, and LXQt panel style
 * sheets. Small string_view helpers trim, lower-case, unquote and parse whole-field integers, and
 * the desktop readers build on iniValue(), kdeColour() and coloursIn(). Colours end up in
 * toneOf(), theme names in themeNameTone(). Every reader answers std::nullopt rather than guessing
 * when the input is empty, malformed or silent on the point.
 */
#include "ui/tray/DesktopLook.h"

#include <QSettings>
#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <vector>

namespace vantelo::DesktopLook {
namespace {

// Each byte goes through unsigned char before tolower, since passing a negative char is undefined.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// Only a matching pair is stripped: "'Breeze'" becomes Breeze, while "'Breeze\"" and a lone quote
// stay as they are.
std::string_view unquoted(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// The whole trimmed field must be an integer: " 12 " gives 12, while "12a" and an empty field give
// nothing.
std::optional<int> number(std::string_view text) {
    text = trimmed(text);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "r,g,b" as KDE writes colours.
std::optional<QColor> kdeColour(std::string_view text) {
    // Example: "239,240,241" gives that colour; a fourth part such as alpha is range-checked but
    // ignored. Fewer than three parts, an empty text or any part outside 0–255 gives nothing.
    std::vector<int> parts;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const auto part = number(text.substr(0, comma));
        if (!part || *part < 0 || *part > 255) return std::nullopt;
        parts.push_back(*part);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    if (parts.size() < 3) return std::nullopt;
    return QColor(parts[0], parts[1], parts[2]);
}

// Every colour named in a piece of style sheet, in order.
std::vector<QColor> coloursIn(std::string_view text) {
    std::vector<QColor> found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '#') {
            std::size_t n = 0;
            while (i + 1 + n < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1 + n]))) ++n;
            // Only the 3, 6 and 8 digit hex forms count; other runs are skipped, and i += n steps
            // past the digits either way.
            if (n == 3 || n == 6 || n == 8) {
                const QColor c(QString::fromLatin1(text.data() + i, qsizetype(n + 1)));
                if (c.isValid()) found.push_back(c);
            }
            i += n;
        } else if (text.compare(i, 3, "rgb") == 0) {
            const std::size_t open = text.find('(', i), close = text.find(')', i);
            // An unclosed or misordered parenthesis ends the whole scan, keeping the colours
            // already found.
            if (open == std::string_view::npos || close == std::string_view::npos || close < open) break;
            std::string_view inside = text.substr(open + 1, close - open - 1);
            int channels[3];
            int got = 0;
            while (got < 3 && !inside.empty()) {
                const std::size_t comma = inside.find(',');
                const auto value = number(inside.substr(0, comma));
                if (!value) break;
                // Out-of-range channels are clamped, so rgb(300,0,-5) reads as (255,0,0).
                channels[got++] = std::clamp(*value, 0, 255);
                if (comma == std::string_view::npos) break;
                inside.remove_prefix(comma + 1);
            }
            if (got == 3) found.emplace_back(channels[0], channels[1], channels[2]);
            // Resumes after the closing parenthesis.
            i = close;
        }
    }
    return found;
}

}  // namespace

Tone toneOf(const QColor& background) {
    // Relative luminance below that of mid grey reads as a dark surface.
    const QColor rgb = background.toRgb();
    // Example: (30,30,30) has each channel at about 0.118, and the weights sum to 1, so y is 0.118
    // and the tone is dark; white gives 1.0 and light.
    const double y = 0.2126 * rgb.redF() + 0.7152 * rgb.greenF() + 0.0722 * rgb.blueF();
    return y < 0.5 ? Tone::dark : Tone::light;
}

// Blank names give nothing; any other name is dark when it contains "dark" in any case, else
// light.
std::optional<Tone> themeNameTone(std::string_view name) {
    name = trimmed(name);
    if (name.empty()) return std::nullopt;
    return lower(name).find("dark") != std::string::npos ? Tone::dark : Tone::light;
}

// Reads line by line, skipping blanks and lines starting with # or ;. A header without a closing ]
// leaves the reader outside every group. Group and key must match exactly, case included, and
// lines without '=' are ignored. The value is trimmed before it is unquoted.
std::optional<std::string> iniValue(std::string_view text, std::string_view group, std::string_view key) {
    std::optional<std::string> found;
    bool inGroup = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = trimmed(text.substr(0, end));
        // A last line without a newline is consumed whole.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        if (line.front() == '[') {
            inGroup = line.back() == ']' && line.substr(1, line.size() - 2) == group;
            continue;
        }
        if (!inGroup) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || trimmed(line.substr(0, eq)) != key) continue;
        found = std::string(unquoted(trimmed(line.substr(eq + 1))));
    }
    return found;
}

std::optional<std::string> xsettingsString(const QByteArray& property, std::string_view name) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(property.constData());
    const std::size_t size = std::size_t(property.size());
    // The 12-byte header is the byte order byte, three unused bytes, the serial and then the count
    // at offset 8.
    if (size < 12) return std::nullopt;
    // Byte 0 is the order of what follows: 0 least significant first, 1 most significant first.
    const bool big = bytes[0] == 1;
    auto card16 = [&](std::size_t at) {
        return big ? qFromBigEndian<quint16>(bytes + at) : qFromLittleEndian<quint16>(bytes + at);
    };
    auto card32 = [&](std::size_t at) {
        return big ? qFromBigEndian<quint32>(bytes + at) : qFromLittleEndian<quint32>(bytes + at);
    };
    // Rounds up to a multiple of four: 5 becomes 8, 8 stays 8.
    auto padded = [](std::size_t n) { return (n + 3) & ~std::size_t(3); };
    const quint32 count = card32(8);
    std::size_t at = 12;
    for (quint32 i = 0; i < count; ++i) {
        // type (1), unused (1), name length (2), name padded to 4, last-change serial (4), value.
        if (at + 4 > size) return std::nullopt;
        const unsigned type = bytes[at];
        const std::size_t nameLength = card16(at + 2);
        const std::size_t nameAt = at + 4;
        // The padded name and the 4-byte serial must fit before anything after them is read.
        if (nameAt + padded(nameLength) + 4 > size) return std::nullopt;
        const std::string_view settingName(reinterpret_cast<const char*>(bytes + nameAt), nameLength);
        at = nameAt + padded(nameLength) + 4;
        switch (type) {
            case 0:  // integer
                if (at + 4 > size) return std::nullopt;
                at += 4;
                break;
            case 1: {  // string
                if (at + 4 > size) return std::nullopt;
                const std::size_t length = card32(at);
                // A length larger than the whole property is rejected before it is padded and
                // added.
                if (length > size || at + 4 + padded(length) > size) return std::nullopt;
                // The first string setting with this name is returned at once; a matching name of
                // another type is skipped.
                if (settingName == name) return std::string(reinterpret_cast<const char*>(bytes + at + 4), length);
                at += 4 + padded(length);
                break;
            }
            case 2:  // colour: four 16-bit channels
                if (at + 8 > size) return std::nullopt;
                at += 8;
                break;
            // An unknown type ends parsing, because its record size is unknown and no later record
            // can be found.
            default: return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<Tone> kdeglobalsTone(std::string_view kdeglobals) {
    if (auto window = iniValue(kdeglobals, "Colors:Window", "BackgroundNormal")) {
        // A BackgroundNormal that is present but not an r,g,b value falls through to the scheme
        // name.
        if (auto colour = kdeColour(*window)) return toneOf(*colour);
    }
    if (auto scheme = iniValue(kdeglobals, "General", "ColorScheme")) return themeNameTone(*scheme);
    return std::nullopt;
}

std::optional<Tone> gnomeKeyfileTone(std::string_view keyfile) {
    constexpr std::string_view group = "org/gnome/desktop/interface";
    if (auto scheme = iniValue(keyfile, group, "color-scheme")) {
        // Values are compared after unquoting, so 'prefer-dark' as GLib writes it matches;
        // "default" or anything else falls through to gtk-theme.
        if (*scheme == "prefer-dark") return Tone::dark;
        if (*scheme == "prefer-light") return Tone::light;
    }
    if (auto theme = iniValue(keyfile, group, "gtk-theme")) return themeNameTone(*theme);
    return std::nullopt;
}

std::optional<QColor> lxqtPanelBackground(std::string_view qss) {
    constexpr std::string_view selector = "#BackgroundWidget";
    // Each occurrence of the selector is tried in turn, and the first rule that yields a colour
    // wins.
    for (std::size_t at = qss.find(selector); at != std::string_view::npos; at = qss.find(selector, at + 1)) {
        const std::size_t open = qss.find('{', at), close = qss.find('}', at);
        if (open == std::string_view::npos || close == std::string_view::npos || close < open) continue;
        // Only the widget's own rule, not a rule of something inside it.
        if (trimmed(qss.substr(at + selector.size(), open - at - selector.size())).size() > 0) continue;
        const std::string_view block = qss.substr(open + 1, close - open - 1);
        // Each "background" inside the block is tried, so background-color is found too; one with
        // no colour moves on to the next.
        for (std::size_t line = block.find("background"); line != std::string_view::npos;
             line = block.find("background", line + 1)) {
            const std::size_t colon = block.find(':', line), end = block.find(';', line);
            if (colon == std::string_view::npos) break;
            const std::vector<QColor> colours = coloursIn(block.substr(colon + 1, end - colon - 1));
            if (colours.empty()) continue;
            int r = 0, g = 0, b = 0;
            for (const QColor& c : colours) r += c.red(), g += c.green(), b += c.blue();
            const int n = int(colours.size());
            // Integer mean of every colour found: a gradient from #000000 to #ffffff gives
            // (127,127,127).
            return QColor(r / n, g / n, b / n);
        }
    }
    return std::nullopt;
}

std::optional<QColor> lxqtPanelConfBackground(const QString& panelConfPath) {
    QSettings conf(panelConfPath, QSettings::IniFormat);
    // Each group is taken as a panel: its plugins list and its background-color are read, and the
    // first panel hosting a tray or status notifier plugin with a valid colour wins.
    for (const QString& group : conf.childGroups()) {
        conf.beginGroup(group);
        const QStringList plugins = conf.value(QStringLiteral("plugins")).toStringList();
        const QVariant value = conf.value(QStringLiteral("background-color"));
        conf.endGroup();
        // A plugin's entry is its section's name; the section says its type.
        const bool hostsItems = std::any_of(plugins.begin(), plugins.end(), [&](const QString& plugin) {
            // A plugin without a section of its own is taken to be of the type its name says.
            const QString type = conf.value(plugin + QStringLiteral("/type"), plugin).toString();
            return type == QLatin1String("statusnotifier") || type == QLatin1String("tray");
        });
        if (!hostsItems || !value.isValid()) continue;
        const QColor colour = value.value<QColor>();
        if (colour.isValid()) return colour;
    }
    return std::nullopt;
}

}  // namespace vantelo::DesktopLook
