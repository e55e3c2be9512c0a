/*
 * Holds the one hook table, whose entries start out null.
 */
#include "language/guihooks.h"

GUIHookTable& GuiHooks() {
    static GUIHookTable table = {};
    return table;
}
