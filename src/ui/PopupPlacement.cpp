#include "ui/PopupPlacement.h"

#include <algorithm>

namespace vantelo {
namespace {

constexpr int gap = 4;

int within(int start, int length, int low, int high) {
    // high is one past the last usable coordinate.
    return std::max(low, std::min(start, high - length));
}

}  // namespace

QRect popupPlacement(const QRect& anchor, QSize size, const QRect& screen) {
    int x = anchor.center().x() - size.width() / 2;
    const bool below = anchor.center().y() < screen.center().y();
    int y = below ? anchor.bottom() + 1 + gap : anchor.top() - gap - size.height();
    x = within(x, size.width(), screen.left(), screen.right() + 1);
    y = within(y, size.height(), screen.top(), screen.bottom() + 1);
    return QRect(QPoint(x, y), size);
}

}  // namespace vantelo
