#pragma once

#include <QAbstractNativeEventFilter>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "ui/tray/DesktopLook.h"

class QFileSystemWatcher;

namespace vantelo {

// The desktop's light or dark look, learned from what the desktop itself publishes and followed
// as it changes: its own settings file (KDE's kdeglobals, LXQt's panel and theme, GNOME's
// interface keys in GLib's keyfile backend), then the settings portal's colour scheme, then the
// XSETTINGS theme name (XFCE, MATE, Cinnamon and GNOME's settings daemon publish it). The
// desktop's own file comes first because a portal may be answered by another desktop's backend
// (xdg-desktop-portal falls back to whichever is installed), which knows nothing of this panel.
class DesktopScheme : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // The freedesktop appearance preference: 0 none, 1 prefer dark, 2 prefer light.
    enum class Scheme : std::uint32_t { none = 0, dark = 1, light = 2 };

    struct Sources {
        std::optional<Tone> file;
        std::optional<Scheme> portal;
        std::optional<Tone> xsettings;
        bool operator==(const Sources&) const = default;
    };
    static std::optional<Tone> resolve(const Sources& sources);

    // Where the desktop keeps its files, as the environment says.
    struct Places {
        QStringList desktops;  // XDG_CURRENT_DESKTOP, lower case
        QString configHome;    // XDG_CONFIG_HOME or ~/.config
        QStringList dataDirs;  // XDG_DATA_HOME, then XDG_DATA_DIRS
        static Places fromEnvironment();
    };

    // `bus` carries the portal's answers; it may be disconnected (no portal).
    DesktopScheme(const QDBusConnection& bus, Places places, QObject* parent = nullptr);
    ~DesktopScheme() override;

    std::optional<Tone> tone() const { return resolve(sources_); }
    const Sources& sources() const { return sources_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // Whenever what the desktop says changes, even when the answer stays. `live` is false for
    // the first answers after start (the portal's reply, a settings manager found), true for a
    // change the desktop announced while we ran.
    void changed(bool live);

private slots:
    void portalSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    void askPortal();
    void readFile();
    void readXSettings(bool live);
    void watchFolders();
    void set(Sources next, bool live);
    std::optional<Tone> fileTone() const;

    QDBusConnection bus_;
    Places places_;
    Sources sources_;
    QFileSystemWatcher* watcher_ = nullptr;
    std::uint32_t managerAtom_ = 0;
    std::uint32_t selectionAtom_ = 0;
    std::uint32_t settingsAtom_ = 0;
    std::uint32_t owner_ = 0;
};

}  // namespace vantelo
