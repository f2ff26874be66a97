#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>
#include <vector>

#include "ui/theme/InstrumentTheme.h"

class QAbstractButton;
class QButtonGroup;

namespace vantelo {

// A row of segments of which at most one is chosen, drawn in a palette: the chosen segment filled
// with a tint, the others on the well. It behaves as a radio group: one stop in the Tab chain (the
// chosen segment), arrow keys, Home and End choose a neighbour, and every segment reads to
// assistive technology as a radio button with its label as name and its checked state.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(const std::vector<QString>& labels, QWidget* parent = nullptr);

    // -1 chooses none.
    void setChosen(int index);
    int chosen() const;
    QAbstractButton* segment(int index) const;
    int count() const;

    // The font is set on every segment, since a style sheet would otherwise keep the first one.
    void applyTheme(const InstrumentTheme& theme, const QColor& tint, const QFont& font);

    // Readable text on `tint`, whatever the tint.
    static QColor onTint(const QColor& tint);
    // The tint of a palette's segmented controls: Graphite's ink, white for Cobalt, the trace colour
    // for the others.
    static QColor tintFor(const InstrumentTheme& theme);

signals:
    // Only when the user picks a segment, by mouse or keyboard.
    void chosenByUser(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(int index);
    void updateTabStop();

    QButtonGroup* group_ = nullptr;
};

}  // namespace vantelo
