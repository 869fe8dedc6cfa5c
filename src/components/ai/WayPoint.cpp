/*
 * Maintains the links of a way point in three forms: names, way point handles in name order, and
 * edge weights keyed by handle. setNeighbours rebuilds them together from a list of names, and the
 * reading methods resolve the handles anew at each call, skipping those that no longer lead to a
 * way point. An editor click changes a copy of the names, passes it through setNeighbours and then
 * writes the live links into the Def. Drawing uses the same links and depends on colours put into
 * groupColors from outside.
 */
#include "components/ai/WayPoint.h"

#include "componentsystem/ComponentRef.h"
#include "core/EditorSelection.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/PropertyManager.h"
#include "core/TemplateManager.h"
#include "graphics/Primitives.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace KRN {

KRN_REGISTER_COMPONENT(WayPoint)

void WayPoint::declareProperties(ComponentProperties<WayPoint>& p)
{
    p.accessor("neighbours", &WayPoint::neighboursNames, &WayPoint::setNeighbours, &Def::neighbours, "visible=false");
    p.accessor("groups", &WayPoint::groupList, &WayPoint::setGroups, &Def::groups);
}

void WayPoint::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        neighbourNames.clear();
        groups.clear();
        groupColors.clear();
        m_neighbourWayPoints.clear();
        m_weights.clear();
    } else if (stage == InitStage::SceneLoaded) {
        // Passed as a copy, since setNeighbours takes its names by reference and clears
        // neighbourNames on the way.
        const std::vector<Symbol> names = neighbourNames;
        setNeighbours(names);
        EventManager* events = the<EventManager>();
        Event* e = events->getEvent(Symbolize("nodeRightClicked"));
        e->connectMethod<WayPoint, &WayPoint::onNodeRightClicked>(this);
        events->addSubscriber(this, e);
    }
}

void WayPoint::deInit()
{
    Super::deInit();
    m_neighbourWayPoints.clear();
    m_weights.clear();
    groupColors.clear();
}

void WayPoint::setNeighbours(const std::vector<Symbol>& names)
{
    if (initStage() < InitStage::SceneLoaded || !owner()) {
        neighbourNames = names;
        return;
    }
    // Counts the list stored before this call. At SceneLoaded those are the names being resolved,
    // so 3 names of which 2 are found differ and trigger the save below.
    const size_t before = neighbourNames.size();
    std::vector<Node*> found;
    for (Symbol name : names)
        if (Node* node = Node::find(owner(), name))
            found.push_back(node);
    neighbourNames.clear();
    m_neighbourWayPoints.clear();
    m_weights.clear();
    const V2f here = owner()->worldPosition();
    for (Node* node : found) {
        // Stored as full names, whatever form came in, so that onNodeRightClicked can find a
        // clicked node by comparing full names.
        neighbourNames.push_back(node->fullName());
        // A node without a way point keeps its name in the list but gets no link. Two names for
        // one way point give two handles but a single weight.
        if (WayPoint* w = node->getComponent<WayPoint>()) {
            m_neighbourWayPoints.push_back(w->handle);
            // The weight is fixed here: a node at an offset of (3, 4) costs 5, and moving it later
            // does not change that until the neighbours are set again.
            m_weights[w->handle] = glm::length(node->worldPosition() - here);
        }
    }
    // Names that lead nowhere leave the saved list of a level's way point.
    if (owner()->scope() == FixedSymbolize("level") && found.size() != before)
        saveNeighbours();
}

void WayPoint::saveNeighbours()
{
    // The names are derived from the live links, so setNeighbours has to run before this; a name
    // without a way point is not saved.
    if (Component::Def* saved = def())
        static_cast<Def*>(saved)->neighbours = neighboursNames();
    if (Singleton<TemplateManager>::exists())
        if (PropertyBase* property = Singleton<PropertyManager>::instance()->get("WayPoint::Def.neighbours"))
            Singleton<TemplateManager>::instance()->setOverridden(this, property, true);
}

std::vector<WayPoint*> WayPoint::neighbourWayPoints() const
{
    std::vector<WayPoint*> out;
    for (PoolHandle h : m_neighbourWayPoints)
        if (WayPoint* w = resolveComponent<WayPoint>(h))
            out.push_back(w);
    return out;
}

std::vector<std::pair<WayPoint*, float>> WayPoint::weightedNeighbours() const
{
    std::vector<std::pair<WayPoint*, float>> out;
    for (const auto& [h, weight] : m_weights)
        if (WayPoint* w = resolveComponent<WayPoint>(h))
            out.emplace_back(w, weight);
    return out;
}

std::vector<Symbol> WayPoint::neighboursNames() const
{
    std::vector<Symbol> out;
    const Node* root = owner() ? owner()->root() : nullptr;
    for (const WayPoint* w : neighbourWayPoints()) {
        Node* node = w->owner();
        if (!node)
            continue;
        const std::string full = node->fullName().c_str();
        if (root && node->root() == root) {
            // The first part of the name is replaced, so the path does not depend on what the root
            // is called: "cave.ledge.p2" becomes "root.ledge.p2", and a name without a dot becomes
            // just "root".
            const size_t point = full.find('.');
            out.push_back(Symbolize(("root" + (point == std::string::npos ? std::string() : full.substr(point))).c_str()));
        } else {
            out.push_back(node->fullName());
        }
    }
    return out;
}

bool WayPoint::hasGroup(Symbol g) const
{
    if (g.empty())
        return groups.empty();
    return std::find(groups.begin(), groups.end(), g) != groups.end();
}

void WayPoint::neighbours(std::vector<Node*>* out, Symbol g) const
{
    for (const auto& [w, weight] : weightedNeighbours())
        if (w->hasGroup(g) && w->owner())
            out->push_back(w->owner());
}

void WayPoint::onNodeRightClicked(void* payload)
{
    Node* clicked = static_cast<Node*>(payload);
    // The event is not bound to one node, so each subscribed way point receives the click; the
    // selection test lets only selected ones react.
    if (!clicked || !owner() || !EditorSelection::isSelected(owner()->handle))
        return;
    const WayPoint* other = clicked->getComponent<WayPoint>();
    if (!other || other == this)
        return;
    std::vector<Symbol> names = neighbourNames;
    const auto at = std::find(names.begin(), names.end(), clicked->fullName());
    if (at != names.end())
        names.erase(at);
    else
        names.push_back(clicked->fullName());
    // setNeighbours resolves the whole list again, which also refreshes the weights of the links
    // that stay.
    setNeighbours(names);
    saveNeighbours();
}

void WayPoint::update(UpdateStage::Enum)
{
    if (!groupColors.empty() && the<GameClock>()->debugStageActive())
        draw();
}

float WayPoint::drawRadius(Node* node)
{
    const float scale = node->worldScale().x;
    // A zero scale would divide by zero below. For a box 20 wide at scale 2 the radius is 0.5 * 20
    // / 2 = 5.
    if (scale == 0.0f || !std::isfinite(scale))
        return 0.0f;
    const AxisAlignedBox2f& box = node->boundingBox();
    const float r = 0.5f * (box.max.x - box.min.x) / scale;
    return std::isfinite(r) ? r : 0.0f;
}

void WayPoint::linkEnds(V2f here, V2f there, float radius, V2f* from, V2f* end)
{
    const V2f link = there - here;
    const float length = glm::length(link);
    // Two way points in one place have no direction: no offset, no end ring.
    const V2f u = length > 0.0f && std::isfinite(length) ? link / length : V2f(0.0f);
    // This is the link's direction turned by a quarter and cut to a tenth, so the opposite link is
    // shifted to the other side. From (0, 0) to (10, 0) with radius 2 the line runs from (0, 0.1)
    // to (8, 0.1).
    const V2f o(-0.1f * u.y, 0.1f * u.x);
    *from = here + o;
    *end = there + o - radius * u;
}

void WayPoint::draw()
{
    Node* node = owner();
    if (!node)
        return;
    const V2f here = node->worldPosition();
    for (WayPoint* n : neighbourWayPoints()) {
        Node* other = n->owner();
        if (!other || !n->active())
            continue;
        // The link takes the neighbour's first colour in the map's group order, or white if it has
        // none.
        const V4f colour = n->groupColors.empty() ? V4f(1.0f) : n->groupColors.begin()->second;
        V2f from, end;
        linkEnds(here, other->worldPosition(), drawRadius(other), &from, &end);
        Primitives::drawLine(from, end, colour);
        Primitives::drawCircle(end, 1.0f, V4f(colour.r, colour.g, colour.b, 0.3f), true, V2f(0.0f),
                               Layer::UIEditorWorld, 7.0f);
    }
    const float radius = drawRadius(node);
    // A negative x scale gives a negative radius, so such a node shows its links but no discs.
    if (radius <= 0.0f)
        return;
    const float count = float(groupColors.size());
    float i = 0.0f;
    for (const auto& [group, colour] : groupColors) {
        // The discs go from largest to smallest, so that each later one leaves a ring of the one
        // before: 3 groups at radius 6 give 6, 4 and 2. The division by count is never reached
        // with an empty map.
        Primitives::drawCircle(here, (count - i) / count * radius, colour, true, V2f(0.0f), Layer::UIEditorWorld, 7.0f);
        i += 1.0f;
    }
}

} // namespace KRN
