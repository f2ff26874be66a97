#include "ui/inspector/RecentMinuteView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "findings/Signal.h"
#include "ui/inspector/SummaryLine.h"
#include "ui/theme/Accessibility.h"
#include "ui/theme/ActiveTheme.h"
#include "ui/theme/PassingWheel.h"

namespace vantelo {

// The seven rows in one painted widget: label, bars and the value at the cursor per row.
class RecentMinuteView::Rows : public QWidget {
public:
    static constexpr int gap = 6;
    static constexpr int rowGap = 3;

    explicit Rows(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); }

    void setContent(const MinuteEvidence* evidence, int index, const InstrumentTheme& theme) {
        evidence_ = evidence;
        index_ = index;
        theme_ = &theme;
        setFixedHeight(int(allSignals.size()) * (rowHeight() + rowGap) - rowGap);
        update();
    }

    int rowHeight() const { return std::max(barHeight, fontMetrics().height()); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!evidence_ || !theme_) return;
        QPainter painter(this);
        QFont regular = font(), bold = font();
        bold.setWeight(QFont::DemiBold);
        const int line = rowHeight();
        const int barsLeft = labelWidth + gap;
        const double barsWidth = std::max(width() - barsLeft - gap - valueWidth, 30);
        const int valueLeft = barsLeft + int(barsWidth) + gap;
        int y = 0;
        for (Signal signal : allSignals) {
            const std::vector<std::optional<double>> values = evidence_->values(signal);
            const double ceiling = evidence_->ceiling(signal);
            painter.setFont(regular);
            painter.setPen(theme_->muted);
            painter.drawText(QRect(0, y, labelWidth, line), Qt::AlignLeft | Qt::AlignVCenter,
                             painter.fontMetrics().elidedText(QString::fromUtf8(signalLabel(signal).data()),
                                                              Qt::ElideRight, labelWidth));
            const double barsTop = y + (line - barHeight) / 2.0;
            painter.fillRect(QRectF(barsLeft, barsTop, barsWidth, barHeight), theme_->well);
            for (int slot = 0; slot < MinuteEvidence::slotCount; ++slot) {
                const auto bar = signalBar(signal, slot, values[std::size_t(slot)], ceiling, barsWidth, barHeight);
                if (!bar) continue;
                const QColor colour = bar->colour == Alert::none ? theme_->trace : alertColour(bar->colour, *theme_);
                painter.fillRect(QRectF(barsLeft + bar->x, barsTop + barHeight - bar->height, bar->width, bar->height),
                                 colour);
            }
            painter.fillRect(QRectF(barsLeft + cursorX(index_, barsWidth) - 0.5, barsTop, 1, barHeight), theme_->ink);

            const std::optional<double> value = values[std::size_t(index_)];
            const Alert alert = signalAlert(signal, value);
            painter.setFont(alert == Alert::none ? regular : bold);
            painter.setPen(alert == Alert::none ? theme_->ink : alertColour(alert, *theme_));
            painter.drawText(QRect(valueLeft, y, valueWidth, line), Qt::AlignRight | Qt::AlignVCenter,
                             QString::fromStdString(signalText(signal, value)));
            y += line + rowGap;
        }
    }

private:
    const MinuteEvidence* evidence_ = nullptr;
    const InstrumentTheme* theme_ = nullptr;
    int index_ = MinuteEvidence::slotCount - 1;
};

QColor RecentMinuteView::alertColour(Alert alert, const InstrumentTheme& theme) {
    const bool dark = theme.paper.lightness() < 128;
    if (alert == Alert::red) return dark ? QColor(0xFF, 0x45, 0x3A) : QColor(0xD7, 0x00, 0x15);
    if (alert == Alert::orange) return dark ? QColor(0xFF, 0x9F, 0x0A) : QColor(0xC9, 0x34, 0x00);
    return theme.trace;
}

namespace {

// A caption on the left and its value on the right, in a row of their own.
QWidget* captionRow(QWidget* parent, const QString& caption, const char* valueName, QLabel*& captionLabel,
                    QLabel*& value) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    captionLabel = new QLabel(caption, row);
    value = sectionLabel(row, valueName);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(captionLabel);
    layout->addStretch(1);
    layout->addWidget(value);
    return row;
}

}  // namespace

RecentMinuteView::RecentMinuteView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("recentMinute"));
    setToolTip(QString::fromUtf8(RecentMinute::help.data(), qsizetype(RecentMinute::help.size())));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 5, 0, 5);
    layout->setSpacing(4);

    auto* header = new QHBoxLayout;
    heading_ =
        new QLabel(QString::fromUtf8(RecentMinute::heading.data(), qsizetype(RecentMinute::heading.size())), this);
    resume_ = new QPushButton(QStringLiteral("Resume"), this);
    resume_->setObjectName(QStringLiteral("resume"));
    time_ = sectionLabel(this, "minuteTime");
    header->addWidget(heading_);
    header->addStretch(1);
    header->addWidget(resume_);
    header->addWidget(time_);
    layout->addLayout(header);

    rows_ = new Rows(this);
    layout->addWidget(rows_);

    auto* sliderRow = new QHBoxLayout;
    sliderRow->setSpacing(6);
    earlier_ = new QLabel(QStringLiteral("Earlier"), this);
    earlier_->setFixedWidth(labelWidth);
    earlier_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    slider_ = new QSlider(Qt::Horizontal, this);
    // Before any other setter: with a screen reader on, the first change already fixes how the
    // slider is read.
    readValueAsDescription(slider_);
    slider_->setObjectName(QStringLiteral("inspectSample"));
    slider_->setRange(0, MinuteEvidence::slotCount - 1);
    slider_->setSingleStep(1);
    slider_->setPageStep(5);
    slider_->setValue(MinuteEvidence::slotCount - 1);
    slider_->setAccessibleName(QStringLiteral("Inspect sample"));
    // A wheel on its way down the page would otherwise scrub and freeze the minute.
    passWheelUnlessFocused(slider_);
    latest_ = new QLabel(this);
    latest_->setObjectName(QStringLiteral("minuteLatest"));
    sliderRow->addWidget(earlier_);
    sliderRow->addWidget(slider_, 1);
    sliderRow->addWidget(latest_);
    layout->addLayout(sliderRow);

    peak_ = new QPushButton(this);
    peak_->setObjectName(QStringLiteral("peakDelay"));
    layout->addWidget(peak_, 0, Qt::AlignLeft);

    note_ = sectionLabel(this, "minuteNote");
    layout->addWidget(note_);
    divider_ = new QFrame(this);
    divider_->setFrameShape(QFrame::HLine);
    divider_->setFixedHeight(1);
    layout->addWidget(divider_);
    top_ = captionRow(this, QStringLiteral("Top CPU"), "minuteContributors", topLabel_, contributors_);
    layout->addWidget(top_);
    writer_ = captionRow(this, QStringLiteral("Top disk writer"), "minuteDiskWriter", writerLabel_, topWriter_);
    layout->addWidget(writer_);

    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        minute_.inspect(value, shown_);
        shown_ = minute_.evidence({}, shown_.end);
        render();
    });
    connect(peak_, &QPushButton::clicked, this, [this] {
        minute_.inspectPeak(shown_);
        shown_ = minute_.evidence({}, shown_.end);
        render();
    });
    connect(resume_, &QPushButton::clicked, this, [this] {
        minute_.resume();
        render();
        emit resumed();
    });
    applyTheme(theme_);
}

void RecentMinuteView::applyTheme(const InstrumentTheme& theme) {
    theme_ = theme;
    const QFont caption = captionFont(theme);
    QFont headline = bodyFont(theme);
    headline.setWeight(QFont::DemiBold);
    setFont(caption);
    heading_->setFont(headline);
    setTextColour(heading_, theme.ink);
    for (QLabel* l : {time_, note_, contributors_, latest_, earlier_, topLabel_, writerLabel_, topWriter_})
        l->setFont(caption);
    setTextColour(time_, theme.ink);
    setTextColour(contributors_, theme.ink);
    setTextColour(topWriter_, theme.ink);
    for (QLabel* l : {earlier_, latest_, topLabel_, writerLabel_}) setTextColour(l, theme.muted);
    styleLinkButton(resume_, theme, caption);
    styleLinkButton(peak_, theme, caption);
    rows_->setFont(caption);
    divider_->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(theme.rule.name()));
    slider_->setPalette(widgetPalette(theme, slider_->palette()));
    render();
}

void RecentMinuteView::showMinute(const std::vector<Reading>& frames, Date end) {
    if (minute_.frozen()) return;
    shown_ = minute_.evidence(frames, end);
    render();
}

void RecentMinuteView::reset() {
    minute_.resume();
    render();
}

void RecentMinuteView::render() {
    const int index = minute_.index();
    {
        const QSignalBlocker quiet(slider_);
        slider_->setValue(index);
    }
    const QString time = QString::fromStdString(shown_.timeText(index));
    time_->setText(time);
    slider_->setAccessibleDescription(time);
    resume_->setVisible(minute_.frozen());
    latest_->setText(QString::fromUtf8(minute_.latestLabel().data(), qsizetype(minute_.latestLabel().size())));
    rows_->setContent(&shown_, index, theme_);

    const auto peak = shown_.peakDelay();
    if (peak) peak_->setText(QString::fromStdString(peak->button));
    peak_->setVisible(peak.has_value());

    const auto note = shown_.contributorsNote(index);
    note_->setText(note ? QString::fromStdString(*note) : QString());
    note_->setVisible(note.has_value());
    // An empty slot is news; a slot whose processes were all idle is a quiet detail.
    setTextColour(note_, note == "No measured CPU contributors" ? theme_.muted : theme_.ink);
    const std::string writer = shown_.topDiskWriter(index);
    divider_->setVisible(!note || !writer.empty());
    top_->setVisible(!note);
    if (!note) contributors_->setText(QString::fromStdString(shown_.contributors(index)));
    topWriter_->setText(QString::fromStdString(writer));
    writer_->setVisible(!writer.empty());
}

}  // namespace vantelo
