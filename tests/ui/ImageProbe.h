#pragma once

#include <QImage>
#include <QRect>
#include <optional>

namespace vantelo::test {

// Alpha of one device pixel of an Alpha8 template image (0 outside it).
inline int alphaAt(const QImage& image, int x, int y) {
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return 0;
    if (image.format() == QImage::Format_Alpha8) return image.constScanLine(y)[x];
    return qAlpha(image.pixel(x, y));
}

// The bounding box of every pixel with alpha above `threshold` inside `area` (device pixels).
inline std::optional<QRect> inkBounds(const QImage& image, QRect area, int threshold = 0) {
    area = area.intersected(image.rect());
    std::optional<QRect> box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (alphaAt(image, x, y) > threshold) box = box ? box->united(QRect(x, y, 1, 1)) : QRect(x, y, 1, 1);
    return box;
}

}  // namespace vantelo::test
