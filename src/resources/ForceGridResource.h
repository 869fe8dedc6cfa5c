#pragma once

#include "graphics/Resource.h"
#include "math/Types.h"

#include <memory>
#include <vector>

namespace KRN {

// The static wind of a level: one force pair per cell of a grid of
// cells.x columns and cells.y rows, row-major from the lowest row (the cell
// in column x, row y is element x + y * cells.x). Declared by a "forcegrid"
// element of a resources file; the forces live in the level's binary force
// file (see ForceGridResourceManager), never in XML.
class ForceGridResource : public Resource {
public:
    struct Def : ResourceDef {
        std::vector<V2f> forces;
        V2u cells{166, 166};
        // Part of the force file's name. A fixed name: resources outlive the
        // level that named them.
        FixedSymbol suffix;
    };

    // No forces, 166 x 166 cells, no suffix: what the writer leaves out.
    static const Def _defaultDef;

    // Registers the properties "ForceGridResource.forces" / ".cells" and
    // their saved twins under "ForceGridResource::Def".
    static void preMain();

    ForceGridResource() = default;

    // The copy of the definition the resource was last configured from.
    Def* def() const override { return m_def.get(); }
    // Forces, cells and suffix from the definition, which is copied whole.
    void fromDef(const Def* def);

    std::vector<V2f> forces;
    V2u cells{166, 166};
    FixedSymbol suffix;

private:
    std::unique_ptr<Def> m_def = std::make_unique<Def>();
};

} // namespace KRN
