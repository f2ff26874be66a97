#include "ui/tray/TrayInk.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ui/tray/DesktopScheme.h"
#include "ui/tray/X11Selection.h"

namespace vantelo {
namespace {

Ink inkFor(Tone panel) { return panel == Tone::dark ? TrayInk::lightInk() : TrayInk::darkInk(); }

}  // namespace

Ink TrayInk::resolve(const Inputs& in) {
    if (in.choice == "Light") return lightInk();
    if (in.choice == "Dark") return darkInk();
    if (in.tray && in.tray->isValid()) {
        QColor opaque = *in.tray;
        opaque.setAlpha(255);
        return opaque;
    }
    if (in.backdrop && in.backdrop->isValid()) return inkFor(DesktopLook::toneOf(*in.backdrop));
    if (in.host) return inkFor(*in.host);
    if (in.desktop) return inkFor(*in.desktop);
    return readsAnywhere();
}

TrayInk::TrayInk(DesktopScheme& desktop, QObject* parent) : QObject(parent), desktop_(desktop) {
    desktopTone_ = desktop_.tone();
    connect(&desktop_, &DesktopScheme::changed, this, &TrayInk::desktopChanged);
    if (xcb_connection_t* connection = x11Connection()) {
        managerAtom_ = internAtom(connection, "MANAGER");
        // Qt shows the tray icons on the default screen, as do we.
        selectionAtom_ = internAtom(connection, "_NET_SYSTEM_TRAY_S0");
        coloursAtom_ = internAtom(connection, "_NET_SYSTEM_TRAY_COLORS");
        if (managerAtom_ && selectionAtom_ && coloursAtom_) {
            qGuiApp->installNativeEventFilter(this);
            readTrayColours();
        }
    }
    ink_ = resolve({choice_, trayCurrent() ? trayForeground_ : std::nullopt, backdrop_, host_, desktopTone_});
}

TrayInk::~TrayInk() {
    if (managerAtom_ && qGuiApp) qGuiApp->removeNativeEventFilter(this);
}

bool TrayInk::trayCurrent() const { return trayForeground_ && trayAt_ > desktopAt_; }

void TrayInk::setChoice(const std::string& choice) {
    if (choice == choice_) return;
    choice_ = choice;
    update();
}

void TrayInk::setBackdrop(std::optional<QColor> measured, std::optional<Tone> host) {
    if (measured == backdrop_ && host == host_) return;
    backdrop_ = measured;
    host_ = host;
    update();
}

void TrayInk::desktopChanged(bool live) {
    const std::optional<Tone> tone = desktop_.tone();
    if (tone == desktopTone_) return;
    desktopTone_ = tone;
    if (live) desktopAt_ = ++clock_;
    update();
}

void TrayInk::readTrayColours() {
    xcb_connection_t* connection = x11Connection();
    if (!connection) return;
    trayWindow_ = followSelectionOwner(connection, selectionAtom_, trayWindow_);
    std::optional<QColor> foreground;
    if (trayWindow_ != 0) {
        const auto property = readWindowProperty(connection, trayWindow_, coloursAtom_, XCB_ATOM_CARDINAL, 12);
        if (property && property->format == 32 && property->bytes.size() >= 12 * 4) {
            const auto* values = reinterpret_cast<const std::uint32_t*>(property->bytes.constData());
            // Foreground red, green, blue, each 0–65535; error, warning and success follow.
            foreground = QColor(QRgba64::fromRgba64(quint16(values[0]), quint16(values[1]), quint16(values[2]), 0xffff)).toRgb();
        }
    }
    // Every declaration counts as news, even of the same colours: the tray still stands by them.
    trayForeground_ = foreground;
    trayAt_ = ++clock_;
    update();
}

bool TrayInk::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType == "xcb_generic_event_t" && selectionNews(message, managerAtom_, selectionAtom_, trayWindow_, coloursAtom_))
        QMetaObject::invokeMethod(this, &TrayInk::readTrayColours, Qt::QueuedConnection);
    return false;
}

void TrayInk::update() {
    const Ink next = resolve({choice_, trayCurrent() ? trayForeground_ : std::nullopt, backdrop_, host_, desktopTone_});
    if (next == ink_) return;
    ink_ = next;
    emit changed(ink_);
}

}  // namespace vantelo
