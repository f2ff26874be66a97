// The folder ranking and the latency line as the disk-space and network views hold them, in every
// palette and variant. Nothing is walked and nothing is pinged: the folder report is a stored one
// and the latency view's route and replies are canned.
#include <QApplication>
#include <QDeadlineTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <memory>

#include "PanelPictures.h"
#include "folders/FolderReportJson.h"
#include "ui/folders/FolderUsageView.h"
#include "ui/inspector/InspectorPanel.h"
#include "ui/latency/LatencyView.h"
#include "ui/theme/ActiveTheme.h"

namespace vantelo::gallery {
namespace {

constexpr int columnWidth = InspectorPanel::panelWidth - 2 * InspectorPanel::padding;

// The view on the panel's paper, as wide as the panel's column, with its padding around it.
QImage onPaper(QWidget& view, const InstrumentTheme& theme, qreal scale) {
    QWidget frame;
    frame.setAutoFillBackground(true);
    frame.setPalette(widgetPalette(theme, frame.palette()));
    auto* layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(InspectorPanel::padding, InspectorPanel::padding, InspectorPanel::padding,
                               InspectorPanel::padding);
    view.setFixedWidth(columnWidth);
    layout->addWidget(&view);
    view.show();  // a new parent hides a widget until it is shown again
    frame.ensurePolished();
    frame.adjustSize();
    QApplication::processEvents();
    QImage image(frame.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    frame.render(&image);
    view.setParent(nullptr);
    return image;
}

FolderReport storedReport() {
    return {Date::fromUnix(1781337600),  // a fixed afternoon, so pictures compare between runs
            {{"usr", 9'812'004'864},
             {"home", 5'231'980'544},
             {"var", 2'104'557'568},
             {"a-folder-whose-name-is-far-too-long-for-the-column-and-ends-in-an-ellipsis", 1'307'443'200},
             {"opt", 604'110'848}},
            412'345,
            17};
}

LatencyMonitor::Environment cannedNetwork() {
    LatencyMonitor::Environment e;
    e.currentRoute = [] { return ProbeRoute{"eth0", "192.168.1.1"}; };
    e.measure = [](const std::string& host, const std::string&, std::stop_token) {
        return host == LatencyMonitor::publicTarget ? EchoResult::reply(14.27) : EchoResult::reply(1.83);
    };
    e.now = [] { return Date::fromUnix(1781337600); };
    e.sleep = [](std::chrono::milliseconds, QObject*, std::function<void()>) {};
    return e;
}

}  // namespace

std::vector<NamedPicture> usagePictures(qreal scale) {
    std::vector<NamedPicture> out;
    QTemporaryDir config;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    QSettings store(QStringLiteral("Vantelo"), QStringLiteral("Vantelo"));
    store.setValue(FolderUsage::cacheKey,
                   QByteArray::fromStdString(encodeFolderReports({{"/", storedReport()}}).value_or("")));

    FolderUsage::Options options;
    options.root = [](FolderScope scope) { return scope == FolderScope::home ? "/nonexistent-home" : "/"; };
    FolderUsage usage(store, options);
    store.setValue(LatencyMonitor::enabledKey, true);

    for (bool dark : {false, true}) {
        for (const std::string& palette : InstrumentTheme::paletteNames()) {
            const InstrumentTheme theme(palette, dark);
            FolderUsageView folders(usage);
            folders.setTheme(theme);
            out.push_back({"folders-" + variantName(palette, dark), onPaper(folders, theme, scale)});

            LatencyView latency(cannedNetwork());
            latency.setTheme(theme);
            latency.measureFor("eth0", false);
            // Measuring needs the view on screen; the off-screen platform shows nothing anywhere.
            latency.show();
            QDeadlineTimer deadline(5000);
            while (!latency.monitor().measured() && !deadline.hasExpired()) QApplication::processEvents();
            out.push_back({"latency-" + variantName(palette, dark), onPaper(latency, theme, scale)});
        }
    }

    const InstrumentTheme theme("Phosphor", false);
    usage.setScope(FolderScope::home);
    FolderUsageView unscanned(usage);
    unscanned.setTheme(theme);
    out.push_back({"folders-unscanned", onPaper(unscanned, theme, scale)});
    store.setValue(LatencyMonitor::enabledKey, false);
    LatencyView off(cannedNetwork());
    off.setTheme(theme);
    out.push_back({"latency-off", onPaper(off, theme, scale)});
    return out;
}

}  // namespace vantelo::gallery
