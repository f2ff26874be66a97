#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <functional>
#include <optional>
#include <string>

namespace vantelo::test {

// Runs events until done() holds; false after 20 s, which only a broken build reaches.
inline bool eventsUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(20000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

template <class W>
W* part(const QWidget& view, const char* name) {
    return view.findChild<W*>(QString::fromLatin1(name));
}

// The text of a label below view, or nothing while it is hidden there.
inline std::optional<std::string> line(const QWidget& view, const char* name) {
    const QLabel* label = part<QLabel>(view, name);
    if (!label || !label->isVisibleTo(&view)) return std::nullopt;
    return label->text().toStdString();
}

}  // namespace vantelo::test
