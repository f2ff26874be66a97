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

QRect popupPlacement(const QRect& anchor, QSize size, const QRect& screen, const QRect& panel) {
    if (panel.isEmpty()) return popupPlacement(anchor, size, screen);
    // The edge at the panel is the panel's own: the work area's can stop well short of it while a
    // panel is still sizing or when another window reserves the same edge, and Qt keeps the work
    // area it read last.
    QRect area = screen;
    const bool horizontal = panel.width() >= panel.height();
    if (horizontal) {
        const bool top = panel.center().y() < screen.center().y();
        if (top) {
            area.setTop(panel.bottom() + 1);
        } else {
            area.setBottom(panel.top() - 1);
        }
        // The anchor spans the panel's height, so the popup clears the whole strip.
        const QRect across(anchor.left(), panel.top(), std::max(anchor.width(), 1), panel.height());
        return popupPlacement(across, size, area);
    }
    const bool left = panel.center().x() < screen.center().x();
    if (left) {
        area.setLeft(panel.right() + 1);
    } else {
        area.setRight(panel.left() - 1);
    }
    int x = left ? panel.right() + 1 + gap : panel.left() - gap - size.width();
    int y = anchor.center().y() - size.height() / 2;
    x = within(x, size.width(), area.left(), area.right() + 1);
    y = within(y, size.height(), area.top(), area.bottom() + 1);
    return QRect(QPoint(x, y), size);
}

}  // namespace vantelo
