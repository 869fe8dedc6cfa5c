#pragma once

#include "math/Types.h"

#include <cstdint>

namespace KRN {

class Component;
class Material;
class Texture;

// What the GPU effects share: the GL features they need, probed once per
// context, the noise texture, uniform lookups and material values that are
// skipped when the shader or material lacks them.
namespace GpuEffects {

// ARB_draw_instanced (or GL 3.1). Without it the effects draw nothing; the
// first caller that asks logs that once.
bool instancingAvailable();
// ARB_texture_float and ARB_texture_rg (or GL 3.0): float textures.
bool floatTexturesAvailable();
// Forgets the probe results and the logged messages (a new GL context).
void resetProbes();

// The loaded texture by name, without the default stand-in. A missing one is
// reported once per name to the log and the editor's notifications (naming
// `who`); the caller stays inert.
Texture* requiredTexture(const char* name, Component* who);

// The location of a uniform in the material's shader, -1 when the shader
// does not declare it (writes to -1 are dropped by GL).
int32_t uniformLocation(const Material* material, const char* name);

// Writes a material-level value; a parameter the material lacks is skipped.
void setMaterialValue(Material* material, const char* name, float value);
void setMaterialValue(Material* material, const char* name, const V2f& value);
void setMaterialValue(Material* material, const char* name, const V3f& value);
void setMaterialValue(Material* material, const char* name, int32_t value);

// Limits on the counts level data gives the GPU effects, so that no value
// can make one allocate without bound, loop for ever or stall the driver.
// Instances drawn from one face (lightning bolts, stateless particles).
constexpr u32 MaxInstances = u32(1) << 20;
// Texels of one simulation framebuffer (1024 x 1024); each side is also at
// most the driver's largest texture.
constexpr u64 MaxFramebufferTexels = u64(1) << 20;

// `count` when it is at most `limit`; otherwise `limit`, logged and noticed
// as "<property> <count> is more than <limit>; <limit> are used" about `who`.
int64_t boundedCount(int64_t count, int64_t limit, Component* who, const char* property);

// GL_MAX_TEXTURE_SIZE of the context, probed once (until resetProbes); 2048,
// the least GL 2.1 hardware offers, without a context.
int32_t maxTextureSize();

// Whether a simulation may make a framebuffer of width x height: both sides
// from 1 to maxTextureSize() and at most MaxFramebufferTexels texels. A
// refused size is logged and noticed about `who`, naming `property`.
bool acceptFramebufferSize(int64_t width, int64_t height, Component* who, const char* property);

// The colour-attachment format a float render target of this texture code
// (Texture::formatsOf: 32 RGBA32F, 337 RGB32F, 117 R16F, 18 R8) can use in
// this context: the code itself when a framebuffer with such an attachment
// is complete, else 32 (RGBA32F), logged once per code. The answer is kept
// per code until resetProbes.
uint16_t renderableFormat(uint16_t numChannels);
// The framebuffer status the probe got for a code (0 before it was probed).
uint32_t probedStatus(uint16_t numChannels);

} // namespace GpuEffects

} // namespace KRN
