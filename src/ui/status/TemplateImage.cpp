#include "ui/status/TemplateImage.h"

#include <QPainter>
#include <cmath>

namespace vantelo {

TemplateImage::TemplateImage(QSizeF size, Routine draw) : size_(size), draw_(std::move(draw)) {}

QImage TemplateImage::render(qreal devicePixelRatio) const {
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    const QSize pixels(int(std::ceil(size_.width() * ratio)), int(std::ceil(size_.height() * ratio)));
    QImage image(pixels, QImage::Format_Alpha8);
    image.fill(Qt::transparent);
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

QImage TemplateImage::tinted(const QColor& colour, qreal devicePixelRatio) const {
    const QImage mask = render(devicePixelRatio);
    QImage out(mask.size(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(mask.devicePixelRatio());
    out.fill(colour);
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(QPointF(0, 0), mask);
    return out;
}

}  // namespace vantelo
