#include "PanelPictures.h"

#include <QApplication>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

#include "FixtureHistory.h"
#include "model/Model.h"
#include "ui/inspector/InspectorPanel.h"
#include "ui/inspector/PanelTexts.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/theme/InstrumentTheme.h"

namespace vantelo::gallery {
namespace {

std::string lowerDashed(std::string_view name) {
    std::string out;
    for (char c : name) out += c == ' ' ? '-' : char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

QImage render(QWidget& widget, qreal scale) {
    widget.ensurePolished();
    widget.adjustSize();
    QApplication::processEvents();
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

}  // namespace

std::vector<NamedPicture> panelPictures(const std::vector<Reading>& history, qreal scale) {
    std::vector<NamedPicture> out;
    Sandbox box;
    box.feed(history);
    InspectorPanel panel(box.model.get(), machine);
    for (bool dark : {false, true}) {
        box.model->setAppearance(dark ? "Dark" : "Light");
        for (const std::string& palette : InstrumentTheme::paletteNames()) {
            box.model->setPalette(palette);
            for (std::string_view view : inspectorViews) {
                box.model->setView(std::string(view));
                panel.refresh();
                out.push_back(
                    {"inspector-" + lowerDashed(view) + "-" + lowerDashed(palette) + (dark ? "-dark" : "-light"),
                     render(panel, scale)});
            }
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
    return out;
}

}  // namespace vantelo::gallery
