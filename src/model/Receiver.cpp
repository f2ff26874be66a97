/*
 * Owns the receiving end of the recorder's datagram pair on the receive thread. listen installs a
 * socket notifier; each readable signal drains every pending datagram, decodes them, and passes a
 * non-empty batch to the deliver callback.
 */
#include "model/Receiver.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <memory>
#include <string_view>

#include "record/ReadingJson.h"

namespace vantelo {

Receiver::Receiver(Deliver deliver, QObject* parent) : QObject(parent), deliver_(std::move(deliver)) {}

Receiver::~Receiver() { cancel(); }

void Receiver::listen(int socket) {
    cancel();
    socket_ = socket;
    notifier_ = new QSocketNotifier(socket, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &Receiver::readable);
}

// The notifier is removed before the descriptor is closed, so it never watches a closed or reused
// descriptor.
void Receiver::cancel() {
    if (notifier_) {
        notifier_->setEnabled(false);
        delete notifier_;
        notifier_ = nullptr;
    }
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
}

std::vector<Reading> Receiver::drain(int socket) {
    // One datagram is one reading; a longer one is truncated here and then fails to decode.
    constexpr std::size_t bufferSize = 0x40000;
    auto buffer = std::make_unique<char[]>(bufferSize);
    std::vector<Reading> batch;
    while (true) {
        ssize_t n = ::recv(socket, buffer.get(), bufferSize, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        // A negative result without EINTR, such as no more data, ends the drain, and so does a
        // zero-length datagram, leaving later ones for the next notification.
        if (n <= 0) break;
        if (auto reading = decodeReading(std::string_view(buffer.get(), static_cast<std::size_t>(n))))
            batch.push_back(std::move(*reading));
    }
    return batch;
}

void Receiver::readable() {
    if (socket_ < 0) return;
    auto batch = drain(socket_);
    if (!batch.empty()) deliver_(std::move(batch));
}

}  // namespace vantelo
