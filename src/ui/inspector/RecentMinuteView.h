#pragma once

#include <QWidget>
#include <vector>

// The minute's evidence has a member named `slots`, which Qt's keyword macro would swallow.
#pragma push_macro("slots")
#undef slots
#include "findings/RecentMinute.h"
#pragma pop_macro("slots")
#include "ui/theme/InstrumentTheme.h"

class QFrame;
class QLabel;
class QPushButton;
class QSlider;

namespace vantelo {

// "What happened just now?": seven signal rows of 30 two-second bars on one clock, a cursor the
// slider moves, the values at the cursor, the processes behind it and the disk's top writer.
// Moving the slider or asking for the peak delay freezes the minute while readings keep arriving;
// "Resume" lets it follow again.
class RecentMinuteView : public QWidget {
    Q_OBJECT
public:
    static constexpr int labelWidth = 100;
    static constexpr int valueWidth = 91;
    static constexpr int barHeight = 13;

    explicit RecentMinuteView(QWidget* parent = nullptr);

    void applyTheme(const InstrumentTheme& theme);
    // The live minute ending at `end`; ignored for the drawing while frozen.
    void showMinute(const std::vector<Reading>& frames, Date end);
    // Closing the disclosure discards the view's state.
    void reset();

    const MinuteEvidence& evidence() const { return shown_; }
    const RecentMinute& state() const { return minute_; }
    QSlider* slider() const { return slider_; }

    // The alert colours of the rows, readable on the palette's paper.
    static QColor alertColour(Alert alert, const InstrumentTheme& theme);

signals:
    // "Resume" was pressed: the view needs the live minute again.
    void resumed();

private:
    class Rows;

    void render();

    RecentMinute minute_;
    MinuteEvidence shown_;
    InstrumentTheme theme_{"Phosphor", false};

    QLabel* heading_;
    QPushButton* resume_;
    QLabel* time_;
    Rows* rows_;
    QLabel* earlier_;
    QSlider* slider_;
    QLabel* latest_;
    QPushButton* peak_;
    QLabel* note_;
    QFrame* divider_;
    QWidget* top_;
    QLabel* topLabel_;
    QLabel* contributors_;
    QWidget* writer_;
    QLabel* writerLabel_;
    QLabel* topWriter_;
};

}  // namespace vantelo
