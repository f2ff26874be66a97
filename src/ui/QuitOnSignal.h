#pragma once

#include <QObject>

class QSocketNotifier;

namespace vantelo {

// Turns SIGTERM and SIGINT into a clean QCoreApplication::quit() through a self-pipe, so that
// destructors run and child processes are ended in order.
class QuitOnSignal : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignal(QObject* parent = nullptr);
    ~QuitOnSignal() override;

private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace vantelo
