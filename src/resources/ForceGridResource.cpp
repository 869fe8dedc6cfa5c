#include "resources/ForceGridResource.h"

#include "base/Initializer.h"
#include "base/Singleton.h"
#include "core/Property.h"
#include "core/PropertyManager.h"

namespace KRN {

namespace {

const bool g_ForceGridResourceHooked = [] {
    Initializer::AddStartupHook(&ForceGridResource::preMain);
    return true;
}();

} // namespace

const ForceGridResource::Def ForceGridResource::_defaultDef{};

void ForceGridResource::preMain()
{
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    if (properties->get("ForceGridResource::Def", "cells"))
        return;
    // The property defaults (10, 10) serve resetting and default tests only;
    // reading XML starts from 166 x 166 and the writer compares with that.
    const V2u propertyCells(10, 10);
    properties->addProperty(new Property<ForceGridResource, std::vector<V2f>>(
        PropertyType::V2fArray, "ForceGridResource", "forces", "", true, &ForceGridResource::forces, {}));
    properties->addProperty(new Property<ForceGridResource, V2u>(PropertyType::V2u, "ForceGridResource", "cells", "",
                                                                 true, &ForceGridResource::cells, propertyCells));
    // Registration order is the writer's order: the forces, then the cells.
    properties->addProperty(new Property<Def, std::vector<V2f>>(PropertyType::V2fArray, "ForceGridResource::Def",
                                                                "forces", "", true, &Def::forces, {}));
    properties->addProperty(new Property<Def, V2u>(PropertyType::V2u, "ForceGridResource::Def", "cells", "", true,
                                                   &Def::cells, propertyCells));
}

void ForceGridResource::fromDef(const Def* def)
{
    if (!def)
        return;
    forces = def->forces;
    cells = def->cells;
    suffix = def->suffix;
    m_def = std::make_unique<Def>(*def);
}

} // namespace KRN
