#pragma once

#include "base/Singleton.h"
#include "base/Symbol.h"

namespace KRN {

class Material;

// The user's brightness settings (offset, gamma, exposure): bound to the
// configuration group "brightness" and written into their own parameters
// "userOffset", "userGamma", "userExposure" of the post-processing material
// "pp_colorandlight" of the level that is loaded. Each level load unbinds
// the material at its start and binds it again once the level's resources
// are there, writing the stored values.
class UserBrightnessConfig {
public:
    // Registers the properties, sets the defaults and binds the configuration.
    void init();
    void shutdown() {}
    static void preMain() {}

    float exposure() const { return m_exposure; }
    float offset() const { return m_offset; }
    float gamma() const { return m_gamma; }
    void setExposure(float value);
    void setOffset(float value);
    void setGamma(float value);

    // The start of a level load: no material is written until the next
    // onLevelLoaded.
    void onLevelEnded(void* = nullptr);
    // The level's resources are loaded: binds "pp_colorandlight" (the
    // material manager's default stands in) and writes the stored values.
    void onLevelLoaded(void* = nullptr);
    // The material writes go to, while it is loaded.
    Material* boundMaterial() const;

private:
    void write(const char* parameter, float value) const;

    float m_exposure = 1.0f;
    float m_gamma = 1.0f;
    float m_offset = 0.0f;
    FixedSymbol m_material;
};

} // namespace KRN
