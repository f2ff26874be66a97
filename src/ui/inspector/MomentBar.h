#pragma once

#include <QWidget>

#include "base/Date.h"
#include "ui/theme/InstrumentTheme.h"

class QLabel;
class QPushButton;

namespace vantelo {

// The bar that says which past moment the panel shows, with the way back to the latest Reading.
// Hidden while the panel is live.
class MomentBar : public QWidget {
    Q_OBJECT
public:
    explicit MomentBar(QWidget* parent = nullptr);

    void showPast(Date shown, Date latest);
    void applyTheme(const InstrumentTheme& theme);

signals:
    void backToLive();

private:
    QLabel* text_ = nullptr;
    QPushButton* live_ = nullptr;
};

}  // namespace vantelo
