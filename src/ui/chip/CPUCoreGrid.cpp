#include "ui/chip/CPUCoreGrid.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "probes/BankClock.h"
#include "ui/chip/ChipFonts.h"
#include "ui/chip/ChipTexts.h"

namespace vantelo {
namespace {

constexpr double partGap = 4;  // between a cell's text line and its bar
constexpr double barHeight = 3;
constexpr double bankGap = 8;

}  // namespace

CPUCoreGrid::CPUCoreGrid(QWidget* parent) : PlannedView(false, parent) {
    setObjectName(QStringLiteral("coreGrid"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

int CPUCoreGrid::columnsFor(double width, int wanted) {
    const int fit = int(std::floor((width + spacing) / (minimumCellWidth + spacing)));
    return std::max(1, std::min(wanted > 0 ? wanted : fit, fit));
}

ChipPlan CPUCoreGrid::planFor(const Reading& reading, const InstrumentTheme& skin, int columns,
                              const ChipHardware& chip, double width) {
    ChipPlan plan;
    plan.skin = skin;
    const QFont base = chipFont(skin, 10, QFont::Normal);
    const QFont mono = themeFont(FontDesign::Monospaced, 10, QFont::Normal);
    const QFont heading = chipTitleFont(skin, 11);
    double y = 0;
    if (reading.cores.empty()) {
        const double h = lineHeight(base);
        plan.texts.push_back({QRectF(0, 0, width, h), qtext(noCoresText), base, skin.muted});
        y = h;
    }
    const int cols = columnsFor(width, columns);
    const double cellWidth = (width - (cols - 1) * spacing) / cols;
    const double line = std::max(lineHeight(base), lineHeight(mono));
    const double cellHeight = line + partGap + barHeight;
    for (const CoreBank& bank : chip.groups(reading.cores.size())) {
        if (bank.ids.empty()) continue;
        if (y > 0) y += bankGap;
        const double h = std::max(lineHeight(heading), lineHeight(base));
        const QString clock = qtext(bankClockText(bank, reading));
        const double clockWidth = advance(base, clock);
        const QRectF clockRect(width - clockWidth, y, clockWidth, h);
        plan.texts.push_back({clockRect, clock, base, skin.ink, Qt::AlignRight | Qt::AlignVCenter});
        plan.help.push_back({clockRect, qtext(bankClockHelp(bank, reading))});
        const QString title = QFontMetricsF(heading).elidedText(qtext(titleText(bank.title, skin.name)), Qt::ElideRight,
                                                                std::max(0.0, width - clockWidth - 6));
        plan.texts.push_back({QRectF(0, y, width - clockWidth - 6, h), title, heading, skin.ink});
        y += h + spacing;
        for (std::size_t i = 0; i < bank.ids.size(); ++i) {
            const int id = bank.ids[i];
            const double x = double(i % std::size_t(cols)) * (cellWidth + spacing);
            const double top = y + double(i / std::size_t(cols)) * (cellHeight + spacing);
            const double load = coreLoad(reading, id).value_or(0);
            const QString number = qtext(coreNumberText(id)), value = qtext(loadText(load));
            const double numberWidth = advance(base, number), valueWidth = advance(mono, value);
            const double left = x + std::max(0.0, (cellWidth - numberWidth - 2 - valueWidth) / 2);
            plan.texts.push_back({QRectF(left, top, numberWidth, line), number, base, skin.muted});
            plan.texts.push_back({QRectF(left + numberWidth + 2, top, valueWidth, line), value, mono, skin.ink});
            const QRectF track(x, top + line + partGap, cellWidth, barHeight);
            plan.shapes.push_back({track, skin.rule});
            const double filled = cellWidth * (std::isnan(load) ? 0.0 : std::clamp(load, 0.0, 100.0)) / 100;
            plan.shapes.push_back({QRectF(track.topLeft(), QSizeF(filled, barHeight)), skin.trace});
            plan.cells.push_back({id, QRectF(x, top, cellWidth, cellHeight)});
            plan.rows.push_back({QRectF(x, top, cellWidth, cellHeight), qtext(gridCellLabel(id)), value});
        }
        const std::size_t gridRows = (bank.ids.size() + std::size_t(cols) - 1) / std::size_t(cols);
        y += double(gridRows) * cellHeight + double(gridRows - 1) * spacing;
    }
    plan.size = QSizeF(width, std::ceil(y));
    return plan;
}

void CPUCoreGrid::setInput(Reading reading, InstrumentTheme skin, int columns, ChipHardware chip) {
    reading_ = std::move(reading);
    skin_ = std::move(skin);
    columns_ = columns;
    chip_ = std::move(chip);
    replan();
}

ChipPlan CPUCoreGrid::planAt(double width) const { return planFor(reading_, skin_, columns_, chip_, width); }

}  // namespace vantelo
