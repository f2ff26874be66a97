#pragma once

#include <QColor>
#include <QImage>
#include <QSizeF>
#include <functional>
#include <memory>

class QPainter;

namespace vantelo {

// How a template picture is shown: in one colour, and where nothing tells what lies behind it, with
// a one-pixel halo in a contrasting colour around every stroke, so it reads on light and dark.
struct Ink {
    Ink() = default;
    Ink(QColor colour, QColor halo = QColor()) : colour(colour), halo(halo) {}  // NOLINT: a colour is an ink

    QColor colour;
    QColor halo;  // invalid: none

    bool operator==(const Ink&) const = default;
};

// An alpha-only picture: drawn in opaque black with transparency, so the tray layer can tint it
// with the panel's foreground. It keeps its drawing routine and renders at whatever device pixel
// ratio is asked for, so it stays crisp on any screen and costs nothing until shown.
class TemplateImage {
public:
    using Routine = std::function<void(QPainter&)>;

    TemplateImage(QSizeF size, Routine draw);

    // Logical points.
    QSizeF size() const { return size_; }
    // An Alpha8 image of size × ratio pixels carrying the ratio; the routine paints in points with
    // y downwards from the top-left corner and an opaque black brush already set.
    QImage render(qreal devicePixelRatio = 1) const;
    // The same picture in one colour, for showing it.
    QImage tinted(const QColor& colour, qreal devicePixelRatio = 1) const;
    // In the ink's colour over its halo, when it has one.
    QImage inked(const Ink& ink, qreal devicePixelRatio = 1) const;

    // The same picture designed for a smaller square, where scaling this one down would blur
    // it (GNOME's top bar draws icons at 16 pixels): none unless given.
    const TemplateImage* compact() const { return compact_.get(); }
    TemplateImage withCompact(TemplateImage compact) const;

    struct Fit {
        const TemplateImage* design;
        qreal ratio;  // device pixels per point to render it at
    };
    // How to draw into a box of `pixels` device pixels: the largest whole multiple of this design
    // or the compact one that fits, so every stroke stays on whole pixels; where neither fits
    // once, the smaller design shrunk to fit.
    Fit fitInto(QSizeF pixels) const;

private:
    QSizeF size_;
    Routine draw_;
    std::shared_ptr<const TemplateImage> compact_;
};

}  // namespace vantelo
