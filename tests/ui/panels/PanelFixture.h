#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "model/Model.h"
#include "support/TempDir.h"

namespace vantelo::test {

inline constexpr Date origin{800000000};

// A Model fed by hand, with its clock, data root and settings in temporary folders so nothing
// of the user's is read or written, and XDG_CONFIG_HOME pointing there too.
class PanelFixture : public ::testing::Test {
protected:
    PanelFixture() {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        if (old) oldConfig_ = old;
        hadConfig_ = old != nullptr;
        ::setenv("XDG_CONFIG_HOME", (config_ / "").c_str(), 1);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(config_.path()));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(config_.path()));
    }
    ~PanelFixture() override {
        if (hadConfig_) {
            ::setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
    }

    // Settings written before the Model is made, as a previous run would have left them.
    void storeSettings(const std::string& ini) const { config_.write("Vantelo/Vantelo.conf", "[General]\n" + ini); }

    std::unique_ptr<Model> makeModel() {
        Model::Options options;
        options.clock = [now = now_] { return *now; };
        options.executable = "/nonexistent/vantelo";
        options.dataRoot = data_.path();
        return std::make_unique<Model>(options);
    }

    void setClock(double offset) { *now_ = origin + offset; }

    // Lets queued redraws run.
    static void settle() { QApplication::processEvents(); }

    TempDir config_;
    TempDir data_;
    std::shared_ptr<Date> now_ = std::make_shared<Date>(origin);

private:
    std::string oldConfig_;
    bool hadConfig_ = false;
};

// Texts of the visible labels and buttons below `root`, in layout order, leaving out whatever
// lies inside `skipped`.
inline std::vector<std::string> visibleTexts(const QWidget* root, std::vector<const QWidget*> skipped = {}) {
    std::vector<std::string> out;
    for (const QObject* child : root->findChildren<QObject*>()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (!widget || !widget->isVisibleTo(root)) continue;
        if (std::any_of(skipped.begin(), skipped.end(),
                        [&](const QWidget* skip) { return skip && (skip == widget || skip->isAncestorOf(widget)); }))
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) out.push_back(label->text().toStdString());
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            out.push_back(button->text().toStdString());
    }
    return out;
}

}  // namespace vantelo::test
