/*
 * Tracks which texture a drawer samples for each of its two linked names. setBase() derives the
 * names, bindForDraw() resolves one and binds it on unit 2, and unbind() clears that unit after
 * the draw. Only names are kept between draws, so each draw goes back to the texture manager.
 */
#include "components/fluid/LinkedTextures.h"

#include "graphics/Texture.h"
#include "graphics/TextureManager.h"
#include "platform/OpenGL/RenderTarget.h"
#include "platform/os/Logger.h"

#include <GL/glew.h>

namespace KRN {

void LinkedTextures::setBase(Symbol name)
{
    base = name;
    logger.logFormat("Streams: linkedTextures = %s", name.c_str());
    for (int i = 0; i < 2; ++i) {
        names[size_t(i)] = linkedTextureName(name, i);
        logger.logFormat("Streams: linkedTexturesFBO = %s", names[size_t(i)].c_str());
        found[size_t(i)] = FixedSymbol();
    }
}

void LinkedTextures::forget()
{
    found.fill(FixedSymbol());
    lastDrawn = FixedSymbol();
}

void LinkedTextures::bindForDraw(u8 index, i32 dimUniform)
{
    glActiveTexture(GL_TEXTURE2);
    TextureManager* manager = the<TextureManager>();
    // A reference, so the assignment below updates found[index] itself. If the remembered texture
    // has since been unloaded, the search starts again from the derived name.
    FixedSymbol& name = found[index];
    Texture* texture = name.empty() ? nullptr : manager->getIfLoaded(name);
    if (!texture) {
        // A name no texture holds gives the default texture, kept from then on.
        texture = manager->get(names[index]);
        name = texture ? texture->name() : FixedSymbol();
    }
    if (texture) {
        RenderTarget::setUniform2f(dimUniform, float(texture->width()), float(texture->height()));
        glBindTexture(GL_TEXTURE_2D, texture->glTexture());
    }
    lastDrawn = name;
    // Unit 0 becomes active again, so later binds do not land on unit 2.
    glActiveTexture(GL_TEXTURE0);
}

void LinkedTextures::unbind()
{
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}

} // namespace KRN
