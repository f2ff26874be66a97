/*
 * Renders a stored drawing routine into an alpha-only mask at any pixel ratio and colours it
 * through that mask. render() produces the mask. tinted() and inked() paint one ink, and
 * optionally a one-pixel halo, through it with throughMask(). fitInto() chooses between the main
 * design and an optional compact one, and the scale to draw it at, for a given pixel box.
 */
#include "ui/status/TemplateImage.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vantelo {

TemplateImage::TemplateImage(QSizeF size, Routine draw) : size_(size), draw_(std::move(draw)) {}

// The routine is copied with the rest, and the compact design is kept behind a shared pointer, so
// copies of the result all refer to one compact picture.
TemplateImage TemplateImage::withCompact(TemplateImage compact) const {
    TemplateImage out = *this;
    out.compact_ = std::make_shared<const TemplateImage>(std::move(compact));
    return out;
}

// Example: a 22-point design, a 16-point compact one and a 32-pixel box. The main design scales by
// floor(1.45) = 1, so it is 22 pixels wide. The compact one scales by 2, so it is 32 pixels wide
// and wins. In a 12-pixel box both floor to 0, so the compact one is shrunk by 0.75.
TemplateImage::Fit TemplateImage::fitInto(QSizeF pixels) const {
    auto scale = [&](const TemplateImage& design) {
        const QSizeF size = design.size();
        if (size.isEmpty()) return 0.0;
        return std::min(pixels.width() / size.width(), pixels.height() / size.height());
    };
    // The 1e-9 keeps a quotient that lands a hair under a whole number, such as 1.9999999, from
    // dropping a whole step.
    Fit best{this, std::floor(scale(*this) + 1e-9)};
    if (compact_) {
        const double whole = std::floor(scale(*compact_) + 1e-9);
        // The drawn widths are compared, and only a strictly wider compact result replaces the
        // main design, so ties keep the main one.
        if (whole * compact_->size().width() > best.ratio * size_.width()) best = {compact_.get(), whole};
    }
    if (best.ratio >= 1) return best;
    // With no whole multiple fitting, the compact design, when there is one, is shrunk by its
    // fractional scale.
    const TemplateImage& smaller = compact_ ? *compact_ : *this;
    return {&smaller, scale(smaller)};
}

QImage TemplateImage::render(qreal devicePixelRatio) const {
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    // Rounding up keeps the whole picture inside the image at fractional ratios: 22 points at 1.25
    // gives 27.5, so 28 pixels.
    const QSize pixels(int(std::ceil(size_.width() * ratio)), int(std::ceil(size_.height() * ratio)));
    QImage image(pixels, QImage::Format_Alpha8);
    image.fill(Qt::transparent);
    // A zero-sized image or an empty routine leaves a fully transparent mask that still carries
    // the ratio.
    if (!image.isNull() && draw_) {
        // Scaled by hand rather than through the image's ratio: Qt drops text on images whose
        // ratio is below 1, which is what a wide picture fitted into a small tray square needs.
        QPainter painter(&image);
        painter.scale(ratio, ratio);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        draw_(painter);
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

namespace {

// `colour` wherever `mask` covers, as much as it covers.
QImage throughMask(const QImage& mask, const QColor& colour) {
    // Filling with the colour and then compositing DestinationIn scales each pixel by the mask's
    // alpha, giving colour × coverage. Copying the ratio keeps the logical size the mask had.
    QImage out(mask.size(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(mask.devicePixelRatio());
    out.fill(colour);
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(QPointF(0, 0), mask);
    return out;
}

}  // namespace

QImage TemplateImage::tinted(const QColor& colour, qreal devicePixelRatio) const {
    return throughMask(render(devicePixelRatio), colour);
}

}  // namespace vantelo

namespace vantelo {

QImage TemplateImage::inked(const Ink& ink, qreal devicePixelRatio) const {
    if (!ink.halo.isValid()) return tinted(ink.colour, devicePixelRatio);
    const QImage mask = render(devicePixelRatio);
    // The halo is the mask grown by one device pixel in every direction.
    QImage grown(mask.size(), QImage::Format_Alpha8);
    const int w = mask.width(), h = mask.height();
    for (int y = 0; y < h; ++y) {
        uchar* out = grown.scanLine(y);
        for (int x = 0; x < w; ++x) {
            int most = 0;
            for (int dy = std::max(0, y - 1); dy <= std::min(h - 1, y + 1); ++dy) {
                const uchar* row = mask.constScanLine(dy);
                for (int dx = std::max(0, x - 1); dx <= std::min(w - 1, x + 1); ++dx) most = std::max(most, int(row[dx]));
            }
            out[x] = uchar(most);
        }
    }
    grown.setDevicePixelRatio(mask.devicePixelRatio());
    // Halo first, then the plain ink drawn over it with the painter's default source-over mode, so
    // the ink covers the halo's middle.
    QImage out = throughMask(grown, ink.halo);
    QPainter painter(&out);
    painter.drawImage(QPointF(0, 0), throughMask(mask, ink.colour));
    painter.end();
    return out;
}

}  // namespace vantelo
