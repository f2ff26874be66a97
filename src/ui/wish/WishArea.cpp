#include "ui/wish/WishArea.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "record/NumberText.h"
#include "ui/status/SystemSymbol.h"
#include "ui/theme/ActiveTheme.h"
#include "ui/wish/DraftState.h"
#include "ui/wish/QtText.h"
#include "ui/wish/SuggestionList.h"
#include "ui/wish/WishField.h"

namespace vantelo {
namespace {

QLabel* textLine(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A frameless vertical scroller around `content`, showing at most what its owner allows.
QScrollArea* rowsScroller(QWidget* content, const char* name, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QString::fromLatin1(name));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    return scroll;
}

QPushButton* captionButton(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// "12.5", "3", "-0.25": enough digits to tell fields apart without the noise of "%f".
std::string fieldValue(double value) {
    std::string text = fixedText(value, 3);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

}  // namespace

WishArea::WishArea(DraftState* state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("wishArea"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    heading_ = textLine(QStringLiteral("Widget ideas"), "wishHeading", this);
    hint_ = textLine(QStringLiteral("↑↓ choose   ⇥ complete   ↩ add"), "wishHint", this);
    layout->addWidget(heading_);
    layout->addWidget(hint_);

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    ideas_ = new QToolButton(this);
    ideas_->setObjectName(QStringLiteral("ideas"));
    ideas_->setText(QStringLiteral("Ideas"));
    ideas_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ideas_->setToolTip(QStringLiteral("Browse widget ideas"));
    ideas_->setFocusPolicy(Qt::TabFocus);
    connect(ideas_, &QToolButton::clicked, state_, &DraftState::ideas);
    row->addWidget(ideas_);

    field_ = new WishField(state_->wishFocus(), this);
    WishField::Commands commands;
    commands.completion = [this]() -> std::optional<QString> {
        if (auto text = state_->completion()) return qs(*text);
        return std::nullopt;
    };
    commands.activate = [this] { state_->activate(); };
    commands.move = [this](int step) { return state_->move(step); };
    commands.submit = [this] { state_->submit(false); };
    commands.dismiss = [this] { return state_->dismiss(); };
    commands.edited = [this](const QString& text) { state_->setWish(text.toStdString()); };
    field_->setCommands(std::move(commands));
    row->addWidget(field_, 1);

    submit_ = new QToolButton(this);
    submit_->setObjectName(QStringLiteral("submitWish"));
    submit_->setText(QStringLiteral("↩"));
    submit_->setToolTip(QStringLiteral("Submit wish"));
    submit_->setAccessibleName(QStringLiteral("Submit wish"));
    connect(submit_, &QToolButton::clicked, state_, [this] { state_->submit(false); });
    row->addWidget(submit_);
    layout->addLayout(row);

    list_ = new SuggestionList;
    connect(list_, &SuggestionList::chosen, state_, &DraftState::choose);
    listScroll_ = rowsScroller(list_, "suggestionScroll", this);
    layout->addWidget(listScroll_);
    ask_ = captionButton(QString(), "askProvider", this);
    connect(ask_, &QPushButton::clicked, state_, [this] { state_->submit(true); });
    layout->addWidget(ask_, 0, Qt::AlignLeft);
    noMatch_ = textLine(QString(), "noMatch", this);
    layout->addWidget(noMatch_);

    progress_ = new QWidget(this);
    progress_->setObjectName(QStringLiteral("wishProgress"));
    auto* progressRow = new QHBoxLayout(progress_);
    progressRow->setContentsMargins(0, 0, 0, 0);
    busy_ = new QProgressBar(progress_);
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setFixedSize(48, 6);
    progressText_ = textLine(QString(), "progressText", progress_);
    progressRow->addWidget(busy_);
    progressRow->addWidget(progressText_, 1);
    layout->addWidget(progress_);

    problem_ = textLine(QString(), "wishProblem", this);
    layout->addWidget(problem_);
    buildPreview(layout);

    connect(state_, &DraftState::changed, this, &WishArea::sync);
    sync();
}

void WishArea::buildPreview(QVBoxLayout* layout) {
    preview_ = new QWidget(this);
    preview_->setObjectName(QStringLiteral("preview"));
    preview_->setAutoFillBackground(true);
    auto* box = new QVBoxLayout(preview_);
    box->setContentsMargins(8, 8, 8, 8);
    box->setSpacing(6);
    previewTitle_ = textLine(QString(), "previewTitle", preview_);
    previewDetail_ = textLine(QString(), "previewDetail", preview_);
    box->addWidget(previewTitle_);
    box->addWidget(previewDetail_);

    chooseFile_ = new QPushButton(QStringLiteral("Choose file…"), preview_);
    chooseFile_->setObjectName(QStringLiteral("chooseFile"));
    connect(chooseFile_, &QPushButton::clicked, state_, [this] { state_->pickFile(this); });
    box->addWidget(chooseFile_, 0, Qt::AlignLeft);

    fields_ = new QWidget;
    fields_->setObjectName(QStringLiteral("previewFields"));
    fieldRows_ = new QVBoxLayout(fields_);
    fieldRows_->setContentsMargins(0, 0, 0, 0);
    fieldRows_->setSpacing(2);
    fieldGroup_ = new QButtonGroup(this);
    connect(fieldGroup_, &QButtonGroup::buttonClicked, state_, [this](QAbstractButton* button) {
        state_->setPreviewField(button->property("field").toString().toStdString());
    });
    fieldsScroll_ = rowsScroller(fields_, "previewFieldScroll", preview_);
    box->addWidget(fieldsScroll_);

    auto* unitRow = new QHBoxLayout;
    auto* unitLabel = new QLabel(QStringLiteral("Unit"), preview_);
    unit_ = new QLineEdit(preview_);
    unit_->setObjectName(QStringLiteral("previewUnit"));
    unit_->setMaxLength(24);
    unit_->setPlaceholderText(QStringLiteral("up to 24 characters"));
    connect(unit_, &QLineEdit::textEdited, state_,
            [this](const QString& text) { state_->setPreviewUnit(text.toStdString()); });
    unitRow->addWidget(unitLabel);
    unitRow->addWidget(unit_, 1);
    box->addLayout(unitRow);

    auto* buttons = new QHBoxLayout;
    savePreview_ = new QPushButton(QStringLiteral("Save"), preview_);
    savePreview_->setObjectName(QStringLiteral("savePreview"));
    dismiss_ = new QPushButton(QStringLiteral("Dismiss"), preview_);
    dismiss_->setObjectName(QStringLiteral("dismissPreview"));
    connect(savePreview_, &QPushButton::clicked, state_, &DraftState::savePreview);
    connect(dismiss_, &QPushButton::clicked, state_, &DraftState::dismissPreview);
    buttons->addWidget(savePreview_);
    buttons->addWidget(dismiss_);
    buttons->addStretch(1);
    box->addLayout(buttons);
    layout->addWidget(preview_);
}

void WishArea::setTheme(const InstrumentTheme& theme) {
    theme_ = theme;
    const QFont caption = captionFont(theme);
    heading_->setFont(theme.heading());
    ideas_->setIcon(SystemSymbol::tinted("wand.and.stars", theme.ink, 14));
    for (QWidget* w : std::initializer_list<QWidget*>{hint_, ask_, noMatch_, progressText_, problem_, previewDetail_})
        w->setFont(caption);
    tintText(hint_, theme.muted);
    tintText(noMatch_, theme.muted);
    tintText(progressText_, theme.muted);
    tintText(previewDetail_, theme.muted);
    tintText(ask_, theme.trace);
    tintText(problem_, theme.secondary);
    previewTitle_->setFont(bodyFont(theme));
    list_->setFont(bodyFont(theme));
    list_->setTheme(theme);
    QPalette well = preview_->palette();
    well.setColor(QPalette::Window, theme.well);
    preview_->setPalette(well);
    // The style's own radio rings are drawn a shade darker than the background, which vanishes on
    // the dark wells; draw them in the theme's colours instead.
    fields_->setStyleSheet(QStringLiteral("QRadioButton { color: %4; spacing: 8px; }"
                                          "QRadioButton::indicator { width: 10px; height: 10px; border-radius: 6px;"
                                          " border: 1px solid %1; background: %2; }"
                                          "QRadioButton::indicator:checked { background: qradialgradient(cx:0.5,"
                                          " cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0 %3, stop:0.55 %3,"
                                          " stop:0.65 %2, stop:1 %2); }")
                               .arg(theme.muted.name(), theme.paper.name(), theme.trace.name(), theme.ink.name()));
    sync();
}

void WishArea::sync() {
    field_->update(qs(state_->wish()), theme_.name == "Phosphor", state_->wishFocus());

    const auto asking = state_->askingText();
    submit_->setVisible(!asking);

    const bool open = state_->suggesting();
    syncList();

    const std::string provider = state_->model() ? state_->model()->provider() : std::string();
    ask_->setText(qs("Ask " + provider + " for this wish"));
    ask_->setVisible(open);
    const auto hint = state_->noMatchHint();
    noMatch_->setText(hint ? qs(*hint) : QString());
    noMatch_->setVisible(hint.has_value());

    const bool reading = state_->generating();
    progress_->setVisible(asking || reading);
    // Both can run at once; the file is the user's own and ends first.
    progressText_->setText(reading ? QStringLiteral("Reading file…") : asking ? qs(*asking) : QString());

    // The provider's failure, else the panel's own problem; the editor shows the problem while open.
    std::string problem = state_->draft() ? std::string() : state_->problem();
    if (problem.empty())
        if (auto failure = state_->failure()) problem = *failure;
    problem_->setText(qs(problem));
    problem_->setVisible(!problem.empty());
    syncPreview();
}

void WishArea::syncList() {
    const bool open = state_->suggesting();
    std::vector<QString> items;
    if (open)
        for (const Suggestion& suggestion : state_->shown()) items.push_back(qs(suggestion.text));
    const int rows = std::min(int(items.size()), listRows);
    listScroll_->setVisible(rows > 0);
    list_->setItems(std::move(items), state_->highlighted());
    const int row = list_->rowHeight();
    listScroll_->setFixedHeight(rows * row);
    if (rows == 0) return;
    // The highlight stays in the rows shown, however far the arrow keys take it.
    listScroll_->widget()->resize(listScroll_->viewport()->width(), row * int(list_->items().size()));
    const int top = std::max(0, list_->highlighted()) * row;
    QScrollBar* bar = listScroll_->verticalScrollBar();
    bar->setRange(0, std::max(0, row * int(list_->items().size()) - rows * row));
    if (top < bar->value()) bar->setValue(top);
    if (top + row > bar->value() + rows * row) bar->setValue(top + row - rows * row);
}

void WishArea::syncPreview() {
    const auto& recipe = state_->previewedWish();
    preview_->setVisible(recipe.has_value());
    if (!recipe) {
        shownFields_.clear();
        return;
    }
    previewTitle_->setText(qs(recipe->title));
    const auto& file = state_->previewFile();
    previewDetail_->setText(file ? qs(*file) : QStringLiteral("A number from a local JSON or JSON Lines file."));
    chooseFile_->setEnabled(!state_->generating());

    const auto& fields = state_->filePreview();
    std::string signature;
    for (const auto& [name, value] : fields) signature += name + '\x1f' + fieldValue(value) + '\n';
    if (signature != shownFields_) {
        shownFields_ = signature;
        for (QAbstractButton* button : fieldGroup_->buttons()) {
            fieldGroup_->removeButton(button);
            delete button;
        }
        for (const auto& [name, value] : fields) {
            auto* option = new QRadioButton(qs(name + "  " + fieldValue(value)), fields_);
            option->setProperty("field", qs(name));
            fieldGroup_->addButton(option);
            fieldRows_->addWidget(option);
        }
    }
    fieldsScroll_->setVisible(!fields.empty());
    if (!fields.empty()) {
        fields_->adjustSize();
        const int each = fields_->sizeHint().height() / int(fields.size());
        fieldsScroll_->setFixedHeight(std::min(fields_->sizeHint().height(), each * fieldRows));
    }
    const auto& chosen = state_->previewField();
    for (QAbstractButton* button : fieldGroup_->buttons())
        button->setChecked(chosen && button->property("field").toString() == qs(*chosen));
    if (unit_->text() != qs(state_->previewUnit())) unit_->setText(qs(state_->previewUnit()));
    savePreview_->setEnabled(!fields.empty() && !state_->generating());
}

}  // namespace vantelo
