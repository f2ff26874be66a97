#pragma once

#include <QWidget>
#include <string>

class QLabel;

namespace vantelo {

// The inspector's frame: a frameless popup that closes when the user clicks elsewhere, with the
// application's "Settings…" and "Quit Vantelo" at hand. It hosts the inspector panel; its own
// labels for the section and the Model's finding show only before a panel is given.
class InspectorPopup : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 545;
    static constexpr int height = 610;

    explicit InspectorPopup(QWidget* parent = nullptr);

    void setSection(const std::string& view);
    void setFinding(const std::string& title, const std::string& detail);
    // Shows `content` (the inspector panel) filling the popup instead of the plain labels; the
    // popup takes ownership and deletes the previous content.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

    const QLabel* sectionLabel() const { return section_; }
    const QLabel* findingTitle() const { return title_; }
    const QLabel* findingDetail() const { return detail_; }

    // While the gauge file dialog runs the popup is an ordinary window: Qt closes every popup
    // when a modal dialog opens. Afterwards it is a popup again and closes on outside clicks.
    void holdOpen(bool open);
    bool heldOpen() const { return held_; }

signals:
    void settingsRequested();
    void quitRequested();
    void closed();
    // A press outside the popup closed it, at this screen point.
    void closedByPressAt(QPoint at, Qt::MouseButton button);

protected:
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* plain_;
    QLabel* section_;
    QLabel* title_;
    QLabel* detail_;
    QWidget* content_ = nullptr;
    bool held_ = false;
    bool switching_ = false;
};

}  // namespace vantelo
