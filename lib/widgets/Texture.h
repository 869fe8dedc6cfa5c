#pragma once

#include "widgets/Structures.h"

namespace KRN {
class Texture;
}

namespace Widgets {

namespace Renderer {
class Base;
}

// A texture by name; the renderer fills in the engine texture and its size.
struct Texture {
    void Load(const TextObject& textureName, Renderer::Base* renderer);

    TextObject name;
    KRN::Texture* data = nullptr;
    int width = 4;
    int height = 4;
};

} // namespace Widgets
