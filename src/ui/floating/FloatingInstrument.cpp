#include "ui/floating/FloatingInstrument.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "base/TimeFormat.h"
#include "ui/theme/ActiveTheme.h"

namespace vantelo {
namespace {

constexpr const char* closeChipText = "Close chip meter";

QLabel* label(const char* name, QWidget* parent) {
    auto* out = new QLabel(parent);
    out->setObjectName(name);
    out->setTextInteractionFlags(Qt::NoTextInteraction);
    return out;
}

QFont bold(QFont font) {
    font.setBold(true);
    return font;
}

// A circle with a cross, in `colour`: the close mark of the frameless chip panel.
QIcon closeIcon(const QColor& colour) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(2, 2, 28, 28));
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(QPen(Qt::black, 3.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(11, 11), QPointF(21, 21));
    painter.drawLine(QPointF(21, 11), QPointF(11, 21));
    painter.end();
    return QIcon(pixmap);
}

}  // namespace

FloatingInstrument::FloatingInstrument(Model* model, Instrument instrument, std::function<void()> inspect,
                                       std::function<void()> close, Options options, QWidget* parent)
    : QWidget(parent),
      model_(model),
      instrument_(std::move(instrument)),
      inspect_(std::move(inspect)),
      close_(std::move(close)),
      options_(std::move(options)),
      theme_(activeTheme(model->palette(), model->appearance())) {
    setObjectName("floatingInstrument");
    setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(4);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    const bool chip = instrument_.kind == Instrument::Kind::chip;
    waiting_ = label("waiting", this);
    waiting_->setText("Waiting for recorder…");
    if (chip) {
        // The chip panel has no title bar: before the chip view (and its close button) can be
        // drawn, this is the only way to close it.
        auto* row = new QHBoxLayout;
        row->addWidget(waiting_, 1);
        waitingClose_ = new QToolButton(this);
        waitingClose_->setObjectName("waitingClose");
        waitingClose_->setAutoRaise(true);
        waitingClose_->setToolTip(closeChipText);
        waitingClose_->setAccessibleName(closeChipText);
        waitingClose_->setShortcut(QKeySequence::Close);
        connect(waitingClose_, &QToolButton::clicked, this, &FloatingInstrument::close);
        row->addWidget(waitingClose_);
        layout->addLayout(row);
    } else {
        layout->addWidget(waiting_);
    }

    if (instrument_.kind == Instrument::Kind::gauge) {
        value_ = label("value", this);
        layout->addWidget(value_);
    }
    if (options_.charts) chart_ = options_.charts(instrument_, [this] { this->close(); }, this);
    if (chart_.widget) {
        if (instrument_.kind == Instrument::Kind::gauge) chart_.widget->setFixedHeight(gaugeTraceHeight);
        if (!chip) {
            // A drag across a floating chart moves its panel instead of scrubbing.
            chart_.widget->setAttribute(Qt::WA_TransparentForMouseEvents);
            chart_.widget->setFixedWidth(instrument_.kind == Instrument::Kind::gauge ? gaugeWidth : networkWidth);
        }
        layout->addWidget(chart_.widget);
    }
    if (chip) {
        findingTitle_ = label("findingTitle", this);
        findingDetail_ = label("findingDetail", this);
        inspectButton_ = new QPushButton("Inspect ›", this);
        inspectButton_->setObjectName("inspect");
        // Tab reaches it; a click does not take the keyboard from the user's program.
        inspectButton_->setFocusPolicy(Qt::TabFocus);
        connect(inspectButton_, &QPushButton::clicked, this, [this] {
            if (inspect_) inspect_();
        });
        auto* row = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(findingTitle_);
        texts->addWidget(findingDetail_);
        row->addLayout(texts, 1);
        row->addWidget(inspectButton_, 0, Qt::AlignTop);
        layout->addLayout(row);
    }
    staleAge_ = label("staleAge", this);
    staleTime_ = label("staleTime", this);
    layout->addWidget(staleAge_);
    layout->addWidget(staleTime_);
    if (!chart_.widget && instrument_.kind != Instrument::Kind::chip) {
        // Without a chart the panel would shrink to its texts.
        setMinimumWidth(instrument_.kind == Instrument::Kind::gauge ? gaugeWidth : networkWidth);
    }

    staleClock_ = new QTimer(this);
    staleClock_->setInterval(1000);
    connect(staleClock_, &QTimer::timeout, this, &FloatingInstrument::refresh);
    connect(model, &Model::changed, this, &FloatingInstrument::scheduleRefresh);
    refresh();
}

void FloatingInstrument::scheduleRefresh() {
    // One reading publishes several properties; draw once after the last of them.
    if (refreshQueued_) return;
    refreshQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            refreshQueued_ = false;
            refresh();
        },
        Qt::QueuedConnection);
}

void FloatingInstrument::close() {
    if (close_) close_();
}

void FloatingInstrument::applyTheme() {
    const InstrumentTheme theme = activeTheme(model_->palette(), model_->appearance());
    if (themed_ && theme == theme_) return;
    theme_ = theme;
    themed_ = true;
    setPalette(widgetPalette(theme_, palette()));
    setFont(bodyFont(theme_));
    const QFont caption = captionFont(theme_);
    if (value_) value_->setFont(theme_.heading());
    if (findingTitle_) findingTitle_->setFont(bold(caption));
    if (findingDetail_) findingDetail_->setFont(caption);
    if (inspectButton_) inspectButton_->setFont(caption);
    staleAge_->setFont(bold(caption));
    staleTime_->setFont(caption);
    waiting_->setFont(caption);
    QPalette muted = palette();
    muted.setColor(QPalette::WindowText, theme_.muted);
    staleTime_->setPalette(muted);
    if (findingDetail_) findingDetail_->setPalette(muted);
    if (waitingClose_) waitingClose_->setIcon(closeIcon(theme_.muted));
    update();
}

void FloatingInstrument::refresh() {
    if (!model_) return;
    applyTheme();
    const std::optional<Reading> latest = model_->latest();
    const bool stale = model_->stale();

    waiting_->setVisible(!latest);
    if (waitingClose_) waitingClose_->setVisible(!latest);
    if (chart_.widget) {
        chart_.widget->setVisible(latest.has_value());
        if (latest && chart_.refresh) chart_.refresh(*model_, theme_);
    }
    if (value_) {
        value_->setVisible(latest.has_value());
        if (latest) value_->setText(QString::fromStdString(instrument_.recipe.display(instrument_.recipe.value(*latest))));
    }
    if (findingTitle_) {
        const std::optional<ChipFinding>& finding = latest ? model_->chipFinding() : std::nullopt;
        findingTitle_->setVisible(finding.has_value());
        inspectButton_->setVisible(finding.has_value());
        findingDetail_->setVisible(finding && !finding->detail.empty());
        if (finding) {
            const std::string prefix = theme_.name == "Phosphor" ? "WARN · " : "";
            findingTitle_->setText(QString::fromStdString(prefix + finding->title));
            findingDetail_->setText(QString::fromStdString("Top CPU · " + finding->detail));
        }
    }

    const bool showAge = latest && stale;
    staleAge_->setVisible(showAge);
    staleTime_->setVisible(showAge);
    if (showAge) {
        const double age = std::max(0.0, std::floor(options_.clock() - latest->date));
        staleAge_->setText(QString("Last sample %1 s ago").arg(static_cast<long long>(age)));
        staleTime_->setText(QString::fromStdString("Values from " + timeFormat(latest->date)));
    }
    if (showAge && !staleClock_->isActive()) staleClock_->start();
    if (!showAge) staleClock_->stop();
}

void FloatingInstrument::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme_.paper);
    const double radius = instrument_.kind == Instrument::Kind::chip ? chipRadius : 0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

void FloatingInstrument::contextMenuEvent(QContextMenuEvent* event) {
    if (instrument_.kind != Instrument::Kind::chip) {
        QWidget::contextMenuEvent(event);
        return;
    }
    QMenu menu;
    menu.addAction(closeChipText, this, &FloatingInstrument::close);
    menu.exec(event->globalPos());
}

}  // namespace vantelo
