/*
 * Makes the shared wind texture available to a shader on unit 1, if it is loaded, and reports its
 * size.
 */
#include "components/fluid/WindTexture.h"

#include "graphics/Texture.h"
#include "graphics/TextureManager.h"

#include <GL/glew.h>

namespace KRN {

u32 bindWindTexture(V2f& size)
{
    Texture* wind = the<TextureManager>()->getIfLoaded(FixedSymbolize("forceGridTexture"));
    if (!wind)
        return 0;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, wind->glTexture());
    // These parameters belong to the texture object, so they stay set after this call.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, 0x2900);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, 0x2900);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glActiveTexture(GL_TEXTURE0);
    size = V2f(float(wind->width()), float(wind->height()));
    return wind->glTexture();
}

} // namespace KRN
