#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <string>

#include "model/Model.h"
#include "ui/theme/InstrumentTheme.h"

class QButtonGroup;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace vantelo {

// The inspector: for the Reading selected in the Model, one of five views chosen by a segmented
// control, headed by the finding. It keeps no data of its own and rebuilds its texts on every
// change the Model publishes.
class InspectorPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 545;
    static constexpr int panelHeight = 610;
    static constexpr int padding = 12;
    static constexpr int spacing = 8;

    // What the header says about the host.
    struct Machine {
        int processors = 1;
        std::uint64_t memoryBytes = 0;
        static Machine current();
    };

    explicit InspectorPanel(Model* model, QWidget* parent = nullptr);
    InspectorPanel(Model* model, Machine machine, QWidget* parent = nullptr);

    // Sets the Model's view; the way every in-panel jump changes views.
    void navigate(const std::string& view);
    void refresh();

    const InstrumentTheme& theme() const { return theme_; }

signals:
    void settingsRequested();
    void quitRequested();

private:
    void buildHeader(QVBoxLayout* layout);
    void buildFindingRow(QVBoxLayout* layout);
    void buildViewControl(QVBoxLayout* layout);
    void applyTheme();
    void rebuildBody();
    QWidget* buildSection(const Reading& reading, const std::string& view);

    QPointer<Model> model_;
    QTimer* pending_ = nullptr;
    std::string shortcutTarget_;
    Machine machine_;
    InstrumentTheme theme_;
    bool themed_ = false;

    QLabel* title_ = nullptr;
    QLabel* caption_ = nullptr;
    QToolButton* gear_ = nullptr;
    QToolButton* menuButton_ = nullptr;
    QMenu* menu_ = nullptr;
    QLabel* findingTitle_ = nullptr;
    QLabel* findingDetail_ = nullptr;
    QPushButton* shortcut_ = nullptr;
    QButtonGroup* views_ = nullptr;
    QWidget* viewControl_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* issue_ = nullptr;
    QLabel* footerStatus_ = nullptr;
    QLabel* footerDesign_ = nullptr;
};

}  // namespace vantelo
