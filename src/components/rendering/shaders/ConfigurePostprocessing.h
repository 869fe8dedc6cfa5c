#pragma once

#include "componentsystem/ComponentClass.h"

namespace KRN {

// Sets the render manager's post-processing path for its level: applying its
// Def sets it at once, active or not, and nothing sets it back when the
// component or its level goes. Its property is a window onto the render
// manager, so a save stores the path in effect.
class ConfigurePostprocessing : public Component {
    KRN_COMPONENT(ConfigurePostprocessing, Component, 0)
public:
    struct Def : Component::Def {
        u32 postProcessingPath = 0;
    };
    static void declareProperties(ComponentProperties<ConfigurePostprocessing>& p);

    u32 postProcessingPath() const;
    void setPostProcessingPath(u32 path);
};

} // namespace KRN
