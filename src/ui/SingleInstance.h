#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <string>

class QLocalServer;

namespace vantelo {

// One running copy per user: a lock file held for the process's life, and a local socket beside
// it on which a later launch asks the running copy to come forward.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `directory` empty means $XDG_RUNTIME_DIR, else the temp dir (names then carry the user id).
    explicit SingleInstance(QString directory = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this is the only copy; it then listens for later launches.
    bool acquire();
    // From a later launch: asks the running copy to reopen. False when it cannot be reached.
    bool askRunningCopyToReopen();

    const QString& lockPath() const { return lockPath_; }
    const QString& socketPath() const { return socketPath_; }

signals:
    void reopenRequested();

private:
    void accept();

    QString lockPath_;
    QString socketPath_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

// The Qt platform to ask for: X11 when both X11 and Wayland are there and the user chose none,
// since only X11 lets a program place a popup next to the tray icon.
std::optional<std::string> preferredPlatform(const char* chosen, const char* waylandDisplay, const char* display);

}  // namespace vantelo
