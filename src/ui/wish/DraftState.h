#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gauges/Recipe.h"
#include "gauges/SavedGauge.h"
#include "gauges/Suggestion.h"
#include "model/Model.h"

class QWidget;

namespace vantelo {

inline constexpr std::string_view previewOpenMessage = "Save or discard the current preview before opening another.";
inline constexpr std::string_view noNumericFieldsMessage = "This file has no numeric fields.";

// The inspector's short-lived editing state: the gauge editor, the wish and its suggestions, and
// the file-value preview. Everything it shows comes from the Model; what it keeps here is lost
// with the panel. `changed` follows every change of its own state and of the Model's.
class DraftState : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Asks for the JSON file of a file-value gauge; nothing when the user cancels. Empty
        // means a modal file dialog over `parent`.
        std::function<std::optional<std::string>(QWidget* parent)> chooseFile;
        // Reads the numeric fields of a chosen file off the main thread; throws with the sentence
        // the user sees. Empty means the newest object of the file.
        std::function<std::map<std::string, double>(const std::string& path)> readFields;
    };

    explicit DraftState(Model* model, QObject* parent = nullptr);
    DraftState(Model* model, Options options, QObject* parent = nullptr);
    ~DraftState() override;

    Model* model() const { return model_; }

    // The state, in the panel's order.
    const std::optional<Recipe>& draft() const { return draft_; }
    const std::optional<std::string>& editID() const { return editID_; }
    bool editing() const { return editing_; }
    const std::string& source() const { return source_; }
    const std::string& problem() const { return problem_; }
    const std::string& wish() const { return wish_; }
    bool suggesting() const { return suggesting_; }
    int highlighted() const { return highlighted_; }
    int wishFocus() const { return wishFocus_; }
    const std::vector<Suggestion>& candidates() const { return candidates_; }
    bool generating() const { return generating_; }
    const std::optional<Recipe>& previewedWish() const { return previewedWish_; }
    const std::map<std::string, double>& filePreview() const { return filePreview_; }
    const std::optional<std::string>& scrollTarget() const { return scrollTarget_; }
    // Grows whenever the editor is handed a recipe from outside, so it reloads its fields then
    // and only then.
    int draftGeneration() const { return draftGeneration_; }
    // The file and field chosen in the preview.
    const std::optional<std::string>& previewFile() const { return previewFile_; }
    const std::optional<std::string>& previewField() const { return previewField_; }
    const std::string& previewUnit() const { return previewUnit_; }

    // Derived for the wish area.
    std::vector<Suggestion> shown() const;
    std::optional<std::string> noMatchHint() const;
    // "Asking Codex…" while a provider request runs.
    std::optional<std::string> askingText() const;
    // The provider's failure, until one of the panel's own actions clears it.
    std::optional<std::string> failure() const;

    // Sets the Model's view and closes the editor and the suggestion list.
    void navigate(const std::string& view);
    // Saves a suggested or drafted recipe as a gauge of the current view; a file-value recipe
    // opens the preview instead, so the user picks the file and field.
    void addIdea(const Recipe& recipe);
    // Rebuilds the candidates for the current view and selected Reading and opens the list.
    void refresh();
    // The "Ideas" button: refresh, and the wish field takes the keyboard focus.
    void ideas();

    // The wish field's commands.
    void setWish(const std::string& wish);
    void activate();
    bool move(int step);
    std::optional<std::string> completion() const;
    void submit(bool exact);
    bool dismiss();
    // A click on a row of the list.
    void choose(int index);

    // The gauge editor.
    void edit(const SavedGauge& gauge);
    void updateDraft(const Recipe& recipe);
    void setEditing(bool editing);
    void setSource(const std::string& source);
    void saveDraft();
    void discardDraft();
    void removeGauge(const std::string& id);

    // The file-value preview.
    void pickFile(QWidget* parent);
    void readPreview(const std::string& path);
    void setPreviewField(const std::string& field);
    void setPreviewUnit(const std::string& unit);
    void savePreview();
    void dismissPreview();

    void setScrollTarget(std::optional<std::string> id);

    // The panel was on screen and has closed. A provider's failure it showed has been read and no
    // longer holds: the next opening starts without it. One that arrives while the panel is closed
    // waits for the next opening.
    void panelClosed();

signals:
    void changed();

private:
    void modelChanged();
    void openDraft(Recipe recipe, std::optional<std::string> id, std::optional<Recipe> fromWish);
    void closeDraft();
    void closePreview();
    // The edited text as a recipe, or nothing with the problem line saying why.
    std::optional<Recipe> decodedSource();
    void settleFailure();
    void settleReady(const std::optional<Recipe>& taken);
    // Saves into the current view; the new id, or nothing with the problem line set.
    std::optional<std::string> store(const Recipe& recipe, const std::optional<std::string>& id);
    void publish() { emit changed(); }

    QPointer<Model> model_;
    Options options_;

    std::optional<Recipe> draft_;
    std::optional<std::string> editID_;
    bool editing_ = false;
    std::string source_;
    std::string problem_;
    std::string wish_;
    bool suggesting_ = false;
    int highlighted_ = 0;
    int wishFocus_ = 0;
    std::vector<Suggestion> candidates_;
    bool generating_ = false;
    std::optional<Recipe> previewedWish_;
    std::map<std::string, double> filePreview_;
    std::optional<std::string> scrollTarget_;

    int draftGeneration_ = 0;
    std::optional<std::string> previewFile_;
    std::optional<std::string> previewField_;
    std::string previewUnit_;
    // The provider's recipe as it was opened, so saving or discarding it settles the wish.
    std::optional<Recipe> draftFromWish_;
    std::optional<Recipe> previewFromWish_;
    CustomWish lastWish_;
    std::jthread reading_;
    int readingNumber_ = 0;
};

}  // namespace vantelo
