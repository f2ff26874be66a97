#pragma once

#include <QColor>
#include <QImage>
#include <QSizeF>
#include <functional>

class QPainter;

namespace vantelo {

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

private:
    QSizeF size_;
    Routine draw_;
};

}  // namespace vantelo
