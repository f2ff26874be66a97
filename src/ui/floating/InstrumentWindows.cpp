#include "ui/floating/InstrumentWindows.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "probes/ChipHardware.h"
#include "ui/floating/MeterPanel.h"
#include "ui/floating/PanelGeometry.h"

namespace vantelo {
namespace {

constexpr const char* snapTimerName = "snapTimer";

QTimer* snapTimer(const MeterPanel& panel) { return panel.findChild<QTimer*>(snapTimerName, Qt::FindDirectChildrenOnly); }

}  // namespace

InstrumentWindows::InstrumentWindows(Model* model, std::function<void()> inspect, QObject* parent)
    : InstrumentWindows(model, std::move(inspect), Options{}, parent) {}

InstrumentWindows::InstrumentWindows(Model* model, std::function<void()> inspect, Options options, QObject* parent)
    : QObject(parent), model_(model), inspect_(std::move(inspect)), options_(std::move(options)) {
    if (!options_.buttonsDown) options_.buttonsDown = &pointerButtonsDown;
    if (!options_.pointer) options_.pointer = [] { return QCursor::pos(); };
}

InstrumentWindows::~InstrumentWindows() {
    for (const Meter& meter : meters_) {
        meter.panel->removeEventFilter(this);
        delete meter.panel;
    }
}

MeterPanel* InstrumentWindows::panel(const Instrument& instrument) const {
    auto it = std::find_if(meters_.begin(), meters_.end(), [&](const Meter& m) { return m.instrument == instrument; });
    return it == meters_.end() ? nullptr : it->panel;
}

std::vector<QRect> InstrumentWindows::screenAreas() const {
    if (options_.screens) return options_.screens();
    std::vector<QRect> out;
    for (const QScreen* screen : QGuiApplication::screens()) out.push_back(screen->availableGeometry());
    return out;
}

MeterPanel& InstrumentWindows::open(const Instrument& instrument) {
    auto* panel = new MeterPanel(instrument.kind);
    const std::string processor =
        options_.processorName.empty() ? ChipHardware::current().name : options_.processorName;
    panel->setWindowTitle(QString::fromStdString(instrumentTitle(instrument, processor)));
    FloatingInstrument::Options content{options_.clock, options_.charts};
    panel->setContent(new FloatingInstrument(
        model_, instrument, inspect_, [panel] { panel->close(); }, content, panel));
    panel->adjustSize();

    const std::optional<QRect> area = screenUnder(options_.pointer(), screenAreas());
    if (meters_.empty()) {
        if (area) panel->move(centredOrigin(panel->frameGeometry().size(), *area));
    } else {
        // Beside the last panel rather than over it: a cascade would hide most of the panel the
        // user opened before.
        const QRect last = meters_.back().panel->frameGeometry();
        std::vector<QRect> open;
        for (const Meter& meter : meters_)
            if (meter.panel->isVisible()) open.push_back(meter.panel->frameGeometry());
        panel->move(area ? besideOrigin(last, panel->frameGeometry().size(), *area, open) : cascadedOrigin(last));
    }

    auto* timer = new QTimer(panel);
    timer->setObjectName(snapTimerName);
    timer->setSingleShot(true);
    timer->setInterval(options_.snapDelay);
    connect(timer, &QTimer::timeout, this, [this, panel] { snap(*panel); });
    connect(panel, &MeterPanel::closed, this, [this, panel] { closed(panel); });
    panel->installEventFilter(this);
    meters_.push_back({instrument, panel});
    return *panel;
}

MeterPanel& InstrumentWindows::show(const Instrument& instrument, std::optional<QPoint> point) {
    MeterPanel* existing = panel(instrument);
    MeterPanel& panel = existing ? *existing : open(instrument);
    if (point) panel.move(dropOrigin(*point));
    panel.show();
    // After showing, when the window manager may already have told the frame's size.
    if (const std::optional<QRect> area = screenUnder(point.value_or(options_.pointer()), screenAreas())) {
        const QRect frame = panel.frameGeometry();
        const QRect inside = constrained(frame, *area);
        if (inside != frame) panel.move(inside.topLeft());
    }
    panel.raise();
    snap(panel);
    return panel;
}

bool InstrumentWindows::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Move) {
        if (auto* panel = qobject_cast<MeterPanel*>(watched)) scheduleSnap(*panel);
    }
    return QObject::eventFilter(watched, event);
}

void InstrumentWindows::scheduleSnap(MeterPanel& panel) {
    if (QTimer* timer = snapTimer(panel)) timer->start();
}

bool InstrumentWindows::snapPending(const MeterPanel& panel) const {
    const QTimer* timer = snapTimer(panel);
    return timer && timer->isActive();
}

void InstrumentWindows::snap(MeterPanel& panel) {
    if (!panel.isVisible()) return;
    if (panel.moving() || options_.buttonsDown()) {
        scheduleSnap(panel);
        return;
    }
    std::vector<Neighbour> others;
    for (const Meter& meter : meters_)
        if (meter.panel != &panel) others.push_back({meter.panel->frameGeometry(), meter.panel->isVisible()});
    if (const std::optional<QPoint> origin = snappedOrigin(panel.frameGeometry(), others)) {
        if (*origin != panel.frameGeometry().topLeft()) panel.move(*origin);
    }
}

void InstrumentWindows::closed(MeterPanel* panel) {
    auto it = std::find_if(meters_.begin(), meters_.end(), [&](const Meter& m) { return m.panel == panel; });
    if (it == meters_.end()) return;
    if (QTimer* timer = snapTimer(*panel)) timer->stop();
    panel->removeEventFilter(this);
    meters_.erase(it);
    panel->deleteLater();
}

}  // namespace vantelo
