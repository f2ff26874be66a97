#include "ui/AppDelegate.h"

namespace vantelo {

AppDelegate::AppDelegate(QObject* parent) : QObject(parent) {}

}  // namespace vantelo
