#pragma once

#include <QColor>
#include <QPoint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/status/TemplateImage.h"
#include "ui/tray/DesktopLook.h"
#include "ui/tray/StatusItem.h"

namespace vantelo {

class StatusPresenter;

// The application's row of tray items, left to right, apart from the tray that shows them, so
// the items survive a move from one tray to another (a panel that starts after us).
class StatusBar {
public:
    // A click on an item: where the tray says it was, when it says.
    using Activation = std::function<void(StatusItem&, std::optional<QPoint>)>;
    // A request for the item's context menu at a screen point.
    using MenuRequest = std::function<void(StatusItem&, std::optional<QPoint>)>;
    // What an item's menu offers, when the tray draws that menu itself: the inspector at that
    // item, the settings, quitting.
    enum class Command { show, settings, quit };
    using CommandHandler = std::function<void(Command, StatusItem&)>;
    // What the presenter learned of what lies behind the icons: pixels it saw, or the look of a
    // panel it knows; nothing of either when it learned nothing.
    using BackdropHandler = std::function<void(std::optional<QColor> measured, std::optional<Tone> known)>;

    StatusBar() = default;
    ~StatusBar();
    StatusBar(const StatusBar&) = delete;
    StatusBar& operator=(const StatusBar&) = delete;

    // A new item, placed left of every item made before it.
    StatusItem& create(std::string key);
    void remove(StatusItem& item);
    // Left to right.
    std::vector<StatusItem*> items() const;

    // Hands every item over to `presenter` (which may be null: shown nowhere).
    void setPresenter(StatusPresenter* presenter);
    StatusPresenter* presenter() const { return presenter_; }

    // The ink trays draw the icons in; the application palette's text until set. Setting
    // another ink redraws every item's picture at once.
    Ink ink() const;
    void setInk(const Ink& ink);

    void onActivate(Activation handler) { activate_ = std::move(handler); }
    void onMenu(MenuRequest handler) { menu_ = std::move(handler); }
    void onCommand(CommandHandler handler) { command_ = std::move(handler); }
    void onBackdrop(BackdropHandler handler) { backdrop_ = std::move(handler); }

    // Called by presenters.
    void activate(StatusItem& item, std::optional<QPoint> at);
    void requestMenu(StatusItem& item, std::optional<QPoint> at);
    void command(Command which, StatusItem& item);
    void changed(StatusItem& item, StatusItem::Part part);
    void reportBackdrop(std::optional<QColor> measured, std::optional<Tone> known);

private:
    std::vector<std::unique_ptr<StatusItem>> items_;
    StatusPresenter* presenter_ = nullptr;
    Ink ink_;
    Activation activate_;
    MenuRequest menu_;
    CommandHandler command_;
    BackdropHandler backdrop_;
};

}  // namespace vantelo
