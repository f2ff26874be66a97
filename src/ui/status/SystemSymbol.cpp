#include "ui/status/SystemSymbol.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <array>
#include <map>

namespace vantelo {
namespace {

struct Known {
    std::string_view symbol;
    std::string_view theme;
};

// An empty theme name: no icon theme has a fitting one-colour icon, so ours is always drawn.
constexpr std::array<Known, 11> known{{
    {"wifi", "network-wireless-symbolic"},
    {"cable.connector.horizontal", "network-wired-symbolic"},
    {"network", "network-workgroup-symbolic"},
    {"memorychip", "memory-symbolic"},
    {"internaldrive", "drive-harddisk-symbolic"},
    {"gauge.with.dots.needle.50percent", "utilities-system-monitor-symbolic"},
    {"gearshape", "emblem-system-symbolic"},
    {"ellipsis.circle", "view-more-symbolic"},
    {"paintpalette", ""},
    {"menubar.rectangle", ""},
    {"wand.and.stars", ""},
}};

// A template keeps only the alpha channel, so a full-colour icon (which the theme lookup may hand
// back for a missing symbolic name) would become a shapeless blob. Symbolic icons use one colour.
bool isOneColour(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    std::optional<QRgb> seen;
    bool anyInk = false;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) < 128) continue;
            anyInk = true;
            const QRgb c = row[x];
            if (!seen) {
                seen = c;
            } else if (std::abs(qRed(c) - qRed(*seen)) > 24 || std::abs(qGreen(c) - qGreen(*seen)) > 24 ||
                       std::abs(qBlue(c) - qBlue(*seen)) > 24) {
                return false;
            }
        }
    }
    return anyInk;
}

QIcon usableThemeIcon(std::string_view themeName) {
    // Looked up once per name: the theme does not change under a running tray item. Main thread
    // only, like every tray drawing; never destroyed, as icons must not outlive the application.
    static auto& cache = *new std::map<std::string, QIcon, std::less<>>;
    if (auto it = cache.find(themeName); it != cache.end()) return it->second;
    QIcon icon = QIcon::fromTheme(QString::fromUtf8(themeName.data(), qsizetype(themeName.size())));
    if (!icon.isNull() && !isOneColour(icon.pixmap(QSize(32, 32)).toImage())) icon = QIcon();
    cache.emplace(std::string(themeName), icon);
    return icon;
}

QPen strokePen(QPainter& painter, double width) {
    QPen pen(painter.brush().color(), width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

}  // namespace

std::optional<std::string> SystemSymbol::themeName(std::string_view name) {
    for (const Known& k : known)
        if (k.symbol == name) return std::string(k.theme);
    return std::nullopt;
}

std::optional<SystemSymbol> SystemSymbol::named(std::string_view name) {
    const auto theme = themeName(name);
    if (!theme) return std::nullopt;
    return SystemSymbol(std::string(name), theme->empty() ? QIcon() : usableThemeIcon(*theme));
}

QIcon SystemSymbol::tinted(std::string_view name, const QColor& colour, int size) {
    QIcon icon;
    const std::optional<SystemSymbol> symbol = named(name);
    if (!symbol) return icon;
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(size, size) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        symbol->draw(painter, QRectF(1, 1, size - 2, size - 2));
        // A theme's icon keeps its own colour; only its shape is wanted.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRectF(0, 0, size, size), colour);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QSizeF SystemSymbol::naturalSize() const {
    if (!icon_.isNull()) {
        const QSize s = icon_.actualSize(QSize(64, 64));
        if (!s.isEmpty()) return s;
    }
    return {12, 12};
}

void SystemSymbol::draw(QPainter& painter, const QRectF& box) const {
    if (box.isEmpty()) return;
    painter.save();
    if (!icon_.isNull()) {
        // Device pixels per point; the device transform carries the painter's scale and the
        // device's pixel ratio alike.
        const QTransform toDevice = painter.deviceTransform();
        const qreal ratio = QLineF(toDevice.map(QPointF(0, 0)), toDevice.map(QPointF(1, 0))).length();
        const QSize pixels(qRound(box.width() * ratio), qRound(box.height() * ratio));
        QPixmap pixmap = icon_.pixmap(pixels);
        painter.drawPixmap(box, pixmap, QRectF(QPointF(0, 0), pixmap.size()));
    } else {
        // Our own drawings live in a 12 × 12 box.
        painter.translate(box.topLeft());
        painter.scale(box.width() / 12, box.height() / 12);
        drawOwn(painter);
    }
    painter.restore();
}

void SystemSymbol::drawOwn(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    const QBrush ink = painter.brush();
    if (name_ == "wifi") {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(strokePen(painter, 1.4));
        const QPointF c(6, 10.3);
        for (double r : {2.8, 5.4, 8.0}) painter.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 50 * 16, 80 * 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawEllipse(c, 1.1, 1.1);
    } else if (name_ == "cable.connector.horizontal") {
        painter.setPen(strokePen(painter, 1.4));
        painter.drawLine(QPointF(0.7, 6), QPointF(3, 6));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(3, 3, 5, 6), 1, 1);
        painter.drawRect(QRectF(8, 4, 3.3, 1.3));
        painter.drawRect(QRectF(8, 6.7, 3.3, 1.3));
    } else if (name_ == "network") {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(strokePen(painter, 1.1));
        painter.drawEllipse(QPointF(6, 6), 5.2, 5.2);
        painter.drawEllipse(QPointF(6, 6), 2.3, 5.2);
        painter.drawLine(QPointF(0.8, 6), QPointF(11.2, 6));
        painter.drawLine(QPointF(1.9, 3.2), QPointF(10.1, 3.2));
        painter.drawLine(QPointF(1.9, 8.8), QPointF(10.1, 8.8));
    } else if (name_ == "memorychip") {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(strokePen(painter, 1.2));
        painter.drawRoundedRect(QRectF(1.6, 3.1, 8.8, 5.8), 0.8, 0.8);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawRect(QRectF(4, 5, 4, 2));
        for (double x : {2.7, 4.7, 6.7, 8.7}) {
            painter.drawRect(QRectF(x - 0.3, 0.6, 1.2, 1.8));
            painter.drawRect(QRectF(x - 0.3, 9.6, 1.2, 1.8));
        }
    } else if (name_ == "internaldrive") {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(strokePen(painter, 1.2));
        painter.drawRoundedRect(QRectF(0.9, 3.2, 10.2, 5.6), 1.4, 1.4);
        painter.drawLine(QPointF(3, 6), QPointF(6.2, 6));
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawEllipse(QPointF(8.7, 6), 0.9, 0.9);
    } else if (name_ == "gauge.with.dots.needle.50percent") {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(strokePen(painter, 1.2));
        const QPointF c(6, 8);
        painter.drawArc(QRectF(c.x() - 5.3, c.y() - 5.3, 10.6, 10.6), -20 * 16, 220 * 16);
        painter.drawLine(c, QPointF(6, 4.1));
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawEllipse(c, 1.3, 1.3);
        for (QPointF dot : {QPointF(3.2, 8.2), QPointF(3.9, 5.2), QPointF(8.1, 5.2), QPointF(8.8, 8.2)})
            painter.drawEllipse(dot, 0.55, 0.55);
    } else if (name_ == "gearshape") {
        // Eight teeth round a ring; the hole is cut out so the panel shows through it.
        const QPointF c(6, 6);
        QPainterPath gear;
        gear.addEllipse(c, 4.1, 4.1);
        for (int tooth = 0; tooth < 8; ++tooth) {
            QPainterPath t;
            t.addRoundedRect(QRectF(-0.95, -5.8, 1.9, 2.6), 0.4, 0.4);
            gear = gear.united(QTransform().translate(c.x(), c.y()).rotate(tooth * 45.0).map(t));
        }
        QPainterPath hole;
        hole.addEllipse(c, 1.7, 1.7);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawPath(gear.subtracted(hole));
    } else if (name_ == "ellipsis.circle") {
        // A filled disc with the dots cut out: thin rings and dots fade to nothing at 16 px.
        QPainterPath disc;
        disc.addEllipse(QPointF(6, 6), 5.6, 5.6);
        QPainterPath dots;
        for (double x : {3.4, 6.0, 8.6}) dots.addEllipse(QPointF(x, 6), 1.0, 1.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawPath(disc.subtracted(dots));
    } else if (name_ == "paintpalette") {
        // A painter's palette: a disc with a thumb hole and four wells of paint cut out.
        QPainterPath board;
        board.addEllipse(QPointF(6, 6), 5.6, 5.0);
        QPainterPath holes;
        holes.addEllipse(QPointF(7.9, 8.1), 1.35, 1.2);
        for (QPointF well : {QPointF(3.3, 5.6), QPointF(4.6, 3.1), QPointF(7.4, 2.8), QPointF(9.2, 4.9)})
            holes.addEllipse(well, 0.95, 0.95);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawPath(board.subtracted(holes));
    } else if (name_ == "menubar.rectangle") {
        // A screen with its menu bar filled in along the top.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(strokePen(painter, 1.2));
        painter.drawRoundedRect(QRectF(1, 2, 10, 8), 1.2, 1.2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawRect(QRectF(1.4, 2.4, 9.2, 2.2));
    } else if (name_ == "wand.and.stars") {
        // A wand across the box and three sparkles above it.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(strokePen(painter, 1.6));
        painter.drawLine(QPointF(1.4, 10.6), QPointF(7.2, 4.8));
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        auto sparkle = [&](QPointF c, double r) {
            QPainterPath star;
            star.moveTo(c.x(), c.y() - r);
            star.quadTo(c, QPointF(c.x() + r, c.y()));
            star.quadTo(c, QPointF(c.x(), c.y() + r));
            star.quadTo(c, QPointF(c.x() - r, c.y()));
            star.quadTo(c, QPointF(c.x(), c.y() - r));
            painter.drawPath(star);
        };
        sparkle(QPointF(9.3, 2.7), 2.6);
        sparkle(QPointF(10.2, 8.1), 1.6);
        sparkle(QPointF(4.4, 1.9), 1.6);
    }
}

}  // namespace vantelo
