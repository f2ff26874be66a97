#pragma once

#include <QPointer>
#include <QWidget>
#include <string>

#include "model/Model.h"
#include "ui/theme/InstrumentTheme.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QTabWidget;
class QVBoxLayout;

namespace vantelo {

class SegmentedControl;

// "Vantelo Settings": three panes that write each choice to the Model at once. One window serves
// every opening; closing it only hides it, so the tab last chosen is still chosen next time.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int windowWidth = 490;
    static constexpr int windowHeight = 500;

    // The one window for `model`, made on first use; it goes when the model goes.
    static SettingsWindow& shared(Model& model);
    // Shows the shared window in front.
    static SettingsWindow& open(Model& model);

    QTabWidget& tabs() const { return *tabs_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    explicit SettingsWindow(Model& model);

    QWidget* appearancePane();
    QWidget* menuBarPane();
    QWidget* wishesPane();
    QVBoxLayout* paneLayout(QWidget* pane, const char* name);
    void rebuildPins();
    void refresh();
    void applyTheme();
    void tintStatus();
    void reloadFiles();
    void openFiles();
    void showFilesStatus(const QString& text, bool problem);

    QPointer<Model> model_;
    InstrumentTheme theme_;
    bool themed_ = false;
    QTabWidget* tabs_ = nullptr;
    std::vector<QLabel*> headings_;
    SegmentedControl* appearance_ = nullptr;
    QWidget* tiles_ = nullptr;
    QLabel* previewTitle_ = nullptr;
    QWidget* preview_ = nullptr;
    QComboBox* cpuStyle_ = nullptr;
    QComboBox* trayIcons_ = nullptr;
    QVBoxLayout* pins_ = nullptr;
    std::vector<std::string> pinItems_;
    QCheckBox* login_ = nullptr;
    QComboBox* provider_ = nullptr;
    // What the last press of a gauge-file button came to; cleared when the window closes.
    QLabel* filesStatus_ = nullptr;
};

}  // namespace vantelo
