#pragma once

#include <QKeySequence>
#include <QString>
#include <vector>

#include "ui/tray/StatusBar.h"

namespace vantelo {

struct MenuCommand {
    StatusBar::Command command;
    QString label;
    QKeySequence shortcut;
};

// The items' menu, top to bottom: the same entries whether we draw it or the tray does.
const std::vector<MenuCommand>& menuCommands();

}  // namespace vantelo
