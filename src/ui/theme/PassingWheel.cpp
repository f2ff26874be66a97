#include "ui/theme/PassingWheel.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace vantelo {
namespace {

class WheelPasser : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return false;
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->hasFocus()) return false;
        // Handled here and not accepted: the application offers it to the parents in turn.
        event->ignore();
        return true;
    }
};

}  // namespace

void passWheelUnlessFocused(QWidget* widget) {
    static WheelPasser* passer = new WheelPasser;
    widget->installEventFilter(passer);
    // A wheel must not take focus on its way past.
    if (widget->focusPolicy() == Qt::WheelFocus) widget->setFocusPolicy(Qt::StrongFocus);
}

}  // namespace vantelo
