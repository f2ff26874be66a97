#include "ui/gauges/GaugeEditor.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/theme/ActiveTheme.h"
#include "ui/theme/DropDown.h"
#include "ui/wish/DraftState.h"
#include "ui/wish/QtText.h"

namespace vantelo {
namespace {

constexpr const char* chartStyles[] = {"line", "area", "bars"};

QLineEdit* lineEdit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

void setIfDifferent(QLineEdit* edit, const QString& text) {
    if (edit->text() != text) edit->setText(text);
}

}  // namespace

QString processText(const std::vector<std::string>& processes) {
    QStringList names;
    for (const std::string& name : processes) names << qs(name);
    return names.join(QStringLiteral(", "));
}

std::vector<std::string> processNames(const QString& text) {
    std::vector<std::string> names;
    if (text.trimmed().isEmpty()) return names;
    for (const QString& piece : text.split(QLatin1Char(','))) names.push_back(piece.trimmed().toStdString());
    return names;
}

GaugeEditor::GaugeEditor(DraftState* state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("gaugeEditor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("editorHeading"));
    layout->addWidget(heading_);

    auto* fields = new QWidget(this);
    fields_ = fields;
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(4);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto limited = [&](QWidget* input, const char* limit) {
        auto* cell = new QWidget(fields);
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(1);
        column->addWidget(input);
        auto* note = new QLabel(QString::fromUtf8(limit), cell);
        // Wrapped: a long limit must not widen the editor past the panel's column.
        note->setWordWrap(true);
        limits_.push_back(note);
        column->addWidget(note);
        return cell;
    };

    title_ = lineEdit("editorTitle", fields);
    form->addRow(QStringLiteral("Title"), limited(title_, "Up to 80 characters."));
    sensor_ = new QComboBox(fields);
    sensor_->setObjectName(QStringLiteral("editorSensor"));
    for (Sensor sensor : allSensors) sensor_->addItem(qs(sensorName(sensor)));
    form->addRow(QStringLiteral("Sensor"), sensor_);
    chart_ = new QComboBox(fields);
    chart_->setObjectName(QStringLiteral("editorChart"));
    for (const char* style : chartStyles) chart_->addItem(QString::fromLatin1(style));
    form->addRow(QStringLiteral("Chart"), chart_);

    processes_ = lineEdit("editorProcesses", fields);
    processes_->setPlaceholderText(QStringLiteral("clang, rustc"));
    processRow_ = limited(processes_, "Exact process names, separated by commas: up to 64, each up to 128 characters.");
    form->addRow(QStringLiteral("Processes"), processRow_);

    fileRows_ = new QWidget(fields);
    auto* fileForm = new QFormLayout(fileRows_);
    fileForm->setContentsMargins(0, 0, 0, 0);
    fileForm->setSpacing(4);
    file_ = lineEdit("editorFile", fileRows_);
    file_->setPlaceholderText(QStringLiteral("/absolute/path/to/log.jsonl"));
    field_ = lineEdit("editorField", fileRows_);
    field_->setPlaceholderText(QStringLiteral("cpu.temp"));
    unit_ = lineEdit("editorUnit", fileRows_);
    unit_->setMaxLength(24);
    fileForm->addRow(QStringLiteral("File"), file_);
    fileForm->addRow(QStringLiteral("Field"), field_);
    fileForm->addRow(QStringLiteral("Unit"), limited(unit_, "Up to 24 characters."));
    form->addRow(fileRows_);
    layout->addWidget(fields);

    source_ = new QPlainTextEdit(this);
    source_->setObjectName(QStringLiteral("editorSource"));
    source_->setTabChangesFocus(true);
    source_->setFixedHeight(170);
    source_->hide();
    layout->addWidget(source_);

    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("editorProblem"));
    problem_->setWordWrap(true);
    problem_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(problem_);

    auto* buttons = new QHBoxLayout;
    editRecipe_ = new QPushButton(QStringLiteral("Edit recipe"), this);
    editRecipe_->setObjectName(QStringLiteral("editRecipe"));
    editRecipe_->setCheckable(true);
    save_ = new QPushButton(QStringLiteral("Save"), this);
    save_->setObjectName(QStringLiteral("saveGauge"));
    save_->setDefault(true);
    discard_ = new QPushButton(QStringLiteral("Discard"), this);
    discard_->setObjectName(QStringLiteral("discardGauge"));
    buttons->addWidget(editRecipe_);
    buttons->addStretch(1);
    buttons->addWidget(discard_);
    buttons->addWidget(save_);
    layout->addLayout(buttons);

    divider_ = new QFrame(this);
    divider_->setFrameShape(QFrame::HLine);
    divider_->setFixedHeight(1);
    divider_->setAutoFillBackground(true);
    layout->addWidget(divider_);

    for (QLineEdit* edit : {title_, processes_, file_, field_, unit_})
        connect(edit, &QLineEdit::textEdited, this, &GaugeEditor::fieldsEdited);
    for (QComboBox* box : {sensor_, chart_})
        connect(box, &QComboBox::currentIndexChanged, this, &GaugeEditor::fieldsEdited);
    connect(source_, &QPlainTextEdit::textChanged, this, [this] {
        if (!loading_) state_->setSource(source_->toPlainText().toStdString());
    });
    connect(editRecipe_, &QPushButton::toggled, this, [this](bool on) {
        if (!loading_) state_->setEditing(on);
    });
    connect(save_, &QPushButton::clicked, state_, &DraftState::saveDraft);
    connect(discard_, &QPushButton::clicked, state_, &DraftState::discardDraft);
    connect(state_, &DraftState::changed, this, &GaugeEditor::sync);
    sync();
}

void GaugeEditor::setTheme(const InstrumentTheme& theme) {
    heading_->setFont(theme.heading());
    const QFont caption = captionFont(theme);
    for (QLabel* note : limits_) {
        note->setFont(caption);
        tintText(note, theme.muted);
    }
    problem_->setFont(caption);
    tintText(problem_, theme.secondary);
    source_->setFont(themeFont(FontDesign::Monospaced, 11, QFont::Normal));
    for (QComboBox* box : {sensor_, chart_}) styleDropDown(box, theme, bodyFont(theme));
    QPalette rule = divider_->palette();
    rule.setColor(QPalette::Window, theme.rule);
    divider_->setPalette(rule);
    divider_->setFrameShape(QFrame::NoFrame);
}

void GaugeEditor::load(const Recipe& recipe) {
    loading_ = true;
    setIfDifferent(title_, qs(recipe.title));
    sensor_->setCurrentIndex(int(recipe.sensor));
    // A style the editor does not offer stays in the draft until the user picks one; the
    // box shows it as an extra entry so saving reports it instead of changing it silently.
    int chart = chart_->findText(qs(recipe.chart));
    if (chart < 0) {
        chart_->addItem(qs(recipe.chart));
        chart = chart_->count() - 1;
    }
    chart_->setCurrentIndex(chart);
    setIfDifferent(processes_, processText(recipe.processes));
    setIfDifferent(file_, qs(recipe.file.value_or("")));
    setIfDifferent(field_, qs(recipe.field.value_or("")));
    setIfDifferent(unit_, qs(recipe.unit.value_or("")));
    showSensorFields(recipe.sensor);
    loading_ = false;
}

void GaugeEditor::showSensorFields(Sensor sensor) {
    processRow_->setVisible(perProcess(sensor));
    fileRows_->setVisible(sensor == Sensor::fileValue);
}

void GaugeEditor::fieldsEdited() {
    if (loading_ || !state_->draft()) return;
    Recipe recipe = *state_->draft();
    recipe.title = title_->text().toStdString();
    recipe.sensor = allSensors[std::size_t(std::max(0, sensor_->currentIndex()))];
    recipe.chart = chart_->currentText().toStdString();
    recipe.processes = processNames(processes_->text());
    auto optionalText = [](const QLineEdit* edit) {
        return edit->text().isEmpty() ? std::nullopt : std::optional<std::string>(edit->text().toStdString());
    };
    recipe.file = optionalText(file_);
    recipe.field = optionalText(field_);
    recipe.unit = optionalText(unit_);
    showSensorFields(recipe.sensor);
    state_->updateDraft(recipe);
}

void GaugeEditor::sync() {
    const auto& draft = state_->draft();
    setVisible(draft.has_value());
    problem_->setText(qs(draft ? state_->problem() : std::string()));
    problem_->setVisible(draft && !state_->problem().empty());
    if (!draft) {
        loadedGeneration_ = state_->draftGeneration();
        return;
    }
    heading_->setText(state_->editID() ? QStringLiteral("Edit gauge") : QStringLiteral("New gauge"));
    if (loadedGeneration_ != state_->draftGeneration()) {
        loadedGeneration_ = state_->draftGeneration();
        load(*draft);
    }
    loading_ = true;
    editRecipe_->setChecked(state_->editing());
    fields_->setVisible(!state_->editing());
    source_->setVisible(state_->editing());
    if (state_->editing() && source_->toPlainText() != qs(state_->source()))
        source_->setPlainText(qs(state_->source()));
    loading_ = false;
}

}  // namespace vantelo
