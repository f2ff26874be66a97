#include "ui/chip/ChipPlan.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

// The minute has a member named `slots`, which Qt's keyword macro would swallow; this file
// declares no Qt slots.
#undef slots
#include "findings/ChipMinute.h"
#include "probes/BankClock.h"
#include "probes/ChipLayout.h"
#include "ui/chip/ChipFonts.h"
#include "ui/chip/ChipTexts.h"
#include "ui/chip/GPUReadout.h"

namespace vantelo {
namespace {

// A narrow cell's number steps down a size at a time until it fits, rather than spilling over its
// neighbour; seven points is the floor of legibility.
QFont fitted(QFont font, const QString& text, double width) {
    while (font.pixelSize() > 7 && advance(font, text) > width) font.setPixelSize(font.pixelSize() - 1);
    return font;
}

QString elided(const QFont& font, const QString& text, double width) {
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, std::max(width, 0.0));
}

constexpr double headerGap = 5;
constexpr double closeSize = 14;
constexpr double markSize = 5;
constexpr double checkSize = 9;

// The header line, left to right: title, load, flexible space, then the right-hand items.
double placeHeader(ChipPlan& plan, const ChipViewInput& in, const ChipMinute& minute, double width) {
    const InstrumentTheme& skin = in.skin;
    const QFont titleFont = chipTitleFont(skin, in.mini ? 11 : 12);
    const QFont loadFont = chipFont(skin, in.mini ? 10 : 11, QFont::Bold);
    const QFont base = chipFont(skin, 10, QFont::Normal);
    double height = std::max(lineHeight(titleFont), lineHeight(loadFont));
    if (in.closable) height = std::max(height, closeSize);

    // The right-hand items first, so the title knows what is left for it.
    struct Right {
        double width;
        enum { close, resumed, live, check } kind;
    };
    std::vector<Right> right;
    const QString resumed = minute.missingSeconds ? qtext(resumedText(*minute.missingSeconds)) : QString();
    const bool noteGap = !in.mini && !in.stale && !resumed.isEmpty();
    if (in.closable) right.push_back({closeSize, Right::close});
    if (noteGap) right.push_back({advance(base, resumed), Right::resumed});
    if (!in.mini && !in.stale && !in.past) right.push_back({markSize + 3 + advance(base, qtext(liveText)), Right::live});
    if (in.mini && in.selected) right.push_back({checkSize, Right::check});
    auto widthOf = [&] {
        double sum = 0;
        for (const Right& r : right) sum += r.width + headerGap;
        return sum;
    };

    const QString load = qtext(loadText(in.reading.cpu));
    const bool badge = skin.name == "Graphite" && !in.stale;
    const double loadWidth = advance(loadFont, load) + (badge ? 6 : 0);
    const QString wholeTitle = qtext(titleText(in.mini ? skin.name : in.chip.name, skin.name));
    // A long processor name would lose its model to the gap note: the note then takes a line of its
    // own under the header, at its right end.
    const bool noteBelow =
        noteGap && advance(titleFont, wholeTitle) > width - loadWidth - headerGap - widthOf() &&
        std::erase_if(right, [](const Right& r) { return r.kind == Right::resumed; }) > 0;
    const double rightWidth = widthOf();
    const QString title = elided(titleFont, wholeTitle, width - loadWidth - headerGap - rightWidth);
    const double titleWidth = advance(titleFont, title);
    plan.texts.push_back({QRectF(0, 0, titleWidth, height), title, titleFont, skin.ink});
    const QRectF loadRect(titleWidth + headerGap, 0, loadWidth, height);
    if (badge) {
        const double h = lineHeight(loadFont);
        plan.shapes.push_back({QRectF(loadRect.left(), (height - h) / 2, loadWidth, h), skin.ink});
    }
    plan.texts.push_back({loadRect, load, loadFont,
                          badge      ? skin.paper
                          : in.stale ? skin.muted
                                     : skin.ink,
                          Qt::AlignCenter});

    double x = width - rightWidth + headerGap;
    for (const Right& r : right) {
        switch (r.kind) {
            case Right::close:
                plan.close = QRectF(x, (height - closeSize) / 2, closeSize, closeSize);
                break;
            case Right::resumed:
                plan.texts.push_back({QRectF(x, 0, r.width, height), resumed, base, skin.muted});
                break;
            case Right::live: {
                const bool square = skin.name == "Phosphor" || skin.name == "Cobalt";
                plan.shapes.push_back(
                    {QRectF(x, (height - markSize) / 2, markSize, markSize), skin.trace, square ? 0.0 : 3.0});
                plan.texts.push_back(
                    {QRectF(x + markSize + 3, 0, r.width - markSize - 3, height), qtext(liveText), base, skin.ink});
                break;
            }
            case Right::check:
                plan.checkmark = QRectF(x, (height - checkSize) / 2, checkSize, checkSize);
                break;
        }
        x += r.width + headerGap;
    }
    if (noteBelow) {
        const double line = lineHeight(base);
        plan.texts.push_back(
            {QRectF(0, height + 2, width, line), resumed, base, skin.muted, Qt::AlignRight | Qt::AlignVCenter});
        return height + 2 + line;
    }
    return height;
}

// One layout row: on a bank's first row its bank line, then the cells. Returns the row's bottom.
double placeRow(ChipPlan& plan, const ChipViewInput& in, const ChipMinute& minute, const ChipLayout::Row& row,
                double top, double width, double spacing, bool dense) {
    const InstrumentTheme& skin = in.skin;
    const Reading& reading = in.reading;
    const QFont base = chipFont(skin, 10, QFont::Normal);
    double y = top;
    if (row.first) {
        const QFont bankFont = chipTitleFont(skin, in.mini ? 9 : 11);
        const double height = std::max(lineHeight(bankFont), lineHeight(base));
        const QString clock = qtext(bankClockText(row.bank, reading));
        const double clockWidth = advance(base, clock);
        const QRectF clockRect(width - clockWidth, y, clockWidth, height);
        plan.texts.push_back({clockRect, clock, base, skin.ink, Qt::AlignRight | Qt::AlignVCenter});
        plan.help.push_back({clockRect, qtext(bankClockHelp(row.bank, reading))});
        const QString count = in.mini ? QString() : qtext(coreCountText(row.bank.ids.size()));
        const double countWidth = count.isEmpty() ? 0 : advance(base, count) + headerGap;
        const QString title =
            elided(bankFont, qtext(titleText(row.bank.title, skin.name)), width - clockWidth - headerGap - countWidth);
        const double titleWidth = advance(bankFont, title);
        plan.texts.push_back({QRectF(0, y, titleWidth, height), title, bankFont, skin.ink});
        if (!count.isEmpty())
            plan.texts.push_back(
                {QRectF(titleWidth + headerGap, y, countWidth - headerGap, height), count, base, skin.muted});
        y += height + spacing;
    }

    const QFont number = themeFont(FontDesign::Monospaced, 9, QFont::Normal);
    const QFont loadFont = chipFont(skin, in.mini || dense ? 10 : 12, QFont::Bold);
    const double topLine = std::max(lineHeight(loadFont), in.mini ? 0.0 : lineHeight(number));
    const double stripHeight = in.mini || dense ? 11 : 17;
    const double pad = in.mini ? 1 : 3;
    // A bank's cells share the width as its widest row needs, so a small bank gets wide strips and
    // the rows of a large one stay aligned in columns.
    const double columns = double(std::clamp<std::size_t>(row.bank.ids.size(), 1, ChipPlan::columns));
    const double cellWidth = (width - (columns - 1) * spacing) / columns;
    const double stripRadius = std::min(skin.radius, 2.0);
    for (std::size_t j = 0; j < row.ids.size(); ++j) {
        const int id = row.ids[j];
        const double x = double(j) * (cellWidth + spacing);
        const QRectF line(x + pad, y, cellWidth - 2 * pad, topLine);
        double room = line.width();
        if (!in.mini) {
            const QString n = qtext(coreNumberText(id));
            plan.texts.push_back({line, n, number, skin.muted});
            room -= advance(number, n) + 2;
        }
        const auto value = coreLoad(reading, id);
        const QString load = value ? qtext(roundLoadText(*value)) : QStringLiteral("\u2014");
        plan.texts.push_back({line, load, fitted(loadFont, load, room), in.stale ? skin.muted : skin.ink,
                              (in.mini ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter});
        ChipStrip strip{std::vector<std::optional<double>>(ChipStrip::slotCount), skin, false};
        for (int k = 0; k < ChipStrip::slotCount; ++k)
            if (const auto& slot = minute.slots[std::size_t(k)]) strip.values[std::size_t(k)] = coreLoad(*slot, id);
        const QRectF stripRect(x, y + topLine + 2, cellWidth, stripHeight);
        plan.shapes.push_back({stripRect, skin.well, stripRadius});
        plan.strips.push_back({stripRect, std::move(strip), in.stale ? 0.5 : 1.0});
        plan.cells.push_back({id, QRectF(x, y, cellWidth, stripRect.bottom() - y)});
    }
    y += topLine + 2 + stripHeight;
    plan.rows.push_back({QRectF(0, top, width, y - top), qtext(rowAccessibleText(row, reading))});
    return y;
}

double placeGpu(ChipPlan& plan, const ChipViewInput& in, const ChipMinute& minute, double top, double width) {
    const InstrumentTheme& skin = in.skin;
    const GPUReadout readout{in.reading.gpu, skin, in.chip.gpuCores};
    const double pad = 4, inner = width - 2 * pad;
    const auto shapeIndex = plan.shapes.size();
    plan.shapes.push_back({});  // the well, sized once the block's height is known
    double y = top + pad;
    const double line = std::max(lineHeight(readout.titleFont()), lineHeight(readout.valueFont()));
    plan.texts.push_back({QRectF(pad, y, inner, line), readout.title(), readout.titleFont(), skin.ink});
    plan.texts.push_back({QRectF(pad, y, inner, line), readout.value(), readout.valueFont(),
                          readout.valueColour(in.stale), Qt::AlignRight | Qt::AlignVCenter});
    y += line + 3;
    ChipStrip strip{std::vector<std::optional<double>>(ChipStrip::slotCount), skin, true};
    for (int k = 0; k < ChipStrip::slotCount; ++k)
        if (const auto& slot = minute.slots[std::size_t(k)]) strip.values[std::size_t(k)] = slot->gpu;
    const QRectF stripRect(pad, y, inner, 17);
    plan.gpuStrip = ChipPlan::Spot{stripRect, qtext(gpuHistoryLabel), qtext(stripValueText(strip.values))};
    plan.strips.push_back({stripRect, std::move(strip), in.stale ? 0.5 : 1.0});
    y += stripRect.height() + 3;
    const QFont axis = themeFont(FontDesign::Monospaced, 9, QFont::Normal);
    const double axisHeight = lineHeight(axis);
    plan.texts.push_back({QRectF(pad, y, inner, axisHeight), qtext(axisStartText), axis, skin.muted});
    plan.texts.push_back(
        {QRectF(pad, y, inner, axisHeight), qtext(axisEndText), axis, skin.muted, Qt::AlignRight | Qt::AlignVCenter});
    y += axisHeight + pad;
    plan.shapes[shapeIndex] = {QRectF(0, top, width, y - top), skin.well, skin.radius};
    return y;
}

}  // namespace

ChipPlan ChipPlan::of(const ChipViewInput& in) {
    ChipPlan plan;
    plan.skin = in.skin;
    const double width = in.mini ? miniWidth : fullWidth;
    const double spacing = in.mini ? 3 : 4;
    const ChipMinute minute =
        in.frames ? ChipMinute::frames(*in.frames, in.end.value_or(in.reading.date)) : ChipMinute{};
    ChipLayout layout = ChipLayout::of(in.chip.groups(in.reading.cores.size()));
    if (in.mini && layout.rows.size() > 1) layout.rows.resize(1);
    const bool dense = !in.mini && layout.rows.size() > denseRows;

    double y = placeHeader(plan, in, minute, width) + spacing;
    const bool graphite = in.skin.name == "Graphite";
    const double rule = graphite ? 2 : 1;
    plan.shapes.push_back({QRectF(0, y, width, rule), graphite ? in.skin.ink : in.skin.rule});
    y += rule;
    for (const ChipLayout::Row& row : layout.rows)
        y = placeRow(plan, in, minute, row, y + spacing, width, spacing, dense);
    if (!in.mini) y = placeGpu(plan, in, minute, y + spacing, width);
    plan.size = QSizeF(width, std::ceil(y));
    return plan;
}

const ChipPlan::Text* ChipPlan::text(const QString& content) const {
    for (const Text& t : texts)
        if (t.text == content) return &t;
    return nullptr;
}

void ChipPlan::paint(QPainter& painter) const {
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    for (const Shape& s : shapes) {
        if (s.radius > 0) {
            painter.setBrush(s.colour);
            const double r = std::min({s.radius, s.rect.width() / 2, s.rect.height() / 2});
            painter.drawRoundedRect(s.rect, r, r);
        } else {
            painter.fillRect(s.rect, s.colour);
        }
    }
    for (const Strip& s : strips) s.strip.draw(painter, s.rect, s.opacity);
    for (const Text& t : texts) {
        painter.setFont(t.font);
        painter.setPen(t.colour);
        painter.drawText(t.rect, int(t.align), t.text);
    }
    if (close) {
        // The filled circle with a cross cut out of it.
        painter.setPen(Qt::NoPen);
        painter.setBrush(skin.muted);
        painter.drawEllipse(close->adjusted(1, 1, -1, -1));
        painter.setPen(QPen(skin.paper, 1.5, Qt::SolidLine, Qt::RoundCap));
        const QRectF x = close->adjusted(4.5, 4.5, -4.5, -4.5);
        painter.drawLine(x.topLeft(), x.bottomRight());
        painter.drawLine(x.topRight(), x.bottomLeft());
    }
    if (checkmark) {
        QPainterPath tick;
        const QRectF& c = *checkmark;
        tick.moveTo(c.left() + c.width() * 0.1, c.top() + c.height() * 0.55);
        tick.lineTo(c.left() + c.width() * 0.4, c.top() + c.height() * 0.85);
        tick.lineTo(c.left() + c.width() * 0.95, c.top() + c.height() * 0.15);
        painter.setPen(QPen(skin.ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    }
    painter.restore();
}

}  // namespace vantelo
