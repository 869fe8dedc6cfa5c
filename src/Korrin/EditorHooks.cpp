/*
 * Keeps one shared hook table, built on first use so static initialisers can fill it.
 */
#include "Korrin/EditorHooks.h"

namespace KRN {

EditorHooks& editorHooks()
{
    static EditorHooks hooks;
    return hooks;
}

} // namespace KRN
