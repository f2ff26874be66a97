#pragma once

#include <QPointer>
#include <QWidget>
#include <array>

#include "folders/FolderUsage.h"
#include "ui/theme/InstrumentTheme.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace vantelo {

// "Largest folders" in the disk-space view: the scope picker, Scan / Rescan / Cancel, the table of
// the displayed report and its status lines. It keeps no state of its own: every change the
// FolderUsage publishes redraws it, so a scan started here goes on when the panel closes.
class FolderUsageView : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowCount = 5;

    // usage must outlive the view or be destroyed with it.
    explicit FolderUsageView(FolderUsage& usage, QWidget* parent = nullptr);

    void setTheme(const InstrumentTheme& theme);
    void refresh();

private:
    void buildHeader();
    void buildTable();
    QLabel* line(const char* name);

    QPointer<FolderUsage> usage_;
    InstrumentTheme theme_{"Phosphor", false};

    QLabel* heading_ = nullptr;
    QComboBox* picker_ = nullptr;
    QPushButton* action_ = nullptr;
    QLabel* placeholder_ = nullptr;
    QWidget* table_ = nullptr;
    QWidget* columns_ = nullptr;
    std::array<QLabel*, rowCount> names_{};
    std::array<QLabel*, rowCount> sizes_{};
    QLabel* empty_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* skipped_ = nullptr;
    QLabel* error_ = nullptr;
};

}  // namespace vantelo
