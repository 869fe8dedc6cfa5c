#pragma once

#include "widgets/Structures.h"

namespace KRN {
class Font;
}

namespace Widgets {

// A font by face name; the renderer fills in the engine font when it first
// measures or draws with it.
struct Font {
    String facename = "editorFont";
    float size = 16.0f;
    KRN::Font* data = nullptr;
};

} // namespace Widgets
