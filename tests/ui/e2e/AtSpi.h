#pragma once

#include <signal.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QRect>
#include <QString>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace vantelo::test {

// The accessibility bus as a desktop runs it, private to one test: at-spi2-core's bus launcher on
// the test's own session bus and X display, its sockets in a temporary folder. The bus starts the
// registry when the first program registers. The test then switches the screen reader on, as Orca
// does, so programs join the bus.
class AccessibilityBus {
public:
    AccessibilityBus(const std::string& display, const QString& sessionBus)
        : session_(QDBusConnection::connectToBus(sessionBus, QStringLiteral("a11y-session"))) {
        std::filesystem::create_directories(dir_ / "runtime");
        std::filesystem::permissions(dir_ / "runtime", std::filesystem::perms::owner_all);
        ChildProcess::Options launcher;
        launcher.arguments = {"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"};
        // The launcher keeps the screen-reader switch in GSettings; dconf would write it to a
        // service our private bus does not have, and the switch would read back off.
        launcher.environment = {"DISPLAY=" + display, "DBUS_SESSION_BUS_ADDRESS=" + sessionBus.toStdString(),
                                "GSETTINGS_BACKEND=memory", "HOME=" + dir_.path().string(),
                                "XDG_CACHE_HOME=" + (dir_ / "cache").string(),
                                "XDG_RUNTIME_DIR=" + (dir_ / "runtime").string()};
        // The bus daemon and the registry it starts stay in this group, so nothing outlives the test.
        launcher.ownGroup = true;
        launcher_ = std::make_unique<ChildProcess>(launcher);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (address_.empty() && std::chrono::steady_clock::now() < deadline) {
            const QDBusMessage reply = session_.call(QDBusMessage::createMethodCall(
                QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
                QStringLiteral("GetAddress")));
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                address_ = reply.arguments().front().toString().toStdString();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        QDBusMessage on = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                         QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("Set"));
        on << QStringLiteral("org.a11y.Status") << QStringLiteral("ScreenReaderEnabled")
           << QVariant::fromValue(QDBusVariant(true));
        session_.call(on);
        // Programs decide from what the switch reads, not from the Set's answer.
        QDBusMessage read = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("Get"));
        read << QStringLiteral("org.a11y.Status") << QStringLiteral("ScreenReaderEnabled");
        const QDBusMessage state = session_.call(read);
        enabled_ = state.type() == QDBusMessage::ReplyMessage && !state.arguments().isEmpty() &&
                   state.arguments().front().value<QDBusVariant>().variant().toBool();
    }
    ~AccessibilityBus() {
        // The registry forks away from the bus and outlives it: end it by its pid first.
        if (const pid_t registry = registryPid(); registry > 0) {
            ::kill(registry, SIGTERM);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (alive(registry) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (alive(registry)) ::kill(registry, SIGKILL);
        }
        // Asked to end, the launcher ends its bus; the group's kill in ChildProcess takes the rest.
        if (launcher_) {
            launcher_->signal(SIGTERM);
            launcher_->waitFor(std::chrono::seconds(5));
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("a11y-registry"));
        QDBusConnection::disconnectFromBus(QStringLiteral("a11y-session"));
    }

    const std::string& address() const { return address_; }
    bool running() const { return launcher_ && launcher_->started() && !address_.empty() && enabled_; }

    // The registry's process as the bus knows it; 0 when it has not started.
    pid_t registryPid() const {
        if (address_.empty()) return 0;
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(address_), QStringLiteral("a11y-registry"));
        QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                          QStringLiteral("org.freedesktop.DBus"),
                                                          QStringLiteral("GetConnectionUnixProcessID"));
        ask << QStringLiteral("org.a11y.atspi.Registry");
        const QDBusMessage reply = bus.call(ask, QDBus::Block, 2000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return 0;
        return pid_t(reply.arguments().front().toUInt());
    }

private:
    // A process that has ended but waits for a parent to reap it counts as gone.
    static bool alive(pid_t pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        if (!std::getline(stat, text)) return false;
        const auto close = text.rfind(')');
        return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
    }

    TempDir dir_;
    QDBusConnection session_;
    std::unique_ptr<ChildProcess> launcher_;
    std::string address_;
    bool enabled_ = false;
};

// AT-SPI's numbers for the states the tests look at.
enum class State {
    active = 1,
    checked = 4,
    enabled = 8,
    focusable = 11,
    focused = 12,
    sensitive = 24,
    showing = 25,
    visible = 30
};

// One accessible object, read through the AT-SPI D-Bus interfaces as a screen reader reads it.
class Accessible {
public:
    Accessible(QDBusConnection bus, QString service, QString path)
        : bus_(std::move(bus)), service_(std::move(service)), path_(std::move(path)) {}

    const QString& service() const { return service_; }
    const QString& path() const { return path_; }
    bool operator==(const Accessible& o) const { return service_ == o.service_ && path_ == o.path_; }
    bool operator<(const Accessible& o) const {
        return service_ < o.service_ || (service_ == o.service_ && path_ < o.path_);
    }

    QString name() const { return property("Name").toString(); }
    QString description() const { return property("Description").toString(); }
    QString role() const { return call("GetRoleName").value_or(QVariant()).toString(); }
    QStringList interfaces() const { return call("GetInterfaces").value_or(QVariant()).toStringList(); }

    std::set<int> states() const {
        std::set<int> out;
        const std::optional<QVariant> reply = call("GetState");
        if (!reply) return out;
        std::vector<uint> words;
        if (reply->canConvert<QDBusArgument>()) {
            const QDBusArgument argument = reply->value<QDBusArgument>();
            argument.beginArray();
            while (!argument.atEnd()) {
                uint word = 0;
                argument >> word;
                words.push_back(word);
            }
            argument.endArray();
        } else {
            for (const QVariant& word : reply->toList()) words.push_back(word.toUInt());
        }
        for (std::size_t i = 0; i < words.size(); ++i)
            for (int bit = 0; bit < 32; ++bit)
                if (words[i] & (1u << bit)) out.insert(int(i) * 32 + bit);
        return out;
    }
    bool has(State state) const { return states().count(int(state)) > 0; }

    std::vector<Accessible> children() const {
        std::vector<Accessible> out;
        const std::optional<QVariant> reply = call("GetChildren");
        if (!reply || !reply->canConvert<QDBusArgument>()) return out;
        const QDBusArgument argument = reply->value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            QString service;
            QDBusObjectPath path;
            argument.beginStructure();
            argument >> service >> path;
            argument.endStructure();
            out.emplace_back(bus_, service, path.path());
        }
        argument.endArray();
        return out;
    }

    // On the screen, in pixels.
    QRect extents() const {
        QDBusMessage message = QDBusMessage::createMethodCall(service_, path_, QStringLiteral("org.a11y.atspi.Component"),
                                                              QStringLiteral("GetExtents"));
        message << uint(0);
        const QDBusMessage reply = bus_.call(message, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        const QDBusArgument argument = reply.arguments().front().value<QDBusArgument>();
        int x = 0, y = 0, w = 0, h = 0;
        argument.beginStructure();
        argument >> x >> y >> w >> h;
        argument.endStructure();
        return {x, y, w, h};
    }

    // Runs the action with this name ("Press", "SetFocus"), as a screen reader's command does.
    bool act(const QString& action) const {
        for (int i = 0;; ++i) {
            QDBusMessage name = QDBusMessage::createMethodCall(service_, path_, QStringLiteral("org.a11y.atspi.Action"),
                                                               QStringLiteral("GetName"));
            name << i;
            const QDBusMessage reply = bus_.call(name, QDBus::Block, 5000);
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
            const QString found = reply.arguments().front().toString();
            if (found.isEmpty()) return false;
            if (found.compare(action, Qt::CaseInsensitive) != 0) continue;
            QDBusMessage run = QDBusMessage::createMethodCall(service_, path_, QStringLiteral("org.a11y.atspi.Action"),
                                                              QStringLiteral("DoAction"));
            run << i;
            return bus_.call(run, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
        }
    }

    // Every object under this one, depth first, this one first.
    void walk(const std::function<void(const Accessible&, int depth)>& visit, int depth = 0) const {
        visit(*this, depth);
        if (depth > 40) return;
        for (const Accessible& child : children()) child.walk(visit, depth + 1);
    }
    std::optional<Accessible> find(const std::function<bool(const Accessible&)>& match) const {
        std::optional<Accessible> found;
        walk([&](const Accessible& a, int) {
            if (!found && match(a)) found = a;
        });
        return found;
    }

private:
    QVariant property(const char* name) const {
        QDBusMessage message = QDBusMessage::createMethodCall(service_, path_, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                              QStringLiteral("Get"));
        message << QStringLiteral("org.a11y.atspi.Accessible") << QString::fromLatin1(name);
        const QDBusMessage reply = bus_.call(message, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        return reply.arguments().front().value<QDBusVariant>().variant();
    }
    std::optional<QVariant> call(const char* method) const {
        const QDBusMessage message = QDBusMessage::createMethodCall(
            service_, path_, QStringLiteral("org.a11y.atspi.Accessible"), QString::fromLatin1(method));
        const QDBusMessage reply = bus_.call(message, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
        return reply.arguments().front();
    }

    QDBusConnection bus_;
    QString service_;
    QString path_;
};

// The registry's desktop: every application that registered with the bus.
inline Accessible desktop(const QDBusConnection& bus) {
    return {bus, QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")};
}

}  // namespace vantelo::test
