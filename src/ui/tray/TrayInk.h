#pragma once

#include <QAbstractNativeEventFilter>
#include <QColor>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

namespace vantelo {

// The colour the tray icons are drawn in. "Automatic" asks, in this order: the XEmbed tray's own
// _NET_SYSTEM_TRAY_COLORS (the panel says what its foreground is), the desktop's light or dark
// preference from the settings portal, then the application palette. The user's "Light" or
// "Dark" wins over all of them, for trays that say nothing. `changed` fires only when the
// resulting colour does.
class TrayInk : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // The freedesktop appearance preference: 0 none, 1 prefer dark, 2 prefer light.
    enum class Scheme : std::uint32_t { none = 0, dark = 1, light = 2 };

    static QColor lightInk() { return QColor(0xf2, 0xf2, 0xf2); }
    static QColor darkInk() { return QColor(0x1c, 0x1c, 0x1c); }

    static QColor resolve(const std::string& choice, const std::optional<QColor>& trayForeground,
                          std::optional<Scheme> portal, const QColor& paletteText);

    // `bus` carries the portal's answers; it may be disconnected (no portal).
    explicit TrayInk(const QDBusConnection& bus, QObject* parent = nullptr);
    ~TrayInk() override;

    QColor ink() const { return ink_; }
    void setChoice(const std::string& choice);
    const std::optional<QColor>& trayForeground() const { return trayForeground_; }
    const std::optional<Scheme>& portalScheme() const { return portal_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void changed(QColor ink);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void portalSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    void askPortal();
    void readTrayColours();
    void update();

    QDBusConnection bus_;
    std::string choice_ = "Automatic";
    std::optional<QColor> trayForeground_;
    std::optional<Scheme> portal_;
    QColor ink_;
    std::uint32_t managerAtom_ = 0;
    std::uint32_t selectionAtom_ = 0;
    std::uint32_t coloursAtom_ = 0;
    std::uint32_t trayWindow_ = 0;
};

}  // namespace vantelo
