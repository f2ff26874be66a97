#include "ui/folders/FolderUsageView.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "folders/FolderUsageLines.h"
#include "probes/Bytes.h"
#include "ui/theme/ActiveTheme.h"
#include "ui/theme/DropDown.h"
#include "ui/theme/TableHeading.h"

namespace vantelo {
namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// A folder name that ends in "…" when the column is too narrow; text() keeps the whole name.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        const QRect box = contentsRect();
        painter.drawText(box, Qt::AlignLeading | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, box.width()));
    }
};

// The column headings' band: the well colour with a rule along the bottom, as every table has.
class HeadingBand : public QWidget {
public:
    explicit HeadingBand(QWidget* parent) : QWidget(parent) {}
    InstrumentTheme theme{"Phosphor", false};

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const TableHeading heading{theme};
        painter.fillRect(rect(), theme.well);
        const double t = heading.ruleThickness();
        painter.fillRect(QRectF(0, height() - t, width(), t), theme.rule);
    }
};

}  // namespace

FolderUsageView::FolderUsageView(FolderUsage& usage, QWidget* parent) : QWidget(parent), usage_(&usage) {
    setObjectName(QStringLiteral("folderUsage"));
    setToolTip(QString::fromUtf8(FolderUsageLines::help));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    buildHeader();
    placeholder_ = line("folderPlaceholder");
    buildTable();
    empty_ = line("folderEmpty");
    status_ = line("folderStatus");
    skipped_ = line("folderSkipped");
    error_ = line("folderError");
    error_->setWordWrap(true);
    connect(&usage, &FolderUsage::changed, this, &FolderUsageView::refresh);
    setTheme(theme_);
    refresh();
}

void FolderUsageView::buildHeader() {
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    heading_ = new QLabel(QString::fromUtf8(FolderUsageLines::heading), this);
    heading_->setObjectName(QStringLiteral("folderHeading"));
    header->addWidget(heading_);
    header->addStretch(1);

    picker_ = new QComboBox(this);
    picker_->setObjectName(QStringLiteral("folderScope"));
    picker_->setAccessibleName(QString::fromUtf8(FolderUsageLines::pickerLabel));
    for (FolderScope scope : allFolderScopes) picker_->addItem(qs(rawValue(scope)));
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        if (usage_ && index >= 0 && std::size_t(index) < allFolderScopes.size())
            usage_->setScope(allFolderScopes[std::size_t(index)]);
    });
    header->addWidget(picker_);

    action_ = new QPushButton(this);
    action_->setObjectName(QStringLiteral("folderAction"));
    connect(action_, &QPushButton::clicked, this, [this] {
        if (!usage_) return;
        if (usage_->running()) {
            usage_->cancel();
        } else {
            usage_->start();
        }
    });
    header->addWidget(action_);
    static_cast<QVBoxLayout*>(layout())->addLayout(header);
}

void FolderUsageView::buildTable() {
    table_ = new QWidget(this);
    table_->setObjectName(QStringLiteral("folderTable"));
    auto* rows = new QVBoxLayout(table_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);

    auto* band = new HeadingBand(table_);
    columns_ = band;
    auto* headings = new QHBoxLayout(band);
    headings->setContentsMargins(4, int(TableHeading::verticalPadding), 4, int(TableHeading::verticalPadding));
    auto* folder = new QLabel(QString::fromUtf8(FolderUsageLines::folderColumn), band);
    auto* allocated = new QLabel(QString::fromUtf8(FolderUsageLines::allocatedColumn), band);
    headings->addWidget(folder, 1);
    headings->addWidget(allocated, 0, Qt::AlignRight);
    rows->addWidget(band);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(4, 0, 4, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(3);
    grid->setColumnStretch(0, 1);
    for (int i = 0; i < rowCount; ++i) {
        names_[std::size_t(i)] = new ElidedLabel(table_);
        names_[std::size_t(i)]->setObjectName(QStringLiteral("folderName"));
        sizes_[std::size_t(i)] = new QLabel(table_);
        sizes_[std::size_t(i)]->setObjectName(QStringLiteral("folderSize"));
        sizes_[std::size_t(i)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(names_[std::size_t(i)], i, 0);
        grid->addWidget(sizes_[std::size_t(i)], i, 1);
    }
    rows->addLayout(grid);
    layout()->addWidget(table_);
}

QLabel* FolderUsageView::line(const char* name) {
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout()->addWidget(label);
    return label;
}

void FolderUsageView::setTheme(const InstrumentTheme& theme) {
    theme_ = theme;
    setPalette(widgetPalette(theme, palette()));
    const QFont body = bodyFont(theme);
    const QFont caption = captionFont(theme);
    setFont(body);
    QFont bold = body;
    bold.setWeight(QFont::Bold);
    heading_->setFont(bold);

    const QString control = QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: %4px;")
                                .arg(theme.ink.name(), theme.well.name(), theme.rule.name())
                                .arg(theme.radius);
    styleDropDown(picker_, theme, caption);
    action_->setFont(caption);
    action_->setStyleSheet(QStringLiteral("QPushButton { %1 padding: 3px 10px; }").arg(control));

    static_cast<HeadingBand*>(columns_)->theme = theme;
    const QFont headingFont = TableHeading{theme}.font();
    for (QLabel* label : columns_->findChildren<QLabel*>()) label->setFont(headingFont);
    // The sizes line up digit under digit whatever the palette's body font.
    const QFont digits = themeFont(FontDesign::Monospaced, 12, QFont::Normal);
    for (QLabel* size : sizes_) size->setFont(digits);

    for (QLabel* label : {placeholder_, empty_, status_, skipped_}) {
        label->setFont(caption);
        label->setPalette(withTextColour(label->palette(), theme.muted));
    }
    error_->setFont(caption);
    error_->setPalette(withTextColour(error_->palette(), theme.secondary));
    update();
}

void FolderUsageView::refresh() {
    if (!usage_) return;
    const FolderUsageLines lines = FolderUsageLines::of(*usage_);

    const auto scope = std::find(allFolderScopes.begin(), allFolderScopes.end(), usage_->scope());
    picker_->setCurrentIndex(int(scope - allFolderScopes.begin()));
    picker_->setEnabled(lines.pickerEnabled);
    action_->setText(qs(lines.button));

    placeholder_->setText(qs(lines.placeholder.value_or("")));
    placeholder_->setVisible(lines.placeholder.has_value());
    // The headings stand over an empty table too, above "No readable folders found.".
    table_->setVisible(!lines.placeholder);
    for (std::size_t i = 0; i < names_.size(); ++i) {
        const bool shown = i < lines.rows.size();
        names_[i]->setText(shown ? qs(lines.rows[i].name) : QString());
        names_[i]->setToolTip(names_[i]->text());
        sizes_[i]->setText(shown ? qs(bytes(double(lines.rows[i].allocated))) : QString());
        names_[i]->setVisible(shown);
        sizes_[i]->setVisible(shown);
    }
    for (auto [label, text] : {std::pair{empty_, &lines.empty}, std::pair{status_, &lines.status},
                               std::pair{skipped_, &lines.skipped}, std::pair{error_, &lines.error}}) {
        label->setText(qs(text->value_or("")));
        label->setVisible(text->has_value());
    }
}

}  // namespace vantelo
