/*
 * Converts between Qt's logical coordinates and X11's native pixels, where each screen keeps its
 * logical top-left as its origin and scales only the offset from it by its device pixel ratio.
 * panelAt() uses this to find a panel-like window under a logical point: it lists the root
 * window's children, batches all attribute and geometry requests into one round trip, then picks
 * the topmost viewable window containing the point. Only windows that are thin strips relative to
 * the screen count as panels. pointerOnScreen() and panelAt() answer nothing outside X11.
 */
#include "ui/tray/PanelGeometry.h"

#include <xcb/xcb.h>

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
#include <memory>
#include <vector>

namespace vantelo {
namespace {

// xcb replies are allocated with malloc and must be released with free.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// The screen whose own pixels hold `native`, with its scale; the primary screen otherwise.
QScreen* screenOfNative(QPoint native) {
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect logical = screen->geometry();
        // Example: a screen at (1920,0), 1920x1080 logical with ratio 2, covers native (1920,0) to
        // (5759,2159).
        const QRect pixels(logical.topLeft(), logical.size() * screen->devicePixelRatio());
        if (pixels.contains(native)) return screen;
    }
    return QGuiApplication::primaryScreen();
}

}  // namespace

QPoint logicalFromNative(QPoint native) {
    QScreen* screen = screenOfNative(native);
    if (!screen) return native;
    const QPoint origin = screen->geometry().topLeft();
    // Example on that screen: native (2920,100) is 1000,100 past the origin, halved to (2420,50).
    return origin + (QPointF(native - origin) / screen->devicePixelRatio()).toPoint();
}

QRect logicalFromNative(const QRect& native) {
    QScreen* screen = screenOfNative(native.center());
    if (!screen) return native;
    const QPoint origin = screen->geometry().topLeft();
    const qreal ratio = screen->devicePixelRatio();
    const QPointF topLeft = QPointF(native.topLeft() - origin) / ratio;
    // toAlignedRect() rounds outward, so a fractional result still covers every native pixel.
    return QRectF(topLeft + QPointF(origin), QSizeF(native.size()) / ratio).toAlignedRect();
}

QPoint nativeFromLogical(QPoint logical) {
    // Logical points are looked up with screenAt(), falling back to the primary screen.
    QScreen* screen = QGuiApplication::screenAt(logical);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return logical;
    const QPoint origin = screen->geometry().topLeft();
    return origin + (QPointF(logical - origin) * screen->devicePixelRatio()).toPoint();
}

std::optional<QPoint> pointerOnScreen() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
    return QCursor::pos();
}

std::optional<QRect> panelAt(QPoint logical) {
    const QPoint at = nativeFromLogical(logical);
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return std::nullopt;
    // Only the first screen's root window is searched.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, screen->root), nullptr));
    if (!tree) return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    // Every request first, then the answers: one round trip, not one per window.
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<xcb_get_geometry_cookie_t> geometries;
    for (int i = 0; i < count; ++i) {
        attributes.push_back(xcb_get_window_attributes(connection, children[i]));
        geometries.push_back(xcb_get_geometry(connection, children[i]));
    }
    std::optional<QRect> found;
    // Children come bottom to top: the last one containing the point is the one seen there.
    for (int i = 0; i < count; ++i) {
        Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(connection, attributes[std::size_t(i)], nullptr));
        Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(connection, geometries[std::size_t(i)], nullptr));
        // Unmapped or input-only windows, or ones whose replies failed, cannot be the one seen at
        // the point.
        if (!a || !g || a->map_state != XCB_MAP_STATE_VIEWABLE || a->_class == XCB_WINDOW_CLASS_INPUT_ONLY) continue;
        const QRect rect(g->x, g->y, g->width, g->height);
        if (rect.contains(at)) found = rect;
    }
    if (!found) return std::nullopt;
    // A strip is at most a third of the screen in one direction: a 1920x32 window on a 1080-high
    // screen passes (96 <= 1080), while a full-screen desktop window does not.
    const bool strip = found->height() * 3 <= screen->height_in_pixels || found->width() * 3 <= screen->width_in_pixels;
    if (!strip) return std::nullopt;
    return logicalFromNative(*found);
}

}  // namespace vantelo
