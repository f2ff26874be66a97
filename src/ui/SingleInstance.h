#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QSocketNotifier;

namespace vantelo {

// One running copy per user: a lock file held for the process's life, and a local stream socket
// beside it on which a later launch asks the running copy to come forward. Plain AF_UNIX, so the
// application needs no network library; only processes of the same user are listened to.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `directory` empty means instanceFolder().
    explicit SingleInstance(QString directory = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Where the lock and the socket go: $XDG_RUNTIME_DIR when it is set and the user's own
    // private folder, else a private folder of ours, $XDG_STATE_HOME/Vantelo (by default
    // ~/.local/state/Vantelo), made 0700. Never the shared temp dir, where another user could plant
    // the lock first. Empty, with the refusal in `problem`, when that folder cannot be used.
    static QString instanceFolder(std::string& problem);

    // True when this is the only copy; it then listens for later launches. The folder must be
    // the user's own and closed to others' writes, as the data folders must.
    bool acquire();
    // Why acquire failed, as a sentence.
    std::string refusal() const;
    // acquire failed because another copy holds the lock, which may then be asked to reopen.
    bool heldByAnotherCopy() const { return heldElsewhere_; }
    // From a later launch: asks the running copy to reopen. False when it cannot be reached
    // within `patience` (the running copy may have taken the lock a moment ago).
    bool askRunningCopyToReopen(std::chrono::milliseconds patience = std::chrono::seconds(2));

    const QString& lockPath() const { return lockPath_; }
    const QString& socketPath() const { return socketPath_; }
    // Whether a later launch can reach us; false when the socket could not be made.
    bool listening() const { return server_ >= 0; }

signals:
    void reopenRequested();

private:
    struct Client {
        QSocketNotifier* notifier = nullptr;
        std::string pending;
    };

    bool listen();
    void accept();
    void read(int fd);
    void drop(int fd);

    QString lockPath_;
    QString socketPath_;
    std::string problem_;
    bool heldElsewhere_ = false;
    std::unique_ptr<QLockFile> lock_;
    int server_ = -1;
    QSocketNotifier* serverNotifier_ = nullptr;
    std::map<int, Client> clients_;
};

// The Qt platform to ask for: X11 when both X11 and Wayland are there and the user chose none,
// since only X11 lets a program place a popup next to the tray icon.
std::optional<std::string> preferredPlatform(const char* chosen, const char* waylandDisplay, const char* display);

}  // namespace vantelo
