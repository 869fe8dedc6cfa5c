#pragma once

#include "math/Types.h"

namespace KRN {

// Binds the loaded "forceGridTexture" on texture unit 1 for sampling (clamped,
// linear) and returns its GL name, writing its size in texels; 0 and no
// change of `size` when it is not loaded. The wind texture is built by the
// first GPU wind user of a level; the fluid only reads it.
u32 bindWindTexture(V2f& size);

} // namespace KRN
