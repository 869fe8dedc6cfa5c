#pragma once

#include "base/Symbol.h"

#include <string>

namespace KRN {

// What the resource managers ask of the scene loader, which implements this
// and hands itself to the managers that need it (the animation manager).
class SceneResourceSource {
public:
    virtual ~SceneResourceSource() = default;

    // The folder of a resource kind ("animation", "font", ...) for a scope,
    // ending in a slash: in the active package (packageFolder true) or in the
    // application's resource folder.
    virtual std::string resourcePath(FixedSymbol scope, FixedSymbol kind, bool packageFolder) const = 0;

    // Reads the resource files of every scope of the current level for one
    // kind only and runs that kind's request pass; false when no level is
    // loaded.
    virtual bool reloadResources(FixedSymbol kind) = 0;
};

} // namespace KRN
