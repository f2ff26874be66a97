#pragma once

#include <QWidget>

#include "gauges/Recipe.h"
#include "ui/theme/InstrumentTheme.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QFrame;

namespace vantelo {

class DraftState;

// The editor over the inspector's column: the draft recipe's fields with their limits, or its
// JSON text after "Edit recipe", and Save or "Discard". Hidden while there is no draft.
class GaugeEditor : public QWidget {
    Q_OBJECT
public:
    explicit GaugeEditor(DraftState* state, QWidget* parent = nullptr);

    void setTheme(const InstrumentTheme& theme);
    void sync();

private:
    void load(const Recipe& recipe);
    void fieldsEdited();
    void showSensorFields(Sensor sensor);

    DraftState* state_;
    int loadedGeneration_ = -1;
    bool loading_ = false;

    QLabel* heading_ = nullptr;
    QWidget* fields_ = nullptr;
    QFrame* divider_ = nullptr;
    QLineEdit* title_ = nullptr;
    QComboBox* sensor_ = nullptr;
    QComboBox* chart_ = nullptr;
    QWidget* processRow_ = nullptr;
    QLineEdit* processes_ = nullptr;
    QWidget* fileRows_ = nullptr;
    QLineEdit* file_ = nullptr;
    QLineEdit* field_ = nullptr;
    QLineEdit* unit_ = nullptr;
    QPlainTextEdit* source_ = nullptr;
    QPushButton* editRecipe_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* discard_ = nullptr;
    QLabel* problem_ = nullptr;
    std::vector<QLabel*> limits_;
};

// Process names as the editor shows them, and back: separated by commas, each without the
// spaces around it. An empty piece stays, so validation can point at it.
QString processText(const std::vector<std::string>& processes);
std::vector<std::string> processNames(const QString& text);

}  // namespace vantelo
