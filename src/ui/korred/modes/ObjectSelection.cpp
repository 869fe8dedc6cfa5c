/*
 * Keeps the editor's selected nodes as an ordered list of pool handles and runs the editing
 * commands on them: picking, measuring, clipboard, grouping and ungrouping. Nodes are looked up
 * from their handles at the moment of use, so one destroyed meanwhile turns up as null and the
 * commands step over it or stop. Listeners learn of a new selection through changed(), which
 * raises one event carrying this object. Clicks and boxes query NodeManager first and then filter
 * by layer. Layer and colour edits go to the live node, its saved def and the template override
 * mark together, so that what is seen is also what gets saved.
 */
#include "ui/korred/modes/ObjectSelection.h"

#include "Korrin/Korrin.h"
#include "actions/EditActions.h"
#include "actions/UndoManager.h"
#include "components/box2d/Box2dBody.h"
#include "components/rendering/RenderBase2D.h"
#include "core/EventManager.h"
#include "core/NameDatabase.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/NodeUtils.h"
#include "core/PropertyManager.h"
#include "core/TemplateManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/os/System.h"
#include "ui/korred/root/GUIManager.h"
#include "utils/StringUtils.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>

namespace KRN {

namespace {

// The largest finite float. selectionGData starts its bounds inside out with it, so the first real
// box replaces both corners.
constexpr float selectionLargest = 3.4028235e38f;

// Layer numbers are bit positions in the mask: for layer 3 and mask 8, 8 >> 3 leaves 1, so the
// layer is in. The layer must be from 0 to 63, since a wider shift is undefined.
bool selectionLayerIn(uint64_t mask, Layer::Value layer) { return (mask >> uint32_t(layer)) & 1u; }

// The node's first renderer (a RenderBase2D or a class derived from it).
RenderBase2D* selectionRenderer(const Node* node) { return node ? node->getComponent<RenderBase2D>() : nullptr; }

// The third column of the 2x3 transformation is the translation. Grouping treats it as the node's
// world position.
V2f selectionTranslation(Node* node)
{
    const M23f& m = node->transformation();
    return V2f(m[2]);
}

// Adds the bottom row 0 0 1, which makes the 2x3 transformation a square matrix that can be
// inverted and multiplied, as splitMergedSelection needs.
M33f selectionM33(const M23f& m) { return M33f(V3f(m[0], 0.0f), V3f(m[1], 0.0f), V3f(m[2], 1.0f)); }

// True when the node's parallaxed box reaches every edge of the view; a box exactly as large as
// the view counts too. Without a camera nothing covers the view.
bool selectionCoversView(Node* node, const Camera2D* camera)
{
    if (!camera)
        return false;
    const AxisAlignedBox2<float> box = node->parallaxedBoundingBox(camera);
    const AxisAlignedBox2<float>& view = camera->bounds();
    return box.min.x <= view.min.x && box.max.x >= view.max.x && box.min.y <= view.min.y && box.max.y >= view.max.y;
}

// The squared diagonal is enough, because sizes are only compared with each other here: a box of 3
// by 4 gives 25, and no square root is needed.
float selectionDiagonal(Node* node)
{
    const AxisAlignedBox2<float>& box = node->boundingBox();
    const V2f d = box.max - box.min;
    return d.x * d.x + d.y * d.y;
}

// A pasted node, taken away again by its undo (when it still lives).
class PastedNode : public Actions::Oneshot {
public:
    // The node already exists when the command is made, so trigger has nothing to do. It is held
    // by handle because it may be deleted between the paste and the undo.
    explicit PastedNode(PoolHandle node) : m_node(node) {}
    void trigger() override {}
    void undo() override
    {
        if (Node* node = NodeManager::getNode(m_node))
            NodeManager::destroy(node, false);
    }

private:
    PoolHandle m_node;
};

// A template instance saves just what it overrides, so an edit made to the def needs this mark to
// survive a save. A property name the manager does not find is skipped.
void selectionMarkOverridden(const void* object, const char* defProperty)
{
    if (PropertyBase* property = the<PropertyManager>()->get(defProperty))
        the<TemplateManager>()->setOverridden(object, property, true);
}

// The GUI manager's setting for partly visible nodes, handed to both the click query and the box
// queries so that they agree on what can be hit.
bool selectionOutsideView() { return the<GUIManager>()->selectPartiallyVisibleNodes(); }

} // namespace

void ObjectSelection::changed()
{
    // Nobody listens once the events are gone (shut-down): none is made again.
    if (!Singleton<EventManager>::exists())
        return;
    if (Event* event = the<EventManager>()->getEvent(Symbolize("Korred_SelectionChanged")))
        event->emit(this);
}

// ---- Membership

void ObjectSelection::addObject(PoolHandle node)
{
    // A node is in the list at most once. Adding it again keeps its place and raises no event.
    if (isSelected(node))
        return;
    m_items.push_back(node);
    changed();
}

void ObjectSelection::addObject(Node* node)
{
    if (node)
        addObject(node->handle);
}

void ObjectSelection::addObjects(const std::vector<Node*>& nodes)
{
    for (Node* node : nodes)
        addObject(node);
    // Locked nodes are taken out after the whole batch went in, so callers need not filter them.
    applyLockedLayers();
}

void ObjectSelection::removeObject(PoolHandle node)
{
    auto it = std::find(m_items.begin(), m_items.end(), node);
    // Removing what was not selected raises no event.
    if (it == m_items.end())
        return;
    m_items.erase(it);
    changed();
}

void ObjectSelection::removeObject(Node* node)
{
    if (node)
        removeObject(node->handle);
}

void ObjectSelection::selectObject(PoolHandle node)
{
    // The list is emptied directly instead of through clear(), so listeners get one event with the
    // new node and not an extra one for the empty list.
    m_items.clear();
    addObject(node);
}

void ObjectSelection::selectObject(Node* node)
{
    m_items.clear();
    addObject(node);
}

void ObjectSelection::clear()
{
    m_items.clear();
    changed();
}

bool ObjectSelection::isSelected(PoolHandle node) const
{
    return std::find(m_items.begin(), m_items.end(), node) != m_items.end();
}

// The oldest entry of the list, which also serves as the source for copyMaterial. Null for an
// empty selection or when that node is gone.
Node* ObjectSelection::firstObject() const { return m_items.empty() ? nullptr : NodeManager::getNode(m_items.front()); }

// An empty selection is valid too, as no handle in it can fail the test.
bool ObjectSelection::isValid() const
{
    return std::all_of(m_items.begin(), m_items.end(), [](PoolHandle node) { return NodeManager::isValid(node); });
}

// Drops the handles of nodes that no longer exist, and tells listeners only when something was
// dropped.
void ObjectSelection::check()
{
    const size_t before = m_items.size();
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(),
                                 [](PoolHandle node) { return !NodeManager::isValid(node); }),
                  m_items.end());
    if (m_items.size() != before)
        changed();
}

// Judges by the effective layer, so a child that inherits a locked layer goes too. A handle
// without a node stays, which leaves it to check(). Raises no event itself.
void ObjectSelection::applyLockedLayers()
{
    const uint64_t locked = Layer::getLockmask();
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(),
                                 [locked](PoolHandle handle) {
                                     const Node* node = NodeManager::getNode(handle);
                                     return node && selectionLayerIn(locked, node->effectiveLayer());
                                 }),
                  m_items.end());
}

void ObjectSelection::addObjectsFromLayer(Layer::Value layer)
{
    // Emptying first means the nodes below can be appended without the duplicate test and without
    // one event for each.
    clear();
    std::vector<Node*> nodes;
    NodeManager::nodes().getActiveElementArray(nodes);
    // Compares the node's own layer, not the effective one: a child that merely inherits this
    // layer is not added by itself.
    for (Node* node : nodes)
        if (node->active() && node->layer() == layer)
            m_items.push_back(node->handle);
    applyLockedLayers();
    changed();
}

void ObjectSelection::eraseAllObjects()
{
    // A node may go with a selected ancestor: each handle is resolved when
    // its turn comes.
    for (PoolHandle handle : m_items) {
        Node* node = NodeManager::getNode(handle);
        // Nodes with an empty scope are not destroyed, but they leave the selection with the
        // others.
        if (node && !node->scope().empty())
            NodeManager::destroy(node, false);
    }
    clear();
}

// The flag alone is not enough: once the isolated root is destroyed the mode counts as off, though
// the flag may still be set.
bool ObjectSelection::isolationMode() const { return isolation && NodeManager::isValid(isolationRoot); }

// ---- Hit tests

PoolHandle ObjectSelection::getNodeAtPosition(V2f p, std::vector<Node*>* candidates, bool includeChildren,
                                              const std::vector<Node*>* roots)
{
    // A caller that passes candidates gets the raw result of the box query, before the filters
    // below. Otherwise a local list takes it.
    std::vector<Node*> own;
    std::vector<Node*>& near = candidates ? *candidates : own;
    near.clear();
    RenderManager* render = the<RenderManager>();
    const Camera2D* camera = render->directorsCam();
    if (!camera)
        return PoolHandle();
    // PickRadius is scaled from screen to world units, so the pick tolerance stays the same on
    // screen at any zoom.
    const V2f r = camera->screenToWorldRatio() * PickRadius;
    const AxisAlignedBox2<float> query{p - r, p + r};
    NodeManager::getNodesIntersectingAABB(query, near, roots, camera, false, selectionOutsideView(), false);

    const Camera2D* first = render->firstActiveCam();
    const uint64_t visible = Layer::getVisiblemask();
    const uint64_t locked = Layer::getLockmask();
    Node* best = nullptr;
    float bestSize = 0.0f;
    for (Node* node : near) {
        if (!includeChildren && node->parent())
            continue;
        if (!node->active() || node->effectiveLayer() == Layer::None)
            continue;
        // Backdrops are never picked by a click.
        if (selectionCoversView(node, first))
            continue;
        const Layer::Value layer = node->effectiveLayer();
        if (!selectionLayerIn(visible, layer) || selectionLayerIn(locked, layer))
            continue;
        const float size = selectionDiagonal(node);
        // The smallest box wins, so a small node in front of or inside a large one can still be
        // clicked. On a tie the later one in the query's order wins: sizes 25, 9, 9 pick the
        // second 9.
        if (!best || size <= bestSize) {
            best = node;
            bestSize = size;
        }
    }
    if (!best)
        return PoolHandle();
    if (!includeChildren)
        best = best->root();
    return best->handle;
}

// Searches one level of the tree: the children of parent, or the root nodes when parent is null.
// With inside set a node must lie wholly in the box, otherwise touching it is enough. Hidden
// layers are filtered here and locked ones in addObjects.
void ObjectSelection::selectNodesInBox(const AxisAlignedBox2<float>& box, Node* parent, bool add, bool inside)
{
    const std::vector<Node*> among = parent ? parent->children() : NodeManager::orderedRootNodes();
    const Camera2D* camera = the<RenderManager>()->directorsCam();
    std::vector<Node*> found;
    if (inside)
        NodeManager::getNodesInsideAABB(box, found, &among, camera, false, selectionOutsideView());
    else
        NodeManager::getNodesIntersectingAABB(box, found, &among, camera, false, selectionOutsideView(), false);
    // Hidden layers are no more box-selected than clicked.
    const uint64_t visible = Layer::getVisiblemask();
    found.erase(std::remove_if(found.begin(), found.end(),
                               [visible](Node* node) { return !selectionLayerIn(visible, node->effectiveLayer()); }),
                found.end());
    // Without add the old selection goes even when the box found nothing, so dragging over empty
    // space deselects.
    if (!add)
        clear();
    addObjects(found);
}

void ObjectSelection::selectNodesInsideAABB(const AxisAlignedBox2<float>& box, Node* parent, bool add)
{
    selectNodesInBox(box, parent, add, true);
}

void ObjectSelection::selectNodesIntersectingAABB(const AxisAlignedBox2<float>& box, Node* parent, bool add)
{
    selectNodesInBox(box, parent, add, false);
}

// ---- Geometry

ObjectSelection::GData ObjectSelection::selectionGData()
{
    GData g;
    // An empty selection gives the default data, with the bounds and handles not computed.
    if (m_items.empty())
        return g;
    const Camera2D* camera = the<RenderManager>()->firstActiveCam();
    if (m_items.size() == 1) {
        Node* node = NodeManager::getNode(m_items.front());
        if (!node) {
            clear();
            return g;
        }
        // A single node is measured about its pivot, whereas several are centred on the mean of
        // their positions below.
        g.bounds = node->parallaxedBoundingBox(camera);
        g.center = node->pivotWorldPosition();
    } else {
        g.bounds.min = V2f(selectionLargest, selectionLargest);
        g.bounds.max = V2f(-selectionLargest, -selectionLargest);
        V2f sum(0.0f, 0.0f);
        int n = 0;
        for (PoolHandle handle : m_items) {
            Node* node = NodeManager::getNode(handle);
            if (!node)
                continue;
            const AxisAlignedBox2<float> box = node->parallaxedBoundingBox(camera);
            g.bounds.min = glm::min(g.bounds.min, box.min);
            g.bounds.max = glm::max(g.bounds.max, box.max);
            sum += selectionTranslation(node);
            ++n;
        }
        // Every handle was dead, so the bounds are still inside out and the sum has nothing to be
        // divided by. Fresh data is returned instead.
        if (n == 0)
            return GData();
        // The mean of the node positions, not the middle of the bounds: nodes at (0,0) and (4,2)
        // give (2,1) whatever their sizes.
        g.center = sum / float(n);
    }
    const V2f lo = g.bounds.min, hi = g.bounds.max;
    const V2f mid = lo + (hi - lo) * 0.5f;
    // Corners clockwise from the top left, then the edge middles from the top, clockwise as well.
    // Bounds (0,0) to (4,2) give (0,2), (4,2), (4,0), (0,0), then (2,2), (4,1), (2,0), (0,1).
    // Users of the handles depend on this order.
    g.handles = {V2f(lo.x, hi.y), V2f(hi.x, hi.y), V2f(hi.x, lo.y), V2f(lo.x, lo.y),
                 V2f(mid.x, hi.y), V2f(hi.x, mid.y), V2f(mid.x, lo.y), V2f(lo.x, mid.y)};
    return g;
}

// ---- Clipboard

void ObjectSelection::copy()
{
    // The game is paused here and not resumed by this method; paste does the same.
    the<Korrin>()->setPaused(true);
    std::vector<Node*> nodes;
    for (PoolHandle handle : m_items)
        if (Node* node = NodeManager::getNode(handle))
            nodes.push_back(node);
    // Lowest layerZ first, with 0 for a node without a renderer, and selection order kept among
    // equals. paste creates the nodes in the order of the text, so this order carries over.
    std::stable_sort(nodes.begin(), nodes.end(), [](const Node* a, const Node* b) {
        const RenderBase2D* ra = selectionRenderer(a);
        const RenderBase2D* rb = selectionRenderer(b);
        return (ra ? ra->layerZ() : 0.0f) < (rb ? rb->layerZ() : 0.0f);
    });
    std::string text;
    for (Node* node : nodes) {
        TiXmlElement holder("root");
        node->saveToXml(&holder, false, false);
        // The holder element is only a container. What is below it is printed piece by piece, so
        // the clipboard text is a row of top-level elements without a common root, which is the
        // form paste walks through.
        for (const TiXmlElement* element = holder.FirstChildElement(); element;
             element = element->NextSiblingElement()) {
            TiXmlPrinter printer;
            printer.SetIndent("\t");
            printer.SetLineBreak("\n");
            element->Accept(&printer);
            text += printer.Str();
        }
    }
    System::setClipboardText(text.c_str());
}

void ObjectSelection::paste(PoolHandle parent, bool centre, V2f position)
{
    Korrin* korrin = the<Korrin>();
    korrin->setPaused(true);
    const std::string text = System::getClipboardText();
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    // Text that is not XML, an empty clipboard included, leaves the old selection as it was.
    if (document.Error()) {
        changed();
        return;
    }

    m_items.clear();
    Node* host = NodeManager::getNode(parent);
    // Both coordinates must equal NoPosition for the nodes to keep the positions they were saved
    // with.
    const bool placed = !(position.x == NoPosition && position.y == NoPosition);
    const FixedSymbol level = FixedSymbolize("level");
    const Camera2D* camera = the<RenderManager>()->firstActiveCam();
    V2f sum(0.0f, 0.0f);
    int n = 0;
    // Another program's XML is not the editor's: only node elements count.
    for (const TiXmlElement* element = document.FirstChildElement("node"); element;
         element = element->NextSiblingElement("node")) {
        Node* node = NodeManager::createFromScratch(level);
        if (!node)
            break; // the node pool is full and refuses
        node->loadFromXml(element, level);
        // The requested position is a world point, so it is first taken to the parallax space of
        // the node's layer. Without a camera it is used as it is.
        const auto placeNode = [&] {
            if (placed) {
                const V2f at = camera ? camera->worldToParallax(position, uint32_t(node->effectiveLayer())) : position;
                NodeUtils::setNodePosition(node, at, true, false);
            }
        };
        if (host) {
            // The refused node is destroyed before it is counted or selected, and the loop goes on
            // with the next one.
            if (!host->getComponent<Box2dBody>() && node->getComponent<Box2dBody>()) {
                the<GUIManager>()->notify(WarnLevel::Error, "cannot add physical node to non physical parent!");
                NodeManager::destroy(node, false);
                continue;
            }
            NodeManager::unRoot(node);
            host->addChild(node->handle);
            placeNode();
            if (placed)
                selectionMarkOverridden(node, "Node::Def.position");
            // The pasted node draws on its new parent's layer (the parent's
            // effective one: a parent that inherits has "none" of its own).
            host->inheritLayer(host->effectiveLayer());
        } else {
            placeNode();
            // A root has no parent to inherit a layer from, and with none getNodeAtPosition would
            // skip it. Front is written to the saved def as well as to the live node.
            if (node->layer() == Layer::None) {
                if (Node::Def* def = node->savedDef())
                    def->layer = Layer::Front;
                node->setLayer(Layer::Front);
            }
            NodeManager::orderedRootNodes().push_back(node);
        }
        m_items.push_back(node->handle);
        NameDatabase::addNode(node);
        the<EventManager>()->emitNodeEvent(node, "pasted", node);
        sum += node->position();
        ++n;
    }

    // Moves all pasted nodes by the same offset, which keeps their arrangement. The target is the
    // middle of the view, or the origin of the host's space under a host. Positions (2,0) and
    // (6,4) have the mean (4,2), so a target of (10,10) shifts both by (6,8).
    if (centre && n > 0) {
        V2f target(0.0f, 0.0f);
        if (!host && camera) {
            const glm::ivec4& viewport = camera->viewport();
            target = camera->screenToWorld(V2f(float(viewport[2]), float(viewport[3])) * 0.5f);
        }
        const V2f offset = target - sum / float(n);
        for (PoolHandle handle : m_items)
            if (Node* node = NodeManager::getNode(handle))
                NodeUtils::setNodePosition(node, node->position() + offset, true, false);
    }
    // The paste is one step of its own: its undo takes the nodes away.
    if (n > 0) {
        UndoManager* undo = the<UndoManager>();
        // An open step before it is closed (an empty history needs no marker).
        if (!undo->commands().empty())
            undo->mark();
        for (PoolHandle handle : m_items)
            undo->push(new Actions::Command("paste", new PastedNode(handle)));
        undo->mark();
    }
    NodeManager::partition();
    changed();
}

void ObjectSelection::copyMaterial()
{
    // Without a renderer on the first node the text stays empty and still replaces the clipboard;
    // pasteMaterial then does nothing.
    std::string text;
    if (const RenderBase2D* renderer = selectionRenderer(firstObject()))
        text = StringUtils::from(V4f(renderer->blendColor()));
    System::setClipboardText(text.c_str());
}

void ObjectSelection::pasteMaterial()
{
    const std::string text = System::getClipboardText();
    if (text.empty())
        return;
    const V4f colour = StringUtils::to<V4f>(text.c_str());
    for (PoolHandle handle : m_items) {
        RenderBase2D* renderer = selectionRenderer(NodeManager::getNode(handle));
        if (!renderer)
            continue;
        renderer->setSavedBlendColor(colour);
        // The cast relies on a renderer's def being a RenderBase2D::Def or derived from it.
        if (Component::Def* def = renderer->def())
            static_cast<RenderBase2D::Def*>(def)->blendColor = colour;
        selectionMarkOverridden(renderer, "RenderBase2D::Def.blendColor");
    }
    changed();
}

// ---- Groups

void ObjectSelection::mergeSelection()
{
    // All conditions are tested before anything is changed, so a refusal leaves the tree
    // untouched: at least two nodes, all alive, with one parent and one scope, and none from a
    // persistent tree.
    if (m_items.size() < 2)
        return;
    std::vector<Node*> nodes;
    for (PoolHandle handle : m_items) {
        Node* node = NodeManager::getNode(handle);
        if (!node)
            return;
        nodes.push_back(node);
    }
    Node* parent = nodes.front()->parent();
    const FixedSymbol scope = nodes.front()->scope();
    for (const Node* node : nodes)
        if (node->parent() != parent || node->scope() != scope)
            return;
    // A player's progress keeps the level's persistent trees (its sync file)
    // by their names: a node moved into a group would lose what it kept.
    for (Node* node : nodes)
        if (node->root()->persistent()) {
            const std::string text = std::string(node->fullName().c_str()) +
                                     ": a node of the level's sync file keeps a player's progress by its name; "
                                     "nothing is grouped";
            the<GUIManager>()->notify(WarnLevel::Warning, text.c_str(), node);
            return;
        }

    // Measured while the nodes still hang in their old places, since the centre becomes the
    // group's position.
    const GData g = selectionGData();
    // Named, so that it keeps its name through a save and a load.
    const Symbol name = parent ? NodeUtils::getNewChildName(parent, nullptr, Symbolize("group"))
                               : NodeUtils::getNewNodeName(Symbolize("group"));
    Node* group = NodeUtils::createEmptyNode(name.c_str(), scope);
    if (!group)
        return;
    group->callInit(nullptr);
    if (parent) {
        parent->addChild(group->handle);
        // A child's position is in its parent's space, so the world centre is converted first. A
        // root takes it unchanged.
        NodeUtils::setNodePosition(group, parent->globalToLocal(g.center), true, false);
    } else {
        NodeUtils::setNodePosition(group, g.center, true, false);
        NodeManager::orderedRootNodes().push_back(group);
    }

    // Read before the loop below sets the nodes' layers to none. It is used for a group at the
    // root; under a parent the group inherits the parent's effective layer instead.
    Layer::Value firstLayer = nodes.front()->layer();
    if (firstLayer == Layer::None)
        firstLayer = nodes.front()->effectiveLayer();
    for (Node* node : nodes) {
        // The world position has to be read before the node changes parents. With an unrotated,
        // unscaled group at (5,3), a node at (7,4) gets the local position (2,1) and stays where
        // it was on screen.
        const V2f world = selectionTranslation(node);
        if (parent)
            parent->removeChild(node->handle);
        else
            NodeManager::unRoot(node);
        group->addChild(node->handle);
        NodeUtils::setNodePosition(node, group->globalToLocal(world), true, false);
        // With no layer of its own the node follows the group's, so moving the group to another
        // layer takes its members along.
        node->setLayer(Layer::None);
        if (Node::Def* def = node->savedDef())
            def->layer = Layer::None;
        selectionMarkOverridden(node, "Node::Def.layer");
    }

    std::vector<Node*> sorted{group};
    NodeUtils::sortByLayerZ(sorted);
    if (parent) {
        group->inheritLayer(parent->effectiveLayer());
    } else {
        group->setLayer(firstLayer);
        if (Node::Def* def = group->savedDef())
            def->layer = firstLayer;
        group->inheritLayer(firstLayer);
    }
    NodeManager::partition();
    m_items.assign(1, group->handle);
    changed();
}

// Dissolves the first selected node and selects its former children; other selected nodes just
// leave the selection. The children move up to the group's parent, or become roots, and keep their
// place in the world.
void ObjectSelection::splitMergedSelection()
{
    // An empty selection has no group to dissolve.
    if (m_items.empty())
        return;
    Node* group = NodeManager::getNode(m_items.front());
    m_items.clear();
    if (!group) {
        changed();
        return;
    }
    NodeUtils::makeReversible(group);

    Node* up = group->parent();
    // A copy, because removeChild changes the group's own list during the loop.
    const std::vector<Node*> children = group->children();
    for (Node* child : children) {
        const M33f world = selectionM33(child->transformation());
        // The world matrix is taken into the new parent's space: with a parent merely shifted by
        // (10,0), a child at (13,2) gets the local position (3,2). At the root, local and world
        // are the same.
        const M33f local = up ? glm::inverse(selectionM33(up->transformation())) * world : world;
        group->removeChild(child->handle);
        if (up) {
            up->addChild(child->handle);
        } else {
            child->orphan();
            NodeManager::orderedRootNodes().push_back(child);
        }
        child->setTransformation(local);
        child->setDirty();
        child->setBoundingBoxDirty(true, true);
        if (Node::Def* def = child->savedDef()) {
            // A child that inherited the group's layer would lose it with the group, so it gets
            // that layer as its own. This comes before toDef, and the group must still exist here.
            if (def->layer == Layer::None) {
                child->setLayer(group->effectiveLayer());
                selectionMarkOverridden(child, "Node::Def.layer");
            }
            // toDef keeps an empty saved name empty.
            child->toDef(def);
            // A template instance saves only what it overrides.
            for (const char* property : {"Node::Def.position", "Node::Def.rotation", "Node::Def.scale",
                                         "Node::Def.shear"})
                selectionMarkOverridden(child, property);
        }
        m_items.push_back(child->handle);
    }

    // A group that has components of its own is more than a container and stays, now without
    // children, so its box must be computed anew. It is not selected again.
    if (group->components().empty())
        NodeManager::destroy(group, false);
    else
        group->setBoundingBoxDirty(true, true);
    NodeManager::partition();
    changed();
}

} // namespace KRN
