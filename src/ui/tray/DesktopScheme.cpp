/*
 * Tracks three independent sources of the desktop's light or dark preference and keeps them in one
 * Sources value: the desktop's own files, the settings portal over D-Bus, and the XSETTINGS theme
 * name on X11. The constructor reads the files and watches their folders, starts reading XSETTINGS
 * when the needed atoms exist, and asks the portal asynchronously. Every later change arrives
 * through the folder watcher, the portal's SettingChanged signal or an X event, re-reads just that
 * one source and goes through set(). set() emits changed() only when some source differs, and
 * resolve() turns the three into one Tone in a fixed order.
 */
#include "ui/tray/DesktopScheme.h"

#include <xcb/xcb.h>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/RegularFile.h"
#include "ui/tray/X11Selection.h"

namespace vantelo {
namespace {

constexpr char portalService[] = "org.freedesktop.portal.Desktop";
constexpr char portalPath[] = "/org/freedesktop/portal/desktop";
constexpr char portalInterface[] = "org.freedesktop.portal.Settings";
constexpr char appearanceNamespace[] = "org.freedesktop.appearance";
constexpr char schemeKey[] = "color-scheme";
// Settings files are small; anything larger is not one.
constexpr std::size_t settingsFileLimit = 1 << 20;

// Read answers v wrapped in v (older portals) or v; either way an unsigned 0, 1 or 2.
std::optional<DesktopScheme::Scheme> schemeOf(QVariant value) {
    // A value that does not convert to 0, 1 or 2 yields nothing, which resolve() treats like none.
    for (int depth = 0; depth < 3 && value.canConvert<QDBusVariant>(); ++depth)
        value = qvariant_cast<QDBusVariant>(value).variant();
    bool ok = false;
    const uint number = value.toUInt(&ok);
    if (!ok || number > 2) return std::nullopt;
    return DesktopScheme::Scheme(number);
}

std::optional<std::string> fileText(const QString& path) {
    return readRegularFile(path.toLocal8Bit().constData(), settingsFileLimit).text;
}

// An unset or empty variable uses the fallback; relative entries are dropped, so "rel:/etc/xdg"
// gives only /etc/xdg. A variable holding only relative entries gives an empty list, not the
// fallback.
QStringList pathList(const char* variable, const QString& fallback) {
    const QString value = qEnvironmentVariable(variable);
    QStringList out;
    for (const QString& part : (value.isEmpty() ? fallback : value).split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(part)) out.push_back(part);
    return out;
}

}  // namespace

std::optional<Tone> DesktopScheme::resolve(const Sources& sources) {
    if (sources.file) return sources.file;
    // The portal counts only when it states dark or light, so none falls through. Example: no file
    // tone, portal none, XSETTINGS dark gives dark.
    if (sources.portal == Scheme::dark) return Tone::dark;
    if (sources.portal == Scheme::light) return Tone::light;
    return sources.xsettings;
}

DesktopScheme::Places DesktopScheme::Places::fromEnvironment() {
    Places places;
    // Lower-cased so that "KDE" or "GNOME" in the variable match the checks in fileTone().
    for (const QString& desktop : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts))
        places.desktops.push_back(desktop.toLower());
    const QString home = QDir::homePath();
    const QStringList config = pathList("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    // Falls back to ~/.config when the variable holds only relative paths.
    places.configHome = config.isEmpty() ? home + QStringLiteral("/.config") : config.front();
    places.dataDirs = pathList("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    places.dataDirs += pathList("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    return places;
}

DesktopScheme::DesktopScheme(const QDBusConnection& bus, Places places, QObject* parent)
    : QObject(parent), bus_(bus), places_(std::move(places)) {
    sources_.file = fileTone();
    watchFolders();
    if (xcb_connection_t* connection = x11Connection()) {
        managerAtom_ = internAtom(connection, "MANAGER");
        // The settings of the default screen, where our windows are.
        selectionAtom_ = internAtom(connection, "_XSETTINGS_S0");
        settingsAtom_ = internAtom(connection, "_XSETTINGS_SETTINGS");
        if (managerAtom_ && selectionAtom_ && settingsAtom_) {
            qGuiApp->installNativeEventFilter(this);
            // The first XSETTINGS read counts as a start-up answer, not a live change.
            readXSettings(false);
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
}

DesktopScheme::~DesktopScheme() {
    if (managerAtom_ && qGuiApp) qGuiApp->removeNativeEventFilter(this);
}

void DesktopScheme::set(Sources next, bool live) {
    // All three sources are compared, so a re-read that finds the same values emits nothing.
    if (next == sources_) return;
    sources_ = next;
    emit changed(live);
}

std::optional<Tone> DesktopScheme::fileTone() const {
    const auto on = [this](const char* desktop) { return places_.desktops.contains(QLatin1String(desktop)); };
    // Only one desktop family is consulted, in this order: with "kde:gnome", only kdeglobals is
    // read.
    if (on("kde")) {
        if (auto text = fileText(places_.configHome + QStringLiteral("/kdeglobals"))) return DesktopLook::kdeglobalsTone(*text);
    } else if (on("lxqt")) {
        // A background set in panel.conf wins over the theme's style sheet.
        if (auto own = DesktopLook::lxqtPanelConfBackground(places_.configHome + QStringLiteral("/lxqt/panel.conf")))
            return DesktopLook::toneOf(*own);
        const auto conf = fileText(places_.configHome + QStringLiteral("/lxqt/lxqt.conf"));
        const auto theme = conf ? DesktopLook::iniValue(*conf, "General", "theme") : std::nullopt;
        // A theme name containing '/' is refused, so it can only name one folder under
        // lxqt/themes.
        if (!theme || theme->empty() || theme->find('/') != std::string::npos) return std::nullopt;
        for (const QString& data : places_.dataDirs) {
            const auto qss = fileText(data + QStringLiteral("/lxqt/themes/") + QString::fromStdString(*theme) +
                                      QStringLiteral("/lxqt-panel.qss"));
            if (!qss) continue;
            if (auto background = DesktopLook::lxqtPanelBackground(*qss)) return DesktopLook::toneOf(*background);
            // The first data folder holding the theme's style sheet decides, even when it yields
            // no background.
            return std::nullopt;
        }
    } else if (on("gnome") || on("unity") || on("budgie")) {
        if (auto text = fileText(places_.configHome + QStringLiteral("/glib-2.0/settings/keyfile")))
            return DesktopLook::gnomeKeyfileTone(*text);
    }
    return std::nullopt;
}

void DesktopScheme::watchFolders() {
    // Desktops replace their files whole (write aside, then rename), so the folders are watched.
    QStringList folders{places_.configHome, places_.configHome + QStringLiteral("/lxqt"),
                        places_.configHome + QStringLiteral("/glib-2.0/settings")};
    // Only folders that exist now are watched; one created later goes unnoticed until restart.
    folders.erase(std::remove_if(folders.begin(), folders.end(), [](const QString& f) { return !QFileInfo(f).isDir(); }),
                  folders.end());
    if (folders.isEmpty()) return;
    watcher_ = new QFileSystemWatcher(folders, this);
    // Any change in a watched folder re-reads the file tone.
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &DesktopScheme::readFile);
}

void DesktopScheme::readFile() {
    Sources next = sources_;
    next.file = fileTone();
    set(next, true);
}

void DesktopScheme::askPortal() {
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                                                       QString::fromLatin1(portalInterface), QStringLiteral("Read"));
    call << QString::fromLatin1(appearanceNamespace) << QString::fromLatin1(schemeKey);
    // Asynchronous: a desktop without a portal must not hold up the tray.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusMessage reply = done->reply();
        // An error or an empty reply leaves the portal source as it was.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
        Sources next = sources_;
        next.portal = schemeOf(reply.arguments().front());
        set(next, false);
    });
}

void DesktopScheme::portalSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value) {
    // Other appearance keys and other namespaces are ignored.
    if (nameSpace != QLatin1String(appearanceNamespace) || key != QLatin1String(schemeKey)) return;
    Sources next = sources_;
    next.portal = schemeOf(QVariant::fromValue(value));
    set(next, true);
}

void DesktopScheme::readXSettings(bool live) {
    xcb_connection_t* connection = x11Connection();
    if (!connection) return;
    owner_ = followSelectionOwner(connection, selectionAtom_, owner_);
    std::optional<Tone> tone;
    // With no owner, or no Net/ThemeName string in a byte-format property, the XSETTINGS tone is
    // cleared.
    if (owner_ != 0) {
        // Up to 64 KB of settings, far more than any manager publishes.
        const auto property = readWindowProperty(connection, owner_, settingsAtom_, settingsAtom_, 16384);
        if (property && property->format == 8) {
            if (auto name = DesktopLook::xsettingsString(property->bytes, "Net/ThemeName")) tone = DesktopLook::themeNameTone(*name);
        }
    }
    Sources next = sources_;
    next.xsettings = tone;
    set(next, live);
}

bool DesktopScheme::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType == "xcb_generic_event_t" && selectionNews(message, managerAtom_, selectionAtom_, owner_, settingsAtom_))
        QMetaObject::invokeMethod(this, [this] { readXSettings(true); }, Qt::QueuedConnection);
    return false;
}

}  // namespace vantelo
