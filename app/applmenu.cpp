/*
 * Converts the command table into a menu once, on the first call, and hands out that same list
 * afterwards.
 */
#include "app/applmenu.h"

const std::vector<plat::MenuLine>& ApplicationMenu() {
    static const CommandMenu menu = MenuFromTable(CommandTable());
    return menu.lines;
}
