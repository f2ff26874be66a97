#pragma once

// What the end-to-end tests read off a real tray: screenshots of the panel, the icons in them and
// how clearly they stand out, and what the StatusNotifierWatcher on the bus lists.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantelo::test {

// How far the inspector keeps from the panel it opens at.
constexpr int popupGap = 4;

inline double luminance(QRgb c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// WCAG contrast ratio: 1 for the same colour, 21 for black on white.
inline double contrast(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// One group of inked columns in a strip of panel: an icon (or an icon with its label), with its
// inked pixels and its strongest ink.
struct Glyphs {
    int left = 0, right = 0;
    int strongPixels = 0;  // pixels at 4.5:1 or more against the panel
    double bestContrast = 1;
    int centre() const { return (left + right) / 2; }
    int width() const { return right - left + 1; }
};

// The groups in a strip of panel, told apart by at least `gap` empty columns between them; groups
// narrower than `least` columns (a panel's grip or frame) are left out.
inline std::vector<Glyphs> iconsIn(const QImage& strip, QRgb panel, int gap = 4, int least = 7) {
    std::vector<Glyphs> found;
    int empty = gap;
    for (int x = 0; x < strip.width(); ++x) {
        bool ink = false;
        int strong = 0;
        double best = 1;
        for (int y = 0; y < strip.height(); ++y) {
            const double c = contrast(strip.pixel(x, y), panel);
            ink |= c > 1.25;
            if (c >= 4.5) ++strong;
            best = std::max(best, c);
        }
        if (!ink) {
            ++empty;
            continue;
        }
        if (empty >= gap || found.empty()) {
            if (!found.empty() && found.back().width() < least) found.pop_back();
            found.push_back({x, x});
        }
        empty = 0;
        Glyphs& g = found.back();
        g.right = x;
        g.strongPixels += strong;
        g.bestContrast = std::max(g.bestContrast, best);
    }
    if (!found.empty() && found.back().width() < least) found.pop_back();
    return found;
}

// Part of the screen as the user sees it, through the test's own client on the display.
inline QImage grab(const QRect& area) {
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// The build folder's e2e-screens/, where every host test leaves its pictures.
inline std::filesystem::path screens() {
    const std::filesystem::path folder = std::filesystem::path(VANTELO_BINARY_DIR).parent_path() / "e2e-screens";
    std::filesystem::create_directories(folder);
    return folder;
}

inline void saveScreen(const QImage& image, const std::string& name) {
    image.save(QString::fromStdString((screens() / name).string()));
}

// What the StatusNotifierWatcher has accepted; nothing while there is no watcher.
inline std::optional<QStringList> watcherItems(const QDBusConnection& bus) {
    QDBusMessage get = QDBusMessage::createMethodCall("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                                      "org.freedesktop.DBus.Properties", "Get");
    get << QString("org.kde.StatusNotifierWatcher") << QString("RegisteredStatusNotifierItems");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    return qvariant_cast<QDBusVariant>(reply.arguments().front()).variant().toStringList();
}

// One property of the item a watcher lists as "service", "service/path" or "service@path".
inline QVariant itemProperty(const QDBusConnection& bus, const QString& entry, const QString& name) {
    qsizetype split = entry.indexOf('@');
    if (split < 0) split = entry.indexOf('/');
    const QString service = split < 0 ? entry : entry.left(split);
    QString path = split < 0 ? QString("/StatusNotifierItem") : entry.mid(split);
    if (path.startsWith('@')) path = path.mid(1);
    QDBusMessage get =
        QDBusMessage::createMethodCall(service, path, "org.freedesktop.DBus.Properties", "Get");
    get << QString("org.kde.StatusNotifierItem") << name;
    const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return qvariant_cast<QDBusVariant>(reply.arguments().front()).variant();
}

inline QString idOf(const QDBusConnection& bus, const QString& entry) {
    return itemProperty(bus, entry, "Id").toString();
}

// The Ids of what the watcher lists, in its order; empty while there is no watcher.
inline std::vector<std::string> listedIds(const QDBusConnection& bus) {
    std::vector<std::string> ids;
    for (const QString& entry : watcherItems(bus).value_or(QStringList{})) ids.push_back(idOf(bus, entry).toStdString());
    return ids;
}

// The pictures an item publishes (IconPixmap), by side.
inline std::map<int, QImage> publishedIcons(const QDBusConnection& bus, const QString& entry) {
    std::map<int, QImage> out;
    const QDBusArgument pixmaps = test::itemProperty(bus, entry, "IconPixmap").value<QDBusArgument>();
    pixmaps.beginArray();
    while (!pixmaps.atEnd()) {
        int width = 0, height = 0;
        QByteArray bytes;
        pixmaps.beginStructure();
        pixmaps >> width >> height >> bytes;
        pixmaps.endStructure();
        if (width <= 0 || width != height || bytes.size() != qsizetype(width) * height * 4) continue;
        QImage image(width, height, QImage::Format_ARGB32);
        // ARGB in network byte order.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + (qsizetype(y) * width + x) * 4;
                image.setPixel(x, y, qRgba(p[1], p[2], p[3], p[0]));
            }
        out[width] = image;
    }
    pixmaps.endArray();
    return out;
}

// Whether `icon`, laid over the panel's colour `behind` at `opacity`, is on the screen pixel for
// pixel with its top-left corner somewhere in `corners`: drawn as published, neither scaled nor
// moved off the pixel grid.
inline bool shownAsIs(const QImage& screen, const QImage& icon, const QRect& corners, QRgb behind,
                      double opacity = 1) {
    for (int oy = corners.top(); oy <= corners.bottom(); ++oy) {
        for (int ox = corners.left(); ox <= corners.right(); ++ox) {
            if (ox < 0 || oy < 0 || ox + icon.width() > screen.width() || oy + icon.height() > screen.height()) continue;
            bool same = true;
            for (int y = 0; y < icon.height() && same; ++y) {
                for (int x = 0; x < icon.width() && same; ++x) {
                    const QRgb p = icon.pixel(x, y);
                    const QRgb s = screen.pixel(ox + x, oy + y);
                    const double a = qAlpha(p) / 255.0 * opacity;
                    auto near = [&](int published, int under, int seen) {
                        return std::abs(int(std::lround(published * a + under * (1 - a))) - seen) <= 3;
                    };
                    same = near(qRed(p), qRed(behind), qRed(s)) && near(qGreen(p), qGreen(behind), qGreen(s)) &&
                           near(qBlue(p), qBlue(behind), qBlue(s));
                }
            }
            if (same) return true;
        }
    }
    return false;
}

}  // namespace vantelo::test
