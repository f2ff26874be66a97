/*
 * Registers the StatusNotifierItem pixmap and tooltip types with Qt D-Bus and marshals them as
 * structures. It also turns a TemplateImage into the set of icon pixmaps a tray can choose from.
 */
#include "ui/tray/StatusNotifierTypes.h"

#include <QDBusMetaType>
#include <QImage>
#include <QtEndian>
#include <utility>
#include <vector>

namespace vantelo {

void registerStatusNotifierTypes() {
    // A function-local static is initialised once, even when first calls race, so later calls
    // register nothing again.
    static const bool once = [] {
        qDBusRegisterMetaType<SniPixmap>();
        qDBusRegisterMetaType<SniPixmaps>();
        qDBusRegisterMetaType<SniToolTip>();
        return true;
    }();
    (void)once;
}

SniPixmaps sniPixmaps(const TemplateImage& image, const Ink& ink) {
    SniPixmaps out;
    std::vector<std::pair<const TemplateImage*, qreal>> sizes;
    // With a compact design there are four pixmaps: compact at 1x and 2x, then the full image at
    // 1x and 2x. Without one, only the last two are made.
    if (const TemplateImage* compact = image.compact()) sizes = {{compact, 1.0}, {compact, 2.0}};
    sizes.insert(sizes.end(), {{&image, 1.0}, {&image, 2.0}});
    for (const auto& [design, ratio] : sizes) {
        // ARGB32 pixels are 32-bit values in host order. qToBigEndian stores each one as A, R, G,
        // B bytes, the network order that StatusNotifierItem pixmaps use.
        const QImage argb = design->inked(ink, ratio).convertToFormat(QImage::Format_ARGB32);
        SniPixmap pixmap{argb.width(), argb.height(), {}};
        // The size is widened to qsizetype before multiplying, so a 22x22 image takes 22 × 22 × 4
        // = 1936 bytes.
        pixmap.bytes.resize(qsizetype(argb.width()) * argb.height() * 4);
        auto* to = reinterpret_cast<quint32*>(pixmap.bytes.data());
        for (int y = 0; y < argb.height(); ++y) {
            const auto* row = reinterpret_cast<const quint32*>(argb.constScanLine(y));
            for (int x = 0; x < argb.width(); ++x) *to++ = qToBigEndian(row[x]);
        }
        out.push_back(std::move(pixmap));
    }
    return out;
}

QDBusArgument& operator<<(QDBusArgument& argument, const SniPixmap& pixmap) {
    argument.beginStructure();
    // The order matches the (iiay) structure: width, height, then bytes.
    argument << pixmap.width << pixmap.height << pixmap.bytes;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniPixmap& pixmap) {
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.bytes;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& tip) {
    argument.beginStructure();
    // The field order follows the tooltip structure (s a(iiay) s s): icon name, pixmaps, title,
    // description.
    argument << tip.iconName << tip.pixmaps << tip.title << tip.description;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& tip) {
    argument.beginStructure();
    argument >> tip.iconName >> tip.pixmaps >> tip.title >> tip.description;
    argument.endStructure();
    return argument;
}

}  // namespace vantelo
