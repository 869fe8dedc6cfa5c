/*
 * Records the name first, then has the renderer, if there is one, load the texture.
 */
#include "widgets/Texture.h"

#include "widgets/Renderers/Base.h"

namespace Widgets {

void Texture::Load(const TextObject& textureName, Renderer::Base* renderer)
{
    name = textureName;
    if (renderer)
        renderer->LoadTexture(this);
}

} // namespace Widgets
