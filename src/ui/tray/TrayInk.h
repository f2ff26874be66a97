#pragma once

#include <QAbstractNativeEventFilter>
#include <QColor>
#include <QObject>
#include <cstdint>
#include <optional>
#include <string>

#include "ui/status/TemplateImage.h"
#include "ui/tray/DesktopLook.h"

namespace vantelo {

class DesktopScheme;

// The ink the tray icons are drawn in. "Automatic" takes, in this order: the XEmbed tray's own
// _NET_SYSTEM_TRAY_COLORS while they are current (a tray that declared them once and kept them
// through a theme switch no longer describes its panel); what lies behind the icons, as the tray
// presenter saw it (the pixels behind an XEmbed icon) or knows it (GNOME Shell's top bar is
// dark whatever the theme); the desktop's own light or dark look. When nothing is known, a light
// ink with a dark halo, which reads on any panel. The user's "Light" or "Dark" wins over all of
// them. `changed` fires only when the resulting ink does.
class TrayInk : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    static QColor lightInk() { return QColor(0xf2, 0xf2, 0xf2); }
    static QColor darkInk() { return QColor(0x1c, 0x1c, 0x1c); }
    static Ink readsAnywhere() { return Ink(lightInk(), QColor(0x10, 0x10, 0x10)); }

    struct Inputs {
        std::string choice = "Automatic";
        std::optional<QColor> tray;      // the tray's declared foreground, only while current
        std::optional<QColor> backdrop;  // the pixels behind the icons
        std::optional<Tone> host;        // a panel whose look the host fixes
        std::optional<Tone> desktop;
    };
    static Ink resolve(const Inputs& inputs);

    explicit TrayInk(DesktopScheme& desktop, QObject* parent = nullptr);
    ~TrayInk() override;

    Ink ink() const { return ink_; }
    void setChoice(const std::string& choice);
    // What the presenter knows of what lies behind the icons; nothing when it knows nothing.
    void setBackdrop(std::optional<QColor> measured, std::optional<Tone> host);
    // The tray's declared foreground, whether or not it is still current.
    const std::optional<QColor>& trayForeground() const { return trayForeground_; }
    bool trayCurrent() const;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void changed(const vantelo::Ink& ink);

private:
    void readTrayColours();
    void desktopChanged(bool live);
    void update();

    DesktopScheme& desktop_;
    std::string choice_ = "Automatic";
    std::optional<QColor> trayForeground_;
    std::optional<QColor> backdrop_;
    std::optional<Tone> host_;
    std::optional<Tone> desktopTone_;
    // When each last spoke, on one count: the tray's colours are current only when the tray
    // declared them after the desktop's look last changed.
    std::uint64_t clock_ = 0;
    std::uint64_t trayAt_ = 0;
    std::uint64_t desktopAt_ = 0;
    Ink ink_;
    std::uint32_t managerAtom_ = 0;
    std::uint32_t selectionAtom_ = 0;
    std::uint32_t coloursAtom_ = 0;
    std::uint32_t trayWindow_ = 0;
};

}  // namespace vantelo
