#pragma once

#include <QObject>
#include <functional>
#include <vector>

#include "record/Reading.h"

class QSocketNotifier;

namespace vantelo {

// Lives on the "Vantelo.receive" thread: owns the receiving socket and drains it whenever it
// is readable. Batches go to `deliver`, which must hand them to the main thread itself.
class Receiver : public QObject {
    Q_OBJECT
public:
    using Deliver = std::function<void(std::vector<Reading>)>;

    explicit Receiver(Deliver deliver, QObject* parent = nullptr);
    ~Receiver() override;

    // Takes ownership of `socket`, closing the one listened to before.
    void listen(int socket);
    // Stops listening and closes the socket.
    void cancel();

    // Every datagram pending on a non-blocking receive, decoded; ones that are not readings are dropped.
    static std::vector<Reading> drain(int socket);

private:
    void readable();

    Deliver deliver_;
    int socket_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace vantelo
