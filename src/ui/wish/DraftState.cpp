#include "ui/wish/DraftState.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QWidget>
#include <algorithm>
#include <exception>

#include "base/Failure.h"
#include "gauges/WishSubmission.h"
#include "probes/JSONReading.h"
#include "ui/wish/GaugeFilePicker.h"

namespace vantelo {
namespace {

std::string describe(const std::exception& error) {
    if (const auto* failure = dynamic_cast<const Failure*>(&error)) return failure->errorDescription.value_or("");
    return error.what();
}

std::optional<std::string> dialogFile(QWidget* parent) {
    const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("Choose a JSON file"), QString(),
                                                      QStringLiteral("JSON files (*.json *.jsonl);;All files (*)"));
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

std::map<std::string, double> newestFields(const std::string& path) {
    return JSONReading::fields(JSONReading::lastObject(path));
}

}  // namespace

void postGaugeFilePicker(QWidget* widget, bool open) {
    if (!widget || !widget->window()) return;
    GaugeFilePickerEvent event(open);
    QCoreApplication::sendEvent(widget->window(), &event);
}

DraftState::DraftState(Model* model, QObject* parent) : DraftState(model, Options{}, parent) {}

DraftState::DraftState(Model* model, Options options, QObject* parent)
    : QObject(parent), model_(model), options_(std::move(options)) {
    if (!options_.chooseFile) options_.chooseFile = &dialogFile;
    if (!options_.readFields) options_.readFields = &newestFields;
    if (model_) {
        lastWish_ = model_->customWish();
        connect(model_, &Model::changed, this, &DraftState::modelChanged);
    }
}

DraftState::~DraftState() {
    // The reader holds no pointer to this object past its own end; joining keeps its thread from
    // outliving the panel. A read is capped at the file's last 128 KiB.
    if (reading_.joinable()) reading_.join();
}

// Derived.

std::vector<Suggestion> DraftState::shown() const { return matchingCandidates(candidates_, wish_); }

std::optional<std::string> DraftState::noMatchHint() const {
    if (!model_) return std::nullopt;
    WishListState list{suggesting_, std::nullopt, generating_};
    return vantelo::noMatchHint(list, shown().size(), wish_, model_->provider());
}

std::optional<std::string> DraftState::askingText() const {
    if (!model_) return std::nullopt;
    if (const auto* asking = model_->customWish().asAsking()) return "Asking " + asking->provider + "…";
    return std::nullopt;
}

std::optional<std::string> DraftState::failure() const {
    if (!model_) return std::nullopt;
    if (const auto* failed = model_->customWish().asFailed()) return failed->message;
    return std::nullopt;
}

// The panel's interfaces.

void DraftState::navigate(const std::string& view) {
    closeDraft();
    suggesting_ = false;
    problem_.clear();
    if (model_) {
        model_->setView(view);  // publishes, and with it this state
    } else {
        publish();
    }
}

void DraftState::addIdea(const Recipe& recipe) {
    settleFailure();
    if (recipe.sensor == Sensor::fileValue) {
        if (previewedWish_) {
            problem_ = previewOpenMessage;
        } else {
            previewedWish_ = recipe;
            previewFromWish_.reset();
            previewField_ = recipe.field;
            previewUnit_ = recipe.unit.value_or("");
            suggesting_ = false;
            problem_.clear();
        }
        publish();
        return;
    }
    if (auto id = store(recipe, std::nullopt)) {
        scrollTarget_ = *id;
        suggesting_ = false;
        wish_.clear();
        problem_.clear();
    }
    publish();
}

void DraftState::refresh() {
    if (!model_) return;
    candidates_ = wishCandidates(model_->view(), model_->selected());
    highlighted_ = 0;
    suggesting_ = true;
    publish();
}

void DraftState::ideas() {
    settleFailure();
    ++wishFocus_;
    refresh();
}

// The wish field.

void DraftState::setWish(const std::string& wish) {
    wish_ = wish;
    publish();
}

void DraftState::activate() { refresh(); }

bool DraftState::move(int step) {
    if (!suggesting_) return false;
    const int count = int(shown().size());
    if (count == 0) return false;
    // The highlight stops at either end rather than wrapping, so holding a key cannot lose it.
    highlighted_ = std::clamp(highlighted_ + step, 0, count - 1);
    publish();
    return true;
}

std::optional<std::string> DraftState::completion() const {
    if (!suggesting_) return std::nullopt;
    const std::vector<Suggestion> list = shown();
    if (highlighted_ < 0 || highlighted_ >= int(list.size())) return std::nullopt;
    return list[std::size_t(highlighted_)].text;
}

void DraftState::submit(bool exact) {
    if (!model_) return;
    WishListState list{suggesting_, highlighted_ >= 0 ? std::optional<std::size_t>(highlighted_) : std::nullopt,
                       generating_};
    const WishSubmission submission = submitWish(wish_, candidates_, list, exact);
    switch (submission.action) {
        case WishSubmission::Action::none:
            return;
        case WishSubmission::Action::add:
            addIdea(*submission.recipe);
            return;
        case WishSubmission::Action::refresh:
            settleFailure();
            refresh();
            return;
        case WishSubmission::Action::ask:
            suggesting_ = false;
            problem_.clear();
            // A request under way ignores this one; its state stays on screen.
            model_->requestWidget(submission.wish);
            publish();
            return;
    }
}

bool DraftState::dismiss() {
    if (!suggesting_) return false;
    suggesting_ = false;
    publish();
    return true;
}

void DraftState::choose(int index) {
    const std::vector<Suggestion> list = shown();
    if (index < 0 || index >= int(list.size())) return;
    highlighted_ = index;
    addIdea(list[std::size_t(index)].recipe);
}

// The gauge editor.

void DraftState::openDraft(Recipe recipe, std::optional<std::string> id, std::optional<Recipe> fromWish) {
    draft_ = std::move(recipe);
    editID_ = std::move(id);
    editing_ = false;
    source_.clear();
    problem_.clear();
    draftFromWish_ = std::move(fromWish);
    ++draftGeneration_;
}

void DraftState::closeDraft() {
    draft_.reset();
    editID_.reset();
    editing_ = false;
    source_.clear();
    draftFromWish_.reset();
    ++draftGeneration_;
}

void DraftState::edit(const SavedGauge& gauge) {
    openDraft(gauge.recipe, gauge.id, std::nullopt);
    publish();
}

void DraftState::updateDraft(const Recipe& recipe) {
    if (!draft_) return;
    draft_ = recipe;
    publish();
}

void DraftState::setEditing(bool editing) {
    if (!draft_ || editing == editing_) return;
    if (editing) {
        source_ = draft_->json();
        editing_ = true;
        problem_.clear();
    } else {
        // Back to the fields only with text that still is a recipe, so no edit is lost silently.
        auto decoded = decodedSource();
        if (!decoded) return;
        draft_ = std::move(*decoded);
        editing_ = false;
        source_.clear();
        problem_.clear();
        ++draftGeneration_;
    }
    publish();
}

std::optional<Recipe> DraftState::decodedSource() {
    std::string reason;
    auto decoded = Recipe::decode(source_, &reason);
    if (!decoded) {
        problem_ = "The recipe text is not a recipe: " + reason;
        publish();
    }
    return decoded;
}

void DraftState::setSource(const std::string& source) {
    source_ = source;
    publish();
}

void DraftState::saveDraft() {
    if (!draft_) return;
    Recipe recipe = *draft_;
    if (editing_) {
        auto decoded = decodedSource();
        if (!decoded) return;
        recipe = std::move(*decoded);
    }
    const auto id = store(recipe, editID_);
    if (!id) {
        publish();
        return;
    }
    settleReady(draftFromWish_);
    closeDraft();
    problem_.clear();
    scrollTarget_ = *id;
    publish();
}

void DraftState::discardDraft() {
    if (!draft_) return;
    settleReady(draftFromWish_);
    closeDraft();
    problem_.clear();
    publish();
}

void DraftState::removeGauge(const std::string& id) {
    if (!model_) return;
    try {
        model_->remove(id);
        if (editID_ == id) closeDraft();
        if (scrollTarget_ == id) scrollTarget_.reset();
        problem_.clear();
    } catch (const std::exception& error) {
        problem_ = describe(error);
    }
    publish();
}

// The file-value preview.

void DraftState::pickFile(QWidget* parent) {
    if (!previewedWish_ || generating_) return;
    postGaugeFilePicker(parent, true);
    const std::optional<std::string> path = options_.chooseFile(parent);
    postGaugeFilePicker(parent, false);
    if (path) readPreview(*path);
}

void DraftState::readPreview(const std::string& path) {
    if (!previewedWish_ || generating_) return;
    generating_ = true;
    problem_.clear();
    filePreview_.clear();
    previewFile_ = path;
    const int number = ++readingNumber_;
    publish();
    if (reading_.joinable()) reading_.join();
    QPointer<DraftState> self(this);
    reading_ = std::jthread([self, number, path, read = options_.readFields] {
        std::map<std::string, double> fields;
        std::optional<std::string> error;
        try {
            fields = read(path);
        } catch (const std::exception& e) {
            error = describe(e);
        }
        // Queued to the state's thread; dropped there when the state went away meanwhile.
        QMetaObject::invokeMethod(
            self.data() ? static_cast<QObject*>(self.data()) : QCoreApplication::instance(),
            [self, number, fields = std::move(fields), error = std::move(error)]() mutable {
                if (!self || number != self->readingNumber_ || !self->previewedWish_) return;
                self->generating_ = false;
                if (error) {
                    self->problem_ = *error;
                } else if (fields.empty()) {
                    self->problem_ = noNumericFieldsMessage;
                } else {
                    self->filePreview_ = std::move(fields);
                    if (!self->previewField_ || !self->filePreview_.contains(*self->previewField_))
                        self->previewField_ = self->filePreview_.begin()->first;
                }
                self->publish();
            },
            Qt::QueuedConnection);
    });
}

void DraftState::setPreviewField(const std::string& field) {
    previewField_ = field;
    publish();
}

void DraftState::setPreviewUnit(const std::string& unit) {
    previewUnit_ = unit;
    publish();
}

void DraftState::savePreview() {
    if (!previewedWish_ || generating_) return;
    Recipe recipe = *previewedWish_;
    recipe.file = previewFile_;
    recipe.field = previewFile_ && !filePreview_.empty() ? previewField_ : std::nullopt;
    recipe.unit = previewUnit_.empty() ? std::nullopt : std::optional<std::string>(previewUnit_);
    const auto id = store(recipe, std::nullopt);
    if (!id) {
        publish();
        return;
    }
    settleReady(previewFromWish_);
    closePreview();
    wish_.clear();
    suggesting_ = false;
    problem_.clear();
    scrollTarget_ = *id;
    publish();
}

void DraftState::dismissPreview() {
    if (!previewedWish_) return;
    settleReady(previewFromWish_);
    closePreview();
    problem_.clear();
    publish();
}

void DraftState::closePreview() {
    previewedWish_.reset();
    previewFromWish_.reset();
    filePreview_.clear();
    previewFile_.reset();
    previewField_.reset();
    previewUnit_.clear();
    generating_ = false;
    ++readingNumber_;  // a read still under way is dropped when it ends
}

void DraftState::setScrollTarget(std::optional<std::string> id) {
    scrollTarget_ = std::move(id);
    publish();
}

// The Model's side.

std::optional<std::string> DraftState::store(const Recipe& recipe, const std::optional<std::string>& id) {
    if (!model_) return std::nullopt;
    try {
        return model_->save(recipe, model_->view(), id);
    } catch (const std::exception& error) {
        problem_ = describe(error);
        return std::nullopt;
    }
}

void DraftState::panelClosed() { settleFailure(); }

void DraftState::settleFailure() {
    if (model_ && model_->customWish().asFailed()) model_->setCustomWish(CustomWish::idle());
}

void DraftState::settleReady(const std::optional<Recipe>& taken) {
    if (!model_ || !taken) return;
    const auto* ready = model_->customWish().asReady();
    if (ready && ready->recipe == *taken) model_->setCustomWish(CustomWish::idle());
}

void DraftState::modelChanged() {
    const CustomWish wish = model_->customWish();
    if (!(wish == lastWish_)) {
        lastWish_ = wish;
        const auto* ready = wish.asReady();
        if (ready && ready->pane == model_->view()) {
            if (ready->recipe.sensor != Sensor::fileValue) {
                if (!draft_) openDraft(ready->recipe, std::nullopt, ready->recipe);
            } else if (!previewedWish_) {
                // The provider names the field; the user still picks the file.
                addIdea(ready->recipe);
                previewFromWish_ = ready->recipe;
            }
        }
    }
    publish();
}

}  // namespace vantelo
