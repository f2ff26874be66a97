#include "ui/tray/Backdrop.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace vantelo {

std::optional<QColor> colourBehind(const QImage& shown, const QImage& mask) {
    if (shown.isNull() || mask.isNull() || shown.size() != mask.size()) return std::nullopt;
    const QImage alpha = mask.convertToFormat(QImage::Format_Alpha8);
    const QImage rgb = shown.convertToFormat(QImage::Format_RGB32);
    const int w = alpha.width(), h = alpha.height();
    constexpr int clearance = 1;
    std::vector<QRgb> clear;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            bool inked = false;
            for (int dy = std::max(0, y - clearance); !inked && dy <= std::min(h - 1, y + clearance); ++dy) {
                const uchar* a = alpha.constScanLine(dy);
                for (int dx = std::max(0, x - clearance); dx <= std::min(w - 1, x + clearance); ++dx) {
                    if (a[dx] != 0) {
                        inked = true;
                        break;
                    }
                }
            }
            if (!inked) clear.push_back(row[x]);
        }
    }
    if (clear.size() * 20 < std::size_t(w) * std::size_t(h)) return std::nullopt;
    std::unordered_map<QRgb, std::size_t> counts;
    std::pair<QRgb, std::size_t> most{0, 0};
    for (QRgb c : clear) {
        const std::size_t n = ++counts[c];
        if (n > most.second) most = {c, n};
    }
    if (most.second * 4 >= clear.size()) return QColor(most.first);
    auto middle = clear.begin() + std::ptrdiff_t(clear.size() / 2);
    std::nth_element(clear.begin(), middle, clear.end(), [](QRgb a, QRgb b) { return qGray(a) < qGray(b); });
    return QColor(*middle);
}

}  // namespace vantelo
