#pragma once

#include <QObject>

namespace vantelo {

// Owns everything the application shows. Created once by runApplication.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(QObject* parent = nullptr);
};

}  // namespace vantelo
