#include "ui/tray/TrayInk.h"

#include <xcb/xcb.h>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <cstdlib>
#include <string>

namespace vantelo {
namespace {

constexpr char portalService[] = "org.freedesktop.portal.Desktop";
constexpr char portalPath[] = "/org/freedesktop/portal/desktop";
constexpr char portalInterface[] = "org.freedesktop.portal.Settings";
constexpr char appearanceNamespace[] = "org.freedesktop.appearance";
constexpr char schemeKey[] = "color-scheme";

xcb_connection_t* x11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

std::uint32_t internAtom(xcb_connection_t* connection, const std::string& name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, std::uint16_t(name.size()), name.c_str());
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply) return 0;
    const std::uint32_t atom = reply->atom;
    std::free(reply);
    return atom;
}

// Read answers v wrapped in v (older portals) or v; either way an unsigned 0, 1 or 2.
std::optional<TrayInk::Scheme> schemeOf(QVariant value) {
    for (int depth = 0; depth < 3 && value.canConvert<QDBusVariant>(); ++depth)
        value = qvariant_cast<QDBusVariant>(value).variant();
    bool ok = false;
    const uint number = value.toUInt(&ok);
    if (!ok || number > 2) return std::nullopt;
    return TrayInk::Scheme(number);
}

}  // namespace

QColor TrayInk::resolve(const std::string& choice, const std::optional<QColor>& trayForeground,
                        std::optional<Scheme> portal, const QColor& paletteText) {
    if (choice == "Light") return lightInk();
    if (choice == "Dark") return darkInk();
    if (trayForeground && trayForeground->isValid()) {
        QColor opaque = *trayForeground;
        opaque.setAlpha(255);
        return opaque;
    }
    if (portal == Scheme::dark) return lightInk();
    if (portal == Scheme::light) return darkInk();
    return paletteText;
}

TrayInk::TrayInk(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {
    if (qGuiApp) qGuiApp->installEventFilter(this);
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
    if (bus_.isConnected()) {
        // QtDBus finds the slot's parameter types by name, and Qt knows a type's name only once
        // it was registered: without this the hook silently fails in a fresh process.
        qRegisterMetaType<QDBusVariant>();
        bus_.connect(QString(), QString::fromLatin1(portalPath), QString::fromLatin1(portalInterface),
                     QStringLiteral("SettingChanged"), this, SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
        askPortal();
    }
    ink_ = resolve(choice_, trayForeground_, portal_, QGuiApplication::palette().color(QPalette::WindowText));
}

TrayInk::~TrayInk() {
    if (managerAtom_ && qGuiApp) qGuiApp->removeNativeEventFilter(this);
}

void TrayInk::setChoice(const std::string& choice) {
    if (choice == choice_) return;
    choice_ = choice;
    update();
}

void TrayInk::askPortal() {
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                                                       QString::fromLatin1(portalInterface), QStringLiteral("Read"));
    call << QString::fromLatin1(appearanceNamespace) << QString::fromLatin1(schemeKey);
    // Asynchronous: a desktop without a portal must not hold up the tray.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusMessage reply = done->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
        portal_ = schemeOf(reply.arguments().front());
        update();
    });
}

void TrayInk::portalSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value) {
    if (nameSpace != QLatin1String(appearanceNamespace) || key != QLatin1String(schemeKey)) return;
    portal_ = schemeOf(QVariant::fromValue(value));
    update();
}

void TrayInk::readTrayColours() {
    xcb_connection_t* connection = x11Connection();
    if (!connection) return;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selectionAtom_), nullptr);
    const std::uint32_t window = owner ? owner->owner : 0;
    std::free(owner);
    if (window != trayWindow_ && window != 0) {
        // Our own interest in the tray's window: its property changes and its end.
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
    }
    trayWindow_ = window;
    std::optional<QColor> foreground;
    if (window != 0) {
        xcb_get_property_reply_t* property = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, coloursAtom_, XCB_ATOM_CARDINAL, 0, 12), nullptr);
        if (property && property->format == 32 && xcb_get_property_value_length(property) >= 12) {
            const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(property));
            // Foreground red, green, blue, each 0–65535; error, warning and success follow.
            foreground = QColor(QRgba64::fromRgba64(quint16(values[0]), quint16(values[1]), quint16(values[2]), 0xffff)).toRgb();
        }
        std::free(property);
    }
    if (foreground != trayForeground_) {
        trayForeground_ = foreground;
        update();
    }
}

bool TrayInk::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
        case XCB_CLIENT_MESSAGE:
            if (static_cast<const xcb_client_message_event_t*>(message)->type == managerAtom_)
                QMetaObject::invokeMethod(this, &TrayInk::readTrayColours, Qt::QueuedConnection);
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
            if (notify->window == trayWindow_ && notify->atom == coloursAtom_)
                QMetaObject::invokeMethod(this, &TrayInk::readTrayColours, Qt::QueuedConnection);
            break;
        }
        case XCB_DESTROY_NOTIFY:
            if (static_cast<const xcb_destroy_notify_event_t*>(message)->window == trayWindow_)
                QMetaObject::invokeMethod(this, &TrayInk::readTrayColours, Qt::QueuedConnection);
            break;
        default: break;
    }
    return false;
}

bool TrayInk::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange) update();
    return QObject::eventFilter(watched, event);
}

void TrayInk::update() {
    const QColor next = resolve(choice_, trayForeground_, portal_, QGuiApplication::palette().color(QPalette::WindowText));
    if (next == ink_) return;
    ink_ = next;
    emit changed(ink_);
}

}  // namespace vantelo
