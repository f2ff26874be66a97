#pragma once

#include <QWidget>
#include <optional>
#include <string>

#include "findings/Finding.h"
#include "ui/theme/InstrumentTheme.h"

class QLabel;
class QPushButton;

namespace vantelo {

// Under the header: the finding's title and detail, and the jump to the view that explains the
// moment's pressure when there is one.
class FindingRow : public QWidget {
    Q_OBJECT
public:
    explicit FindingRow(QWidget* parent = nullptr);

    void showFinding(const Finding& finding, const std::optional<std::string>& jump);
    void applyTheme(const InstrumentTheme& theme);

signals:
    void jumpRequested(const std::string& view);

private:
    QLabel* title_ = nullptr;
    QLabel* detail_ = nullptr;
    QPushButton* jump_ = nullptr;
    std::string target_;
};

}  // namespace vantelo
