#include "ui/inspector/PanelSections.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "findings/Finding.h"
#include "findings/SectionSummary.h"
#include "findings/SystemRows.h"
#include "ui/inspector/PanelTexts.h"
#include "ui/theme/ActiveTheme.h"

namespace vantelo {
namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

QLabel* label(std::string_view text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* l = new QLabel(qs(text), parent);
    l->setFont(font);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// A label, a flexible space and the value on one line.
QWidget* row(const SummaryRow& r, const QFont& font, const InstrumentTheme& theme, QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("row"));
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(label(r.label, font, theme.muted, line));
    layout->addStretch(1);
    QLabel* value = label(r.value, font, theme.ink, line);
    value->setObjectName(QStringLiteral("value"));
    layout->addWidget(value);
    return line;
}

// The used share of the startup volume: a thin bar in the trace colour on the well.
class ShareBar : public QWidget {
public:
    ShareBar(double fraction, const InstrumentTheme& theme, QWidget* parent)
        : QWidget(parent), fraction_(std::clamp(fraction, 0.0, 1.0)), theme_(theme) {
        setFixedHeight(6);
        setAccessibleName(qs(diskGaugeLabel));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF track(0, 0, width(), height());
        const double r = std::min(theme_.radius, track.height() / 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme_.well);
        painter.drawRoundedRect(track, r, r);
        painter.setBrush(theme_.trace);
        painter.drawRoundedRect(QRectF(0, 0, track.width() * fraction_, track.height()), r, r);
    }

private:
    double fraction_;
    InstrumentTheme theme_;
};

QWidget* column(QWidget* parent = nullptr) {
    auto* w = new QWidget(parent);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    return w;
}

void addSystemRows(QVBoxLayout* layout, const Reading& reading, const InstrumentTheme& theme) {
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("systemRows"));
    auto* g = new QGridLayout(grid);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(18);
    g->setVerticalSpacing(6);
    const QFont font = captionFont(theme);
    int y = 0;
    for (const SystemRow& r : systemRows(reading)) {
        g->addWidget(row(r.left, font, theme, grid), y, 0);
        g->addWidget(row(r.right, font, theme, grid), y, 1);
        ++y;
    }
    layout->addWidget(grid);
}

void addCpu(QVBoxLayout* layout, const Reading& reading, const SectionContext& c) {
    const QFont font = bodyFont(c.theme);
    // The load chart, the core grid with the GPU line, the recent-minute disclosure and the
    // contributors table join this section as they are built.
    layout->addWidget(row({"User / system / idle", userSystemIdle(reading)}, font, c.theme, nullptr));
    if (const Reading* peak = peakReading(c.history)) {
        auto* button = new QPushButton(qs(peakLabel(*peak)));
        button->setObjectName(QStringLiteral("peakButton"));
        button->setFlat(true);
        button->setFont(font);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0; text-align: left; }")
                                  .arg(c.theme.trace.name()));
        const Date moment = peak->date;
        QObject::connect(button, &QPushButton::clicked, button, [select = c.select, moment] { select(moment); });
        layout->addWidget(button, 0, Qt::AlignLeft);
    }
}

void addMemory(QVBoxLayout* layout, const Reading& reading, const SectionContext& c) {
    // The used-memory chart and the resident-memory table join this section as they are built.
    for (const SummaryRow& r : memoryRows(reading)) layout->addWidget(row(r, bodyFont(c.theme), c.theme, nullptr));
}

void addDisk(QVBoxLayout* layout, const Reading& reading, const SectionContext& c) {
    const QFont font = bodyFont(c.theme);
    if (auto usage = diskUsage(reading)) {
        layout->addWidget(row({"Used / total", usage->usedTotal}, font, c.theme, nullptr));
        auto* share = new QWidget;
        auto* line = new QHBoxLayout(share);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(new ShareBar(usage->fraction, c.theme, share), 1);
        line->addWidget(label(usage->share, captionFont(c.theme), c.theme.muted, share));
        layout->addWidget(share);
    }
    // Each rate gets its line chart, and the folder usage view follows, as they are built.
    for (const SummaryRow& r : diskRateRows(reading)) layout->addWidget(row(r, font, c.theme, nullptr));
}

void addNetwork(QVBoxLayout* layout, const Reading& reading, const SectionContext& c) {
    const QFont font = bodyFont(c.theme);
    std::vector<SummaryRow> rows = networkRows(reading);
    // The cumulative totals close the list, after the links.
    const SummaryRow totals = rows.back();
    rows.pop_back();
    for (const SummaryRow& r : rows) layout->addWidget(row(r, font, c.theme, nullptr));
    // The latency line, per-link rate rows, the trace and the traffic list join as they are built.
    if (auto none = noLinksText(reading)) layout->addWidget(label(*none, font, c.theme.muted, nullptr));
    layout->addWidget(row(totals, font, c.theme, nullptr));
}

}  // namespace

QWidget* sectionFor(std::string_view view, const Reading& reading, const SectionContext& context) {
    QWidget* w = column();
    auto* layout = static_cast<QVBoxLayout*>(w->layout());
    if (view == "Overview") {
        addSystemRows(layout, reading, context.theme);
        addCpu(layout, reading, context);
    } else if (view == "CPU") {
        addCpu(layout, reading, context);
    } else if (view == "Network") {
        addNetwork(layout, reading, context);
    } else if (view == "Memory") {
        addMemory(layout, reading, context);
    } else if (view == "Disk Space") {
        addDisk(layout, reading, context);
    } else {
        delete w;
        return nullptr;
    }
    return w;
}

QWidget* waitingSection(const InstrumentTheme& theme) {
    QWidget* w = column();
    w->setObjectName(QStringLiteral("waiting"));
    auto* layout = static_cast<QVBoxLayout*>(w->layout());
    layout->addSpacing(40);
    auto* busy = new QProgressBar(w);
    busy->setRange(0, 0);  // indeterminate
    busy->setTextVisible(false);
    busy->setFixedSize(120, 6);
    layout->addWidget(busy, 0, Qt::AlignHCenter);
    QLabel* text = label(waitingText, bodyFont(theme), theme.muted, w);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    return w;
}

}  // namespace vantelo
