#pragma once

#include <QWidget>
#include <string>

#include "ui/theme/InstrumentTheme.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace vantelo {

class DraftState;
class SuggestionList;
class WishField;

// Where new gauges are drafted: the wish field with its local suggestions, the provider's
// progress and failure, and the preview of a file-value gauge. Its widgets live as long as the
// area, so the field keeps its caret while the panel redraws. The suggestions and the preview's
// fields scroll within a few rows, so the area stays short enough to sit below the panel's column.
class WishArea : public QWidget {
    Q_OBJECT
public:
    static constexpr int listRows = 5;
    static constexpr int fieldRows = 4;

    explicit WishArea(DraftState* state, QWidget* parent = nullptr);

    void setTheme(const InstrumentTheme& theme);
    // Brings every widget in line with the state.
    void sync();

    WishField* field() const { return field_; }
    SuggestionList* list() const { return list_; }

private:
    void buildPreview(QVBoxLayout* layout);
    void syncList();
    void syncPreview();

    DraftState* state_;
    InstrumentTheme theme_{"Phosphor", false};

    QLabel* heading_ = nullptr;
    QLabel* hint_ = nullptr;
    QToolButton* ideas_ = nullptr;
    WishField* field_ = nullptr;
    QToolButton* submit_ = nullptr;
    SuggestionList* list_ = nullptr;
    QScrollArea* listScroll_ = nullptr;
    QPushButton* ask_ = nullptr;
    QLabel* noMatch_ = nullptr;
    QWidget* progress_ = nullptr;
    QProgressBar* busy_ = nullptr;
    QLabel* progressText_ = nullptr;
    QLabel* problem_ = nullptr;

    QWidget* preview_ = nullptr;
    QLabel* previewTitle_ = nullptr;
    QLabel* previewDetail_ = nullptr;
    QPushButton* chooseFile_ = nullptr;
    QWidget* fields_ = nullptr;
    QScrollArea* fieldsScroll_ = nullptr;
    QVBoxLayout* fieldRows_ = nullptr;
    QButtonGroup* fieldGroup_ = nullptr;
    QLineEdit* unit_ = nullptr;
    QPushButton* savePreview_ = nullptr;
    QPushButton* dismiss_ = nullptr;
    std::string shownFields_;
};

}  // namespace vantelo
