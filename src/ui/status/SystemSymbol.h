#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <string>
#include <string_view>

class QPainter;

namespace vantelo {

// A named symbol ("wifi", "memorychip", "internaldrive", …) drawn as a one-colour silhouette for
// template images: the icon theme's symbolic icon when it has a one-colour one, else a small
// drawing of our own. Names we do not know have no symbol.
class SystemSymbol {
public:
    static std::optional<SystemSymbol> named(std::string_view name);
    // The freedesktop icon name tried first, e.g. "network-wireless-symbolic".
    // Empty when no theme is asked: the symbol is always our own drawing.
    static std::optional<std::string> themeName(std::string_view name);
    // The symbol as a `size`-point icon in one colour, at 1× and 2×: a desktop icon in its own
    // colours can vanish on a dark palette. Empty for names we do not know.
    static QIcon tinted(std::string_view name, const QColor& colour, int size);

    const std::string& name() const { return name_; }
    bool fromTheme() const { return !icon_.isNull(); }
    // Only its proportions matter: the caller fits it into a box.
    QSizeF naturalSize() const;
    // Paints the symbol stretched into `box` with the painter's brush colour.
    void draw(QPainter& painter, const QRectF& box) const;

private:
    SystemSymbol(std::string name, QIcon icon) : name_(std::move(name)), icon_(std::move(icon)) {}
    void drawOwn(QPainter& painter) const;

    std::string name_;
    QIcon icon_;
};

}  // namespace vantelo
