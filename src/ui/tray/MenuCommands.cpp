#include "ui/tray/MenuCommands.h"

namespace vantelo {

const std::vector<MenuCommand>& menuCommands() {
    static const std::vector<MenuCommand> commands = {
        {StatusBar::Command::settings, QStringLiteral("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {StatusBar::Command::quit, QStringLiteral("Quit Vantelo"), QKeySequence(Qt::CTRL | Qt::Key_Q)},
    };
    return commands;
}

}  // namespace vantelo
