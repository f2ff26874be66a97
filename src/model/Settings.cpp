/*
 * Loads and stores the user settings through QSettings. Each value is read defensively because an
 * INI file returns strings, lists and switches in several shapes; a key whose value has an
 * unexpected type keeps the Settings default. secureSettingsStore runs before any QSettings
 * exists: it makes a private settings folder and file, or points QSettings at a temporary folder
 * for the session.
 */
#include "model/Settings.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

#include "base/Paths.h"
#include "base/RegularFile.h"

namespace vantelo {

namespace {

std::optional<std::string> storedString(const QSettings& store, const char* key) {
    QVariant value = store.value(key);
    // Only a stored string counts; a number or a list leaves the default.
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString().toStdString();
}

// The INI store has no booleans: a switch written by QSettings reads back as "true" or "false".
std::optional<bool> storedBool(const QSettings& store, const char* key) {
    QVariant value = store.value(key);
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        if (value.toString() == "true") return true;
        if (value.toString() == "false") return false;
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> storedStrings(const QSettings& store, const char* key) {
    QVariant value = store.value(key);
    if (value.typeId() == QMetaType::QStringList) {
        std::vector<std::string> out;
        for (const QString& s : value.toStringList()) out.push_back(s.toStdString());
        return out;
    }
    if (value.typeId() == QMetaType::QVariantList) {
        std::vector<std::string> out;
        for (const QVariant& v : value.toList()) {
            if (v.typeId() != QMetaType::QString) return std::nullopt;
            out.push_back(v.toString().toStdString());
        }
        return out;
    }
    // An empty list is written to an INI file as "@Invalid()": present, but without a value.
    if (!value.isValid() && store.contains(key)) return std::vector<std::string>{};
    // One element written to an INI file reads back as a plain string.
    if (value.typeId() == QMetaType::QString) return std::vector<std::string>{value.toString().toStdString()};
    return std::nullopt;
}

}  // namespace

Settings Settings::load(const QSettings& store) {
    Settings settings;
    // The style key wins. Without it, the coreMenu switch maps true to "Cores" and false to
    // "History".
    if (auto style = storedString(store, SettingKeys::cpuMenuStyle)) {
        settings.cpuMenuStyle = *style;
    } else if (auto coreMenu = storedBool(store, SettingKeys::coreMenu)) {
        settings.cpuMenuStyle = *coreMenu ? "Cores" : "History";
    }
    if (auto pins = storedStrings(store, SettingKeys::pins)) settings.pins = *pins;
    if (auto palette = storedString(store, SettingKeys::palette)) settings.palette = *palette;
    if (auto appearance = storedString(store, SettingKeys::appearance)) settings.appearance = *appearance;
    if (auto provider = storedString(store, SettingKeys::provider)) settings.provider = *provider;
    if (auto icons = storedString(store, SettingKeys::trayIcons)) settings.trayIcons = *icons;
    return settings;
}

void storeSetting(QSettings& store, const char* key, const std::string& value) {
    store.setValue(key, QString::fromStdString(value));
    // Synced at once, so each change reaches the file even if the process ends soon after.
    store.sync();
}

void storeSetting(QSettings& store, const char* key, const std::vector<std::string>& value) {
    QStringList list;
    for (const std::string& s : value) list.push_back(QString::fromStdString(s));
    store.setValue(key, list);
    store.sync();
}

// refused may be null. Folder creation is tried first, and the privacy check runs only when
// creation reported no problem.
std::vector<std::string> secureSettingsStore(std::size_t maxBytes, bool* refused) {
    std::vector<std::string> said;
    if (refused) *refused = false;
    const std::string folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString() + "/Vantelo";
    std::optional<std::string> problem = Paths::createPrivateDirectories(folder);
    if (!problem) problem = privateFolderProblem(folder);
    if (problem) {
        // Kept for the process: QSettings reads and writes there until the end.
        static QTemporaryDir fallback(QDir::tempPath() + "/vantelo-settings-XXXXXX");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, fallback.path());
        said.push_back(*problem + " Settings are kept for this session only.");
        if (refused) *refused = true;
        return said;
    }
    const std::string file = folder + "/Vantelo.conf";
    // Any message about a file being set aside is passed on to the caller.
    if (auto moved = setAsideUnsafeFile(file, maxBytes)) said.push_back(*moved);
    // Created here, private, so that QSettings (which keeps a file's permissions when it rewrites
    // it) never makes it readable by others.
    RegularFile settings = openRegularFile(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
    if (settings) ::fchmod(settings.fd.get(), 0600);
    return said;
}

// Anything else, including an empty string, means light.
AppearanceMode appearanceMode(const std::string& appearance) {
    if (appearance == "System") return AppearanceMode::system;
    if (appearance == "Dark") return AppearanceMode::dark;
    return AppearanceMode::light;
}

}  // namespace vantelo
