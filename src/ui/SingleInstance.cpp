#include "ui/SingleInstance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/Paths.h"
#include "base/RegularFile.h"

namespace vantelo {
namespace {

constexpr std::string_view reopenMessage = "reopen";
constexpr std::chrono::milliseconds retryEvery{100};
// A later launch sends one short line; anything longer is not one of ours.
constexpr std::size_t longestLine = 64;
constexpr std::size_t mostClients = 16;

bool set(const char* value) { return value && *value; }

std::optional<sockaddr_un> address(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (bytes.isEmpty() || std::size_t(bytes.size()) >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path, bytes.constData(), std::size_t(bytes.size()));
    return address;
}

// Another user's process on the far end is never answered nor spoken to.
bool sameUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::getuid();
}

bool sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

}  // namespace

QString SingleInstance::instanceFolder(std::string& problem) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && !privateFolderProblem(runtime.toStdString())) return runtime;
    // The XDG rules ignore a relative value.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!state.startsWith('/')) state = QDir::homePath() + QStringLiteral("/.local/state");
    const QString folder = state + QStringLiteral("/Vantelo");
    if (auto failure = Paths::createPrivateDirectories(folder.toStdString())) {
        problem = *failure;
        return {};
    }
    return folder;
}

SingleInstance::SingleInstance(QString directory, QObject* parent) : QObject(parent) {
    if (directory.isEmpty()) directory = instanceFolder(problem_);
    if (directory.isEmpty()) return;
    lockPath_ = QDir(directory).filePath(QStringLiteral("vantelo.lock"));
    socketPath_ = QDir(directory).filePath(QStringLiteral("vantelo.socket"));
}

SingleInstance::~SingleInstance() {
    while (!clients_.empty()) drop(clients_.begin()->first);
    if (server_ >= 0) {
        delete serverNotifier_;
        ::close(server_);
        // Only the lock holder listens, so the file is still ours.
        ::unlink(QFile::encodeName(socketPath_).constData());
    }
}

bool SingleInstance::acquire() {
    if (!problem_.empty()) return false;
    const QString folder = QFileInfo(lockPath_).path();
    if (auto failure = privateFolderProblem(folder.toStdString())) {
        problem_ = *failure;
        return false;
    }
    lock_ = std::make_unique<QLockFile>(lockPath_);
    // Never stale by age: a copy left by a crash is recognised by its dead process id instead.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        heldElsewhere_ = lock_->error() == QLockFile::LockFailedError;
        if (!heldElsewhere_)
            problem_ = "Cannot take the lock " + lockPath_.toStdString() +
                       (lock_->error() == QLockFile::PermissionError ? ": permission denied." : ".");
        lock_.reset();
        return false;
    }
    if (!listen()) {
        qWarning("Vantelo: later launches cannot reach this one: %s: %s", qPrintable(socketPath_),
                 std::strerror(errno));
    }
    return true;
}

std::string SingleInstance::refusal() const {
    if (!problem_.empty()) return problem_;
    return "Another copy holds " + lockPath_.toStdString() +
           " but does not answer. If none is running, remove that file.";
}

bool SingleInstance::listen() {
    const std::optional<sockaddr_un> where = address(socketPath_);
    if (!where) {
        errno = ENAMETOOLONG;
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // We hold the lock, so a socket file left here belongs to a copy that is gone.
    ::unlink(where->sun_path);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*where), sizeof *where) != 0 ||
        ::chmod(where->sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd, int(mostClients)) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(where->sun_path);
        errno = error;
        return false;
    }
    server_ = fd;
    serverNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(serverNotifier_, &QSocketNotifier::activated, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept() {
    while (true) {
        const int fd = ::accept4(server_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        if (!sameUser(fd) || clients_.size() >= mostClients) {
            ::close(fd);
            continue;
        }
        auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        clients_[fd].notifier = notifier;
        connect(notifier, &QSocketNotifier::activated, this, [this, fd] { read(fd); });
    }
}

void SingleInstance::read(int fd) {
    auto it = clients_.find(fd);
    if (it == clients_.end()) return;
    char buffer[256];
    while (true) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) break;
        std::string& pending = it->second.pending;
        pending.append(buffer, std::size_t(n));
        int reopens = 0;
        for (std::size_t newline; (newline = pending.find('\n')) != std::string::npos;) {
            if (std::string_view(pending).substr(0, newline) == reopenMessage) ++reopens;
            pending.erase(0, newline + 1);
        }
        const bool garbage = pending.size() > longestLine;
        for (int i = 0; i < reopens; ++i) emit reopenRequested();
        // A handler may have run the event loop; look the client up again.
        it = clients_.find(fd);
        if (it == clients_.end()) return;
        if (garbage) break;
    }
    drop(fd);
}

void SingleInstance::drop(int fd) {
    auto it = clients_.find(fd);
    if (it == clients_.end()) return;
    // The notifier may be the sender of the signal being handled.
    it->second.notifier->setEnabled(false);
    it->second.notifier->deleteLater();
    clients_.erase(it);
    ::close(fd);
}

bool SingleInstance::askRunningCopyToReopen(std::chrono::milliseconds patience) {
    const std::optional<sockaddr_un> where = address(socketPath_);
    if (!where) return false;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (true) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&*where), sizeof *where) == 0) {
            bool sent = false;
            if (sameUser(fd)) {
                const timeval limit{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
                sent = sendAll(fd, std::string(reopenMessage) + "\n");
            }
            ::close(fd);
            return sent;
        }
        ::close(fd);
        if (std::chrono::steady_clock::now() + retryEvery > deadline) return false;
        std::this_thread::sleep_for(retryEvery);
    }
}

std::optional<std::string> preferredPlatform(const char* chosen, const char* waylandDisplay, const char* display) {
    if (set(chosen) || !set(waylandDisplay) || !set(display)) return std::nullopt;
    return "xcb";
}

}  // namespace vantelo
