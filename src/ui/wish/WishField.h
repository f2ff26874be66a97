#pragma once

#include <QLineEdit>
#include <functional>
#include <optional>

namespace vantelo {

// The one-line wish input. Besides typing it drives the suggestion list: Up and Down move the
// highlight, Tab completes to the highlighted suggestion, Return submits, Escape dismisses. While
// an input method is composing, every key belongs to the composition.
class WishField : public QLineEdit {
    Q_OBJECT
public:
    static constexpr const char* placeholder = "What do you wish you could see?";

    struct Commands {
        // The text Tab puts in the field, or nothing to let Tab move the focus on.
        std::function<std::optional<QString>()> completion;
        // The field is in use: clicked, reached by keyboard or edited.
        std::function<void()> activate;
        // Moves the highlight by a signed step; true when the key was used.
        std::function<bool(int)> move;
        std::function<void()> submit;
        // Escape; true when the key was used.
        std::function<bool()> dismiss;
        // The user changed the text (typing, pasting, completing).
        std::function<void(const QString&)> edited;
    };

    // The first focus request is only remembered, so creating the field never steals focus.
    explicit WishField(int focusRequest = 0, QWidget* parent = nullptr);

    void setCommands(Commands commands) { commands_ = std::move(commands); }

    // Brings the field in line with the panel's state on every redraw. Equal text is not assigned
    // again, so the caret and selection survive; a changed focus request takes focus once.
    void update(const QString& text, bool monospaced, int focusRequest);

    bool composing() const { return composing_; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void activate();
    bool complete();

    Commands commands_;
    int lastFocusRequest_;
    bool composing_ = false;
};

}  // namespace vantelo
