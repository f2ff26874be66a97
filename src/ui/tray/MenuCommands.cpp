/*
 * Builds an item's four-entry menu: Show with the item's name, a separator, Settings on Ctrl+Comma
 * and Quit on Ctrl+Q.
 */
#include "ui/tray/MenuCommands.h"

namespace vantelo {

std::vector<MenuCommand> menuCommands(const StatusItem& item) {
    return {
        {StatusBar::Command::show, QStringLiteral("Show ") + QString::fromStdString(item.name()), {}},
        {std::nullopt, {}, {}},
        {StatusBar::Command::settings, QStringLiteral("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {StatusBar::Command::quit, QStringLiteral("Quit Vantelo"), QKeySequence(Qt::CTRL | Qt::Key_Q)},
    };
}

}  // namespace vantelo
