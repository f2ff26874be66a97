#pragma once

#include <QEvent>

class QWidget;

namespace vantelo {

// Sent to the window hosting the inspector just before the gauge file dialog opens (`open`) and
// after it closes: a popup that closes on outside clicks must stay open while the dialog runs.
class GaugeFilePickerEvent : public QEvent {
public:
    explicit GaugeFilePickerEvent(bool open) : QEvent(registeredType()), open_(open) {}

    bool open() const { return open_; }

    static QEvent::Type registeredType() {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

private:
    bool open_;
};

// Tells the window of `widget`, if any, that the file dialog opens or closed.
void postGaugeFilePicker(QWidget* widget, bool open);

}  // namespace vantelo
