#pragma once

#include "base/Symbol.h"

namespace KRN {

// The first part of every resource definition (T::Def derives from it, so
// the scope is its first field): the scope of the resource file that asked
// for the resource ("global", "project", an environment name or "level").
// Saving writes the resource back into that scope's file.
struct ResourceDef {
    FixedSymbol scope;
};

// Base of every loadable resource: textures, materials, shaders, atlases,
// fonts, animations, sounds, force grids and languages.
class Resource {
public:
    Resource() = default;
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;
    virtual ~Resource();

    // The resource's own copy of the definition it was loaded from.
    virtual ResourceDef* def() const = 0;

    FixedSymbol name() const { return m_name; }
    void setName(FixedSymbol name) { m_name = name; }

    // A persistent resource survives every request pass; only unloadAll
    // destroys it.
    bool persistent() const { return m_persistent; }
    void setPersistent(bool persistent) { m_persistent = persistent; }

private:
    FixedSymbol m_name;
    bool m_persistent = false;
};

} // namespace KRN
