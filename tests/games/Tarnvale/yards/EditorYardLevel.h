#pragma once

// A toolkit yard case (the editor's font and skin kept loaded) driven by the
// window's own events, as a person at the window sends them.
#include "games/Tarnvale/yards/ToolkitYardLevel.h"

#include "ui/korred/EditorDriver.h"

namespace KRN::Test {

class EditorYardLevel : public WindowEventsOn<ToolkitYardLevel> {
protected:
    explicit EditorYardLevel(int width = 64, int height = 64) : WindowEventsOn(height, width, height) {}
};

} // namespace KRN::Test
