#include "ui/SingleInstance.h"

#include <unistd.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <optional>
#include <string>

namespace vantelo {
namespace {

constexpr char reopenMessage[] = "reopen\n";
constexpr int connectAttempts = 20;
constexpr int attemptMs = 100;

bool set(const char* value) { return value && *value; }

}  // namespace

SingleInstance::SingleInstance(QString directory, QObject* parent) : QObject(parent) {
    QString prefix = QStringLiteral("vantelo");
    if (directory.isEmpty()) directory = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (directory.isEmpty()) {
        // The temp dir is shared by every user.
        directory = QDir::tempPath();
        prefix += QStringLiteral("-%1").arg(::getuid());
    }
    lockPath_ = QDir(directory).filePath(prefix + QStringLiteral(".lock"));
    socketPath_ = QDir(directory).filePath(prefix + QStringLiteral(".socket"));
}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();
}

bool SingleInstance::acquire() {
    lock_ = std::make_unique<QLockFile>(lockPath_);
    // Never stale by age: a copy left by a crash is recognised by its dead process id instead.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        lock_.reset();
        return false;
    }
    // We hold the lock, so a socket file left here belongs to a copy that is gone.
    QLocalServer::removeServer(socketPath_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    server_->listen(socketPath_);
    return true;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine() == reopenMessage) emit reopenRequested();
            }
        });
    }
}

bool SingleInstance::askRunningCopyToReopen() {
    // The running copy may have taken the lock a moment ago and not be listening yet.
    for (int attempt = 0; attempt < connectAttempts; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(socketPath_);
        if (socket.waitForConnected(attemptMs)) {
            socket.write(reopenMessage);
            const bool sent = socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return sent;
        }
        QThread::msleep(attemptMs);
    }
    return false;
}

std::optional<std::string> preferredPlatform(const char* chosen, const char* waylandDisplay, const char* display) {
    if (set(chosen) || !set(waylandDisplay) || !set(display)) return std::nullopt;
    return "xcb";
}

}  // namespace vantelo
