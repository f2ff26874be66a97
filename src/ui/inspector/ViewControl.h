#pragma once

#include <QWidget>
#include <string>
#include <string_view>

#include "ui/theme/InstrumentTheme.h"

namespace vantelo {

class SegmentedControl;

// The segmented control of the inspector's five views. A view outside the list checks no segment.
class ViewControl : public QWidget {
    Q_OBJECT
public:
    explicit ViewControl(QWidget* parent = nullptr);

    void setView(std::string_view view);
    // The checked segment takes the palette's tint, published as the property "tint".
    void applyTheme(const InstrumentTheme& theme);

signals:
    // Only when the user picks a segment.
    void viewChosen(const std::string& view);

private:
    SegmentedControl* segments_ = nullptr;
};

}  // namespace vantelo
