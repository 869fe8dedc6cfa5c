#pragma once

#include "core/Singleton.h"

namespace KRN {

// The user's brightness settings (offset, gamma, exposure). Not built yet:
// its properties and their binding to the configuration group "brightness"
// come with the property system and the configuration store.
class UserBrightnessConfig {
public:
    // Registers the properties and binds them to the configuration.
    void init();
    // A level ends: the post-processing material the settings write to is
    // looked up again by the next level. Nothing is held before the settings
    // are built.
    void onLevelEnded() {}
};

} // namespace KRN
