#pragma once

#include <QWidget>

#include "ui/theme/InstrumentTheme.h"

class QLabel;
class QMenu;
class QToolButton;

namespace vantelo {

// The inspector's first line: "Vantelo", what the host has, the settings gear and the menu.
class InspectorHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int symbolSize = 16;

    InspectorHeader(int processors, std::uint64_t memoryBytes, QWidget* parent = nullptr);

    void applyTheme(const InstrumentTheme& theme);

signals:
    void settingsRequested();
    void quitRequested();

private:
    QLabel* title_ = nullptr;
    QLabel* caption_ = nullptr;
    QToolButton* gear_ = nullptr;
    QToolButton* menuButton_ = nullptr;
    QMenu* menu_ = nullptr;
};

}  // namespace vantelo
