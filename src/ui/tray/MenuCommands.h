#pragma once

#include <QKeySequence>
#include <QString>
#include <optional>
#include <vector>

#include "ui/tray/StatusBar.h"

namespace vantelo {

// One entry of an item's menu; a separator has no command.
struct MenuCommand {
    std::optional<StatusBar::Command> command;
    QString label;
    QKeySequence shortcut;
};

// An item's menu, top to bottom: the same entries whether we draw it or the tray does. It starts
// with "Show <item>", which opens the inspector at the item: trays that open the menu on a plain
// click (GNOME's AppIndicator extension) keep the inspector one click away that way.
std::vector<MenuCommand> menuCommands(const StatusItem& item);

}  // namespace vantelo
