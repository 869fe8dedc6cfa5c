#pragma once

#include "componentsystem/ComponentClass.h"

namespace KRN {

// Marks the fixtures of its node as terrain for the collision grids: the
// cells they overlap take "cost" instead of the obstacle value 255 (the
// highest cost wins where several overlap; 0 counts as no overlap, 200 and
// more is an obstacle). With "collisionGrid" set, only the grid node of that
// full name counts them; every other grid ignores them. An inactive terrain
// hides its node's fixtures from every grid. Changes take effect the next
// time a grid tests the cells. It does nothing itself.
class Terrain : public Component {
    KRN_COMPONENT(Terrain, Component, 0)
public:
    struct Def : Component::Def {
        u8 cost = 100;
        Symbol collisionGrid;
    };

    static void declareProperties(ComponentProperties<Terrain>& p)
    {
        p.field("cost", &Terrain::cost, &Def::cost);
        p.field<PropertyType::Name>("collisionGrid", &Terrain::collisionGrid, &Def::collisionGrid);
    }

    u8 cost = 100;
    Symbol collisionGrid;
};

} // namespace KRN
