#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

#include <map>
#include <vector>

namespace KRN {

class Node;

// A point of a way-point graph: the node's position, linked one way to the
// way points it names ("neighbours", node paths relative to its node,
// resolved at SceneLoaded; edge weights are the distances then). Way points
// belong to named groups; a Router uses the way points of one group.
// Neighbours are held by handle: a destroyed one drops out of the links.
//
// In the editor, right-clicking a node while this way point is selected
// links it to the clicked way point, or unlinks it when it is linked.
// Way-point renderers give groups colours; with colours and the debug stage
// on, the links draw as offset lines (so both directions show) and the
// groups as concentric discs.
class WayPoint : public Component {
    KRN_COMPONENT(WayPoint, Component, UpdateStage::DebugDraw)
public:
    struct Def : Component::Def {
        std::vector<Symbol> neighbours;
        std::vector<Symbol> groups;
    };
    static void declareProperties(ComponentProperties<WayPoint>& p);

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    void update(UpdateStage::Enum stage);

    // Before SceneLoaded only stores the names; from then on resolves them.
    void setNeighbours(const std::vector<Symbol>& names);
    // Each neighbour's path: "root" and the rest of its full name within
    // this way point's hierarchy, else its full name.
    std::vector<Symbol> neighboursNames() const;
    const std::vector<Symbol>& groupList() const { return groups; }
    void setGroups(const std::vector<Symbol>& g) { groups = g; }
    // Empty g: no groups; else g is one of them.
    bool hasGroup(Symbol g) const;
    // Appends the nodes of the neighbours in group g (by way point identity).
    void neighbours(std::vector<Node*>* out, Symbol g) const;
    // The live neighbour way points in the order of their names.
    std::vector<WayPoint*> neighbourWayPoints() const;
    // The live neighbours with their edge weights, by way point identity.
    std::vector<std::pair<WayPoint*, float>> weightedNeighbours() const;
    // "nodeRightClicked" (payload: the node).
    void onNodeRightClicked(void* node);
    // Draws the links and the group discs.
    void draw();
    // Half the node's box width in its own x scale: the disc radius; 0 for a
    // node scaled to nothing in x (no disc then).
    static float drawRadius(Node* node);
    // A link's line, offset sideways by a tenth so both directions show,
    // ending `radius` short of there; without offset for one place.
    static void linkEnds(V2f here, V2f there, float radius, V2f* from, V2f* end);

    std::vector<Symbol> neighbourNames;
    std::vector<Symbol> groups;
    // Group to colour, filled by way-point renderers.
    std::map<Symbol, V4f> groupColors;

private:
    // Writes the names into the saved Def and marks "neighbours" overridden.
    void saveNeighbours();

    std::vector<PoolHandle> m_neighbourWayPoints;
    std::map<PoolHandle, float> m_weights;
};

} // namespace KRN
