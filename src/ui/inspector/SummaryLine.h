#pragma once

#include <QWidget>

#include "findings/SummaryText.h"
#include "ui/theme/InstrumentTheme.h"

class QLabel;

namespace vantelo {

// A label, a flexible space and the value on one line: "Swap used            560 MB".
class SummaryLine : public QWidget {
    Q_OBJECT
public:
    explicit SummaryLine(QWidget* parent = nullptr);

    void setRow(const SummaryRow& row);
    void applyTheme(const InstrumentTheme& theme, const QFont& font);

    QLabel* label() const { return label_; }
    QLabel* value() const { return value_; }

private:
    QLabel* label_;
    QLabel* value_;
};

// Small helpers every section styles its own widgets with.
void setTextColour(QWidget* widget, const QColor& colour);
QLabel* sectionLabel(QWidget* parent, const char* objectName = nullptr);
// A button that reads as a link in the trace colour: the peak button, "Resume".
void styleLinkButton(QWidget* button, const InstrumentTheme& theme, const QFont& font);
// A small bordered button on the well: "Back to live", "Memory ›".
void styleBorderedButton(QWidget* button, const InstrumentTheme& theme, const QFont& font);

}  // namespace vantelo
