#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// The folder table as shown: each visible row's name and allocated text.
inline std::vector<std::pair<std::string, std::string>> folderRows(const QWidget& view) {
    std::vector<std::pair<std::string, std::string>> out;
    if (!part<QWidget>(view, "folderTable")->isVisibleTo(&view)) return out;
    const auto names = view.findChildren<QLabel*>(QStringLiteral("folderName"));
    const auto sizes = view.findChildren<QLabel*>(QStringLiteral("folderSize"));
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i]->isVisibleTo(&view)) out.emplace_back(names[i]->text().toStdString(), sizes[i]->text().toStdString());
    return out;
}

}  // namespace vantelo::test
