/*
 * Wraps a TemplateImage and an Ink in a QIconEngine, so Qt asks for a fresh picture at each size
 * instead of scaling one bitmap. pixmap() makes a transparent image and passes it to paint().
 * paint() converts the target rectangle to device pixels, asks fitInto() for a design and ratio,
 * inks that design and centres it. templateIcon() hands a new engine to the QIcon that holds it.
 */
#include "ui/status/TemplateIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

namespace vantelo {
namespace {

class TemplateIconEngine : public QIconEngine {
public:
    TemplateIconEngine(TemplateImage image, Ink ink) : image_(std::move(image)), ink_(std::move(ink)) {}

    // The copy is built from the stored image and ink; a TemplateImage copy shares its compact
    // design through its shared pointer.
    QIconEngine* clone() const override { return new TemplateIconEngine(image_, ink_); }
    QString key() const override { return QStringLiteral("vantelo.template"); }

    // Aspect is kept: a square design asked for 32×16 reports 16×16, and an empty design or empty
    // request reports an empty size.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const QSizeF natural = image_.size();
        if (natural.isEmpty() || size.isEmpty()) return {};
        return natural.scaled(size, Qt::KeepAspectRatio).toSize();
    }

    // The fresh QImage has a pixel ratio of 1, so paint() sees exactly `size` device pixels.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        if (size.isEmpty()) return {};
        QImage out(size, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        QPainter painter(&out);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        painter.end();
        return QPixmap::fromImage(std::move(out));
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        if (image_.size().isEmpty() || rect.isEmpty()) return;
        // A painter with no device is treated as 1×.
        const qreal deviceRatio = painter->device() ? painter->device()->devicePixelRatioF() : 1;
        // Placed in device pixels: a tray's slot at a fractional or doubled scale is rarely a
        // multiple of a design, and a picture scaled to fill it smears every stroke.
        const QRect pixels(QPoint(qRound(rect.x() * deviceRatio), qRound(rect.y() * deviceRatio)),
                           QSize(qRound(rect.width() * deviceRatio), qRound(rect.height() * deviceRatio)));
        const TemplateImage::Fit fit = image_.fitInto(pixels.size());
        Ink ink = ink_;
        if (mode == QIcon::Disabled) {
            // The halo fades with the ink, so a disabled icon keeps its outline in proportion.
            ink.colour.setAlphaF(ink.colour.alphaF() * 0.4f);
            if (ink.halo.isValid()) ink.halo.setAlphaF(ink.halo.alphaF() * 0.4f);
        }
        // fit.ratio is device pixels per point, so the design is rendered at the box's pixel size
        // without later scaling: a 22-point design in a 44-pixel box gets ratio 2 and a 44×44
        // image.
        QImage tinted = fit.design->inked(ink, fit.ratio);
        // Integer halving centres the picture on whole device pixels; an odd leftover pixel goes
        // to the right or bottom.
        const QPoint corner(pixels.x() + (pixels.width() - tinted.width()) / 2,
                            pixels.y() + (pixels.height() - tinted.height()) / 2);
        // Stamping the painter's ratio on the image and dividing the corner back into logical
        // units makes drawImage place each rendered pixel on exactly one device pixel.
        tinted.setDevicePixelRatio(deviceRatio);
        painter->drawImage(QPointF(corner) / deviceRatio, tinted);
    }

private:
    TemplateImage image_;
    Ink ink_;
};

}  // namespace

QIcon templateIcon(const TemplateImage& image, const Ink& ink) {
    return QIcon(new TemplateIconEngine(image, ink));
}

}  // namespace vantelo
