#include "PanelPictures.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

#include "FixtureHistory.h"
#include "model/Model.h"
#include "ui/inspector/CpuSection.h"
#include "ui/inspector/InspectorPanel.h"
#include "ui/inspector/PanelTexts.h"
#include "ui/inspector/RecentMinuteView.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/theme/InstrumentTheme.h"

namespace vantelo::gallery {

std::string lowerDashed(std::string_view name) {
    std::string out;
    for (char c : name) out += c == ' ' ? '-' : char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string variantName(std::string_view palette, bool dark) {
    return lowerDashed(palette) + (dark ? "-dark" : "-light");
}

namespace {

QImage render(QWidget& widget, qreal scale) {
    widget.ensurePolished();
    widget.adjustSize();
    // Shown on the offscreen platform, so every layout settles as it would on a screen.
    widget.show();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    QImage image(widget.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

// A Model with its settings and data in a temporary folder, so drawing never touches the user's.
struct Sandbox {
    QTemporaryDir folder;
    std::shared_ptr<Date> now = std::make_shared<Date>(Date::fromUnix(0));
    std::unique_ptr<Model> model;

    Sandbox() {
        const QString config = folder.filePath(QStringLiteral("config"));
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
        Model::Options options;
        options.clock = [now = now] { return *now; };
        options.executable = "/nonexistent/vantelo";
        options.dataRoot = folder.filePath(QStringLiteral("data")).toStdString();
        model = std::make_unique<Model>(options);
    }
    void feed(const std::vector<Reading>& history) {
        *now = history.back().date;
        model->merge(history);
    }
};

const InspectorPanel::Machine machine{8, 16ull << 30};

// Disk writes above this stand out as a spike in the fixture history.
constexpr double diskSpike = 1e7;

// The recent minute's slot of the newest Reading whose disk writes stand out.
int diskSpikeSlot(const std::vector<Reading>& history) {
    const MinuteEvidence minute = MinuteEvidence::from(history, history.back().date);
    for (int slot = MinuteEvidence::slotCount - 1; slot >= 0; --slot) {
        const auto written = minute.value(Signal::write, slot);
        if (written && *written > diskSpike) return slot;
    }
    return MinuteEvidence::slotCount - 1;
}

// The date of the newest Reading whose disk writes stand out.
Date diskSpikeDate(const std::vector<Reading>& history) {
    for (auto it = history.rbegin(); it != history.rend(); ++it)
        if (it->diskWrite && *it->diskWrite > diskSpike) return it->date;
    return history.back().date;
}

}  // namespace

std::vector<NamedPicture> panelPictures(const std::vector<Reading>& history, qreal scale) {
    std::vector<NamedPicture> out;
    Sandbox box;
    box.feed(history);
    InspectorPanel panel(box.model.get(), machine);
    // The scrubbed pictures show the moment a third of the way into the history.
    const Date past = history[history.size() / 3].date;
    auto* column = panel.findChild<QScrollArea*>(QStringLiteral("column"));
    for (bool dark : {false, true}) {
        box.model->setAppearance(dark ? "Dark" : "Light");
        for (const std::string& palette : InstrumentTheme::paletteNames()) {
            box.model->setPalette(palette);
            const std::string variant = "-" + variantName(palette, dark);
            for (std::string_view view : inspectorViews) {
                box.model->setView(std::string(view));
                for (bool scrubbed : {false, true}) {
                    box.model->setSelection(scrubbed ? std::optional(past) : std::nullopt);
                    panel.refresh();
                    out.push_back({"inspector-" + lowerDashed(view) + variant + (scrubbed ? "-scrubbed" : ""),
                                   render(panel, scale)});
                }
            }
            // The Disk Space view at the newest disk spike: who wrote it heads the contributors.
            box.model->setView("Disk Space");
            box.model->setSelection(diskSpikeDate(history));
            panel.refresh();
            out.push_back({"inspector-disk-space-spike" + variant, render(panel, scale)});
            // The recent minute open, scrolled into view, with the cursor moved back in the minute.
            box.model->setView("CPU");
            box.model->setSelection(std::nullopt);
            panel.cpuSection()->setShowingMinute(true);
            panel.refresh();
            render(panel, scale);
            RecentMinuteView* minute = panel.cpuSection()->minute();
            column->verticalScrollBar()->setValue(minute->mapTo(column->widget(), QPoint(0, 0)).y() - 24);
            minute->slider()->setValue(22);
            out.push_back({"inspector-minute" + variant, render(panel, scale)});
            // The cursor on the newest disk spike, whose writer the minute names.
            minute->slider()->setValue(diskSpikeSlot(history));
            out.push_back({"inspector-minute-disk-spike" + variant, render(panel, scale)});
            panel.cpuSection()->setShowingMinute(false);
            column->verticalScrollBar()->setValue(0);
        }
    }
    box.model->setAppearance("Light");
    box.model->setPalette("Phosphor");
    box.model->setView("CPU");
    *box.now = history.back().date + 10;
    box.model->watchdogTick();
    panel.refresh();
    out.push_back({"inspector-stale", render(panel, scale)});

    Sandbox empty;
    InspectorPanel waiting(empty.model.get(), machine);
    out.push_back({"inspector-no-reading", render(waiting, scale)});

    SettingsWindow& settings = SettingsWindow::shared(*empty.model);
    const char* panes[] = {"settings-appearance", "settings-menu-bar", "settings-wishes"};
    for (int i = 0; i < 3; ++i) {
        settings.tabs().setCurrentIndex(i);
        out.push_back({panes[i], render(settings, scale)});
    }
    // Every pane in every palette, with readings: the window a user opens from a running program.
    SettingsWindow& live = SettingsWindow::shared(*box.model);
    for (bool dark : {false, true}) {
        for (const std::string& palette : InstrumentTheme::paletteNames()) {
            box.model->setPalette(palette);
            box.model->setAppearance(dark ? "Dark" : "Light");
            for (int i = 0; i < 3; ++i) {
                live.tabs().setCurrentIndex(i);
                out.push_back({std::string(panes[i]) + "-" + variantName(palette, dark), render(live, scale)});
            }
        }
    }
    return out;
}

}  // namespace vantelo::gallery
