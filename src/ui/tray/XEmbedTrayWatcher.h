#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>

namespace vantelo {

// Tells when an XEmbed tray starts on the X display: a tray manager announces itself with a
// MANAGER client message on the root window, which every X client already receives, so waiting
// for it costs nothing at idle. Does nothing on other platforms.
class XEmbedTrayWatcher : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit XEmbedTrayWatcher(QObject* parent = nullptr);
    ~XEmbedTrayWatcher() override;

    // False where there is no X display to watch.
    bool watching() const { return manager_ != 0; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // A tray manager announced itself; emitted from the event loop, after Qt has seen the message.
    void trayAnnounced();

private:
    std::uint32_t manager_ = 0;
};

}  // namespace vantelo
