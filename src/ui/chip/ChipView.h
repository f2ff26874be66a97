#pragma once

#include <functional>

#include "ui/chip/PlannedView.h"

class QToolButton;

namespace vantelo {

class Model;

// The processor as the machine has it: a header with the chip's load and the live mark, each
// bank's clock, a cell per core with its load and last minute, and the GPU. The mini view (for
// the theme tiles) shows the palette's name and only the first row. Every update reuses the
// widget; nothing is rebuilt.
class ChipView : public PlannedView {
    Q_OBJECT
public:
    explicit ChipView(QWidget* parent = nullptr);

    // Draws the input; `input.frames` is read during the call only. `closable` is set from the
    // close action.
    void setInput(ChipViewInput input);
    // The Model's latest Reading over its history, ending at its chipEnd, in `skin`, on this
    // host's processor; hidden before the first Reading. The way a live view follows the Model.
    void showModel(const Model& model, const InstrumentTheme& skin, bool mini = false);
    // A floating instrument's close action: the button "Close chip meter" (Ctrl+W) in the header,
    // from the next input on. An empty action removes it.
    void setClose(std::function<void()> close);

    QToolButton* closeButton() const { return closeButton_; }

private:
    std::function<void()> close_;
    QToolButton* closeButton_ = nullptr;
};

}  // namespace vantelo
