/*
 * Turns canvas input into selection, transforms and isolation of nodes, and draws the overlay for
 * them. Pointer moves find the node or handle under the pointer, so the operation is settled
 * before the button goes down. The press records what was hit, moves past a threshold make it a
 * drag or a rubber band, and the release picks nodes, marks the undo history and resets the state.
 * Transforms push their undo command first and then change the node. They turn about the centre in
 * m_gdata, which has to be refreshed when the selection or its nodes change.
 */
#include "ui/korred/modes/select/GraphicalEditor.h"

#include "Korrin/Korrin.h"
#include "actions/EditActions.h"
#include "actions/NodeActions.h"
#include "actions/UndoManager.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/rendering/RenderBase2D.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/NodeTemplate.h"
#include "core/NodeUtils.h"
#include "core/PropertyManager.h"
#include "core/PropertyRegistrar.h"
#include "core/TemplateManager.h"
#include "graphics/Camera2D.h"
#include "graphics/Primitives.h"
#include "graphics/RenderManager.h"
#include "input/InputManager.h"
#include "ui/korred/root/GUIManager.h"
#include "ui/korred/root/WidgetManager.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace KRN {

namespace {

constexpr V4f SelectionColour(1.0f, 1.0f, 0.0f, 0.8f);
constexpr V4f LockedAxisColour(0.0f, 0.8f, 0.3f, 1.0f);
constexpr V4f AllBoxesColour(0.0f, 0.0f, 1.0f, 0.6f);
constexpr V4f HighlightColour(0.8f, 0.8f, 0.2f, 0.6f);
constexpr V4f LockedLayerColour(1.0f, 0.0f, 0.0f, 0.3f);
constexpr V4f PivotColour(1.0f, 1.0f, 0.0f, 0.8f);
constexpr V4f IsolationRootColour(0.5f, 0.5f, 0.5f, 0.6f);
constexpr V4f DimColour(0.3f, 0.3f, 0.3f, 0.7f);
constexpr V4f RubberBandColour(1.0f, 0.3f, 0.3f, 0.6f);
constexpr V4f WorldFrameColour(1.0f, 0.0f, 1.0f, 1.0f);
constexpr V4f CameraBoxColour(0.8f, 0.3f, 0.3f, 0.8f);

// Cursor shapes of the canvas.
constexpr unsigned char ArrowCursor = 0;
constexpr unsigned char HandCursor = 5;
constexpr unsigned char ResizeCursor = 8;

// The layer's value is its bit index: layer 3 is tested against the bit worth 8. The 64-bit mask
// limits layers to 0 to 63.
bool graphicalLayerIn(uint64_t mask, Layer::Value layer) { return (mask >> uint32_t(layer)) & 1u; }

bool graphicalLayerUsable(Node* node)
{
    const Layer::Value layer = node->effectiveLayer();
    return graphicalLayerIn(Layer::getVisiblemask(), layer) && !graphicalLayerIn(Layer::getLockmask(), layer);
}

// Rounds down, also below zero: with a grid of 1, 1.9 becomes 1 and -0.3 becomes -1. Neither
// component of g may be zero, so callers ask gridUsable() first.
V2f graphicalSnapped(V2f p, V2f g) { return glm::floor(p / g) * g; }

// An event that is not found is skipped. The payload is untyped, so a handler has to know what
// each name carries: a Node for nodeRightClicked, a std::string for Korred_ChangeLayer. That
// string is a local of showLayerInfo() and must not be kept after the call.
void graphicalEmit(const char* name, void* payload)
{
    if (Event* event = the<EventManager>()->getEvent(Symbolize(name)))
        event->emit(payload);
}

bool graphicalDynamicBody(Node* node)
{
    Box2dBody* body = node->getComponent<Box2dBody>();
    return body && body->bodyType() == b2_dynamicBody;
}

} // namespace

GraphicalEditor::~GraphicalEditor() { releaseConfiguration(); }

void GraphicalEditor::preMain()
{
    PropertyRegistrar<GraphicalEditor> p("GraphicalEditor");
    p.member("pauseOnMouseDown", &GraphicalEditor::m_pauseOnMouseDown, false);
}

// ---- Life

void GraphicalEditor::init()
{
    KorredEditorBase::init();
    m_operation = Operation::None;
    m_highlighted = PoolHandle();
    m_handleIndex = -1;
    m_axisLock = m_axisLockX = m_axisLockY = false;
    m_dragging = m_pressedOnSelection = m_rubberBand = m_pressedOnEmpty = false;
    m_showAllBoxes = m_cycling = m_doubleClick = false;
    // Passed to the undo actions and NodeUtils setters, so that an edit reaches the saved
    // definition as well as the live node.
    m_writeDefs = true;
    clearPickMemory();
    m_dragOffsets.clear();
    m_dragRotations.clear();
    initConfigurationProperties();
}

void GraphicalEditor::initConfigurationProperties()
{
    // The property name in the pair repeats the one preMain() registers, so the two have to change
    // together.
    bindConfiguration(this, "GraphicalEditor.pauseOnMouseDown", &GraphicalEditor::preMain,
                      {{"pauseOnMouseDown", "GraphicalEditor.pauseOnMouseDown"}});
}

void GraphicalEditor::shutdown()
{
    the<UndoManager>()->shutdown();
    KorredEditorBase::shutdown();
}

// The candidates come from the last highlightNodeAtCursor(), the history from clicks made while
// cycling. Both refer to nodes by handle, so deletion and Escape drop them together.
void GraphicalEditor::clearPickMemory()
{
    m_candidates.clear();
    m_cycleHistory.clear();
}

// ---- Isolation

void GraphicalEditor::isolate(PoolHandle root, bool select)
{
    ObjectSelection* s = selection();
    // Read before it is overwritten below, since the root being left is what gets selected when
    // select is set. It may have been deleted meanwhile, hence the Node::get() test.
    const PoolHandle left = s->isolationRoot;
    s->clear();
    if (select && Node::get(left))
        s->addObject(left);
    s->isolationRoot = root;
    s->isolation = true;
}

void GraphicalEditor::unIsolate(bool select)
{
    ObjectSelection* s = selection();
    const PoolHandle left = s->isolationRoot;
    s->clear();
    if (select && Node::get(left))
        s->addObject(left);
    s->isolation = false;
    s->isolationRoot = PoolHandle();
}

// Null both when isolation is off and when the isolated node no longer exists, so callers then
// work on the whole scene even if the isolation flag is still set.
Node* GraphicalEditor::isolationRoot() const
{
    const ObjectSelection* s = selection();
    return s->isolation ? Node::get(s->isolationRoot) : nullptr;
}

// ---- Helpers

void GraphicalEditor::refreshGeometry() { m_gdata = selection()->selectionGData(); }

// Accepts null, so callers can pass the result of Node::get() straight in. A node with a physical
// child can be transformed only in the Box2D edit mode.
bool GraphicalEditor::transformable(Node* node) const
{
    return node && (!node->hasPhysicalChild() || manager()->box2dEditModeActive());
}

// A node's position is in its parent's space if it uses the parent's transform, otherwise in world
// space. Only points may be passed: to convert a distance, convert both ends and subtract. Under a
// parent at (10, 0) with scale 2, world (14, 0) becomes (2, 0), and a world step of 4 becomes 2.
V2f GraphicalEditor::toPositionSpace(Node* node, V2f world)
{
    Node* parent = node->parent();
    if (parent && node->useParentTransform())
        return parent->globalToLocal(world);
    return world;
}

// Pointer coordinates and overlay boxes are in the parallaxed view, node transforms in the world.
// The shift between them depends on the node's effective layer, so the conversion is made for each
// node. Without a parallax camera the two spaces are the same.
V2f GraphicalEditor::parallaxToWorld(Node* node, V2f p)
{
    const Camera2D* cam = parallaxCam();
    return cam ? cam->parallaxToWorld(p, uint32_t(node->effectiveLayer())) : p;
}

V2f GraphicalEditor::worldToParallax(Node* node, V2f p)
{
    const Camera2D* cam = parallaxCam();
    return cam ? cam->worldToParallax(p, uint32_t(node->effectiveLayer())) : p;
}

// Tests the handles cached in m_gdata, so refreshGeometry() has to come first. Indices 0 to 3 are
// the corners and 4 to 7 the edges. The lowest index in reach wins, so on a tiny box where handles
// overlap a corner beats an edge.
int GraphicalEditor::hitHandle(V2f p) const
{
    if (selection()->empty())
        return -1;
    const Camera2D* cam = camera();
    // The radius is given in screen pixels and scaled to world units, so a handle is equally easy
    // to hit at every zoom.
    const float r = HandleRadius * (cam ? cam->screenToWorldRatio().x : 1.0f);
    for (int i = 0; i < 8; ++i)
        if (glm::length(m_gdata.handles[size_t(i)] - p) <= r)
            return i;
    return -1;
}

// Chooses no operation itself: while one is set, it keeps the highlight on the first selected
// node, which onMouseDown() needs to take the press as one on the selection.
void GraphicalEditor::determineCurrentOperation()
{
    Node* first = selection()->firstObject();
    if (first && m_operation != Operation::None)
        m_highlighted = first->handle;
}

void GraphicalEditor::deleteSelectedNode()
{
    ObjectSelection* s = selection();
    if (s->empty())
        return;
    // The highlight and the pick memory may name nodes about to be erased, so they go first. The
    // history goes last, because its commands were recorded for nodes that are now gone.
    m_highlighted = PoolHandle();
    clearPickMemory();
    s->eraseAllObjects();
    forgetHistory("Deleting");
}

void GraphicalEditor::forgetHistory(const char* operation)
{
    UndoManager* undo = the<UndoManager>();
    // Counted before clear() empties the list. Commands without an action are no steps, so a
    // history holding nothing else is emptied without a message.
    const bool steps = std::any_of(undo->commands().begin(), undo->commands().end(),
                                   [](const Actions::Command* c) { return c->action() != nullptr; });
    undo->clear();
    // The note appears once: the flag stays set, so later calls clear the history silently.
    if (!steps || m_toldHistoryForgotten)
        return;
    m_toldHistoryForgotten = true;
    const std::string text = std::string(operation) +
                             " empties the undo history (so do deleting, Escape, grouping and baking): "
                             "the steps before it cannot be undone";
    manager()->notify(WarnLevel::Note, text.c_str());
}

void GraphicalEditor::showLayerInfo()
{
    std::string text = " ";
    char buffer[64];
    for (PoolHandle h : selection()->items()) {
        Node* node = Node::get(h);
        if (!node)
            continue;
        text += " ";
        text += Layer::labels[size_t(node->layer())];
        std::vector<Component*> renderers;
        node->getComponents(&renderers, RenderBase2D::_info.type, true, false, true);
        if (renderers.empty())
            continue;
        text += "/";
        for (Component* c : renderers) {
            // The cast relies on getComponents() having been asked for the RenderBase2D type. Even
            // the largest float needs fewer than 50 characters in this format, so 64 are enough.
            std::snprintf(buffer, sizeof(buffer), "%f ", double(static_cast<RenderBase2D*>(c)->layerZ()));
            text += buffer;
        }
    }
    graphicalEmit("Korred_ChangeLayer", &text);
}

void GraphicalEditor::changeLayer(int step)
{
    for (PoolHandle h : selection()->items()) {
        Node* node = Node::get(h);
        if (!node)
            continue;
        // Nodes are clamped one by one, so a selection spread over several layers closes up at the
        // ends: stepping up from MaxLayer - 1 and MaxLayer leaves both at MaxLayer.
        const int layer = std::clamp(int(node->layer()) + step, 0, MaxLayer);
        const auto value = Layer::Value(layer);
        node->setLayer(value);
        node->inheritLayer(value);
        // With a saved Def the new layer is stored there too and marked as overridden for the
        // template manager. A node without one changes only in the running scene.
        if (Node::Def* def = node->savedDef()) {
            def->layer = value;
            if (Singleton<TemplateManager>::exists())
                the<TemplateManager>()->setOverridden(node, CachedDefs::nodeDefLayer, true);
        }
    }
    showLayerInfo();
}

void GraphicalEditor::layerUp() { changeLayer(1); }
void GraphicalEditor::layerDown() { changeLayer(-1); }

// ---- Picking

void GraphicalEditor::highlightNodeAtCursor(V2f p)
{
    // Decides which nodes may be hit, in this order: with T held and one node of a named template
    // selected, the objects linked to that template; in isolation, the nodes below the isolated
    // root; otherwise the scene's ordered and spawned roots, the only case that turns children
    // off.
    ObjectSelection* s = selection();
    std::vector<Node*> roots;
    bool children = true;
    Node* only = s->items().size() == 1 ? s->firstObject() : nullptr;
    TemplateBase* templ = only ? only->myTemplate() : nullptr;
    if (InputManager::isKeyDown(Key::T) && templ && templ->kind == TemplateBase::NodeTemplateKind &&
        !templ->name.empty()) {
        static_cast<NodeTemplate*>(templ)->linkedObjects(&roots, true);
    } else if (Node* root = isolationRoot()) {
        if (m_ctrl) {
            // Ctrl reaches below the direct children. The stack visits every descendant: with Ctrl
            // alone only those with a Box2D body are offered, with Ctrl+Alt all of them. Children
            // of a node without a body are still visited.
            std::vector<Node*> pending(root->children().begin(), root->children().end());
            while (!pending.empty()) {
                Node* node = pending.back();
                pending.pop_back();
                if (m_alt || node->getComponent<Box2dBody>())
                    roots.push_back(node);
                pending.insert(pending.end(), node->children().begin(), node->children().end());
            }
        } else {
            roots = root->children();
        }
    } else {
        roots = NodeManager::orderedRootNodes();
        const std::vector<Node*>& spawned = NodeManager::spawnedRootNodes();
        roots.insert(roots.end(), spawned.begin(), spawned.end());
        children = false;
    }
    std::vector<Node*> near;
    m_highlighted = s->getNodeAtPosition(p, &near, children, &roots);
    m_candidates.clear();
    // Kept as handles, because a node can be deleted between this move and the click that uses the
    // list.
    for (Node* node : near)
        m_candidates.push_back(node->handle);
}

void GraphicalEditor::selectNodesAtCursor(V2f)
{
    // The position is not used: the pick works from the highlight and candidates that the last
    // pointer move left behind.
    ObjectSelection* s = selection();
    if (m_cycling) {
        std::vector<Node*> live;
        for (PoolHandle h : m_candidates)
            if (Node* node = Node::get(h))
                live.push_back(node);
        // Sorting by size with ties left in candidate order gives the same sequence on every
        // click. The first node not yet in the history is taken; once all have been, the history
        // empties and the round starts again. Three usable nodes A, B and C under a still pointer
        // are picked as A, B, C, A.
        std::stable_sort(live.begin(), live.end(), Node::SizeComparitor());
        Node* taken = nullptr;
        for (Node* node : live)
            if (std::find(m_cycleHistory.begin(), m_cycleHistory.end(), node->handle) == m_cycleHistory.end()) {
                taken = node;
                break;
            }
        if (!taken && !live.empty()) {
            m_cycleHistory.clear();
            taken = live.front();
        }
        if (taken && graphicalLayerUsable(taken)) {
            m_cycleHistory.push_back(taken->handle);
            m_highlighted = taken->handle;
        }
    }
    if (Node::get(m_highlighted)) {
        // An unselected node replaces the selection, or joins it with Shift. A selected one is
        // removed with Shift and otherwise left alone, so a plain click inside a group does not
        // break it up.
        if (!s->isSelected(m_highlighted)) {
            if (m_shift)
                s->addObject(m_highlighted);
            else
                s->selectObject(m_highlighted);
        } else if (m_shift) {
            s->removeObject(m_highlighted);
        }
    } else {
        s->clear();
    }
    if (!s->empty()) {
        s->applyLockedLayers();
        the<WidgetManager>()->browseSelection();
    }
    showLayerInfo();
}

// ---- Mouse

bool GraphicalEditor::onMouseDown(unsigned x, unsigned y, Mouse::Button button)
{
    if (KorredEditorBase::onMouseDown(x, y, button))
        return true;
    if (button == Mouse::Right) {
        if (Node* node = Node::get(m_highlighted))
            graphicalEmit("nodeRightClicked", node);
        return false;
    }
    if (button != Mouse::Left)
        return false;
    m_dragRotations.clear();
    ObjectSelection* s = selection();
    // A click with X held brings the selection to the pointer and keeps its arrangement, as each
    // node moves by the way from the common centre to the pointer. With the centre at (2, 1) and
    // the pointer at (5, 1), all go 3 to the right.
    if (InputManager::isKeyDown(Key::X) && !s->empty()) {
        refreshGeometry();
        const V2f centre = m_gdata.center;
        for (PoolHandle h : s->items()) {
            Node* node = Node::get(h);
            if (!node)
                continue;
            // The difference of two converted points, because the parent's translation must not
            // enter the step.
            const V2f delta = toPositionSpace(node, m_mouseWorld) - toPositionSpace(node, centre);
            moveNodeTo(node, node->position() + delta);
        }
        refreshGeometry();
        return true;
    }
    // A press on the isolated root's pivot replaces whatever operation the last probe chose, so
    // this test has to stand before the selection is looked at.
    Node* root = isolationRoot();
    if (root) {
        const Camera2D* cam = camera();
        const float r = HandleRadius * (cam ? cam->screenToWorldRatio().x : 1.0f);
        if (glm::length(worldToParallax(root, root->pivotWorldPosition()) - m_mouseWorld) <= r)
            m_operation = Operation::Pivot;
    }
    // The press is on the selection if the highlighted node is selected, or if it falls in the
    // first selected node's box. Alt drops the second test, so an Alt rubber band can start inside
    // that box. The isolated root is excluded from it too, or a press anywhere in its box would
    // drag it.
    Node* first = s->firstObject();
    // While cycling a click picks the next node; it never drags.
    const bool onSelection = !m_cycling && (
        (m_highlighted && s->isSelected(m_highlighted)) ||
        (first && first != root && !m_alt && first->bboxIncludes(m_mouseWorld, parallaxCam())));
    if (onSelection) {
        m_pressedOnSelection = true;
        const bool running = !the<Korrin>()->paused();
        for (PoolHandle h : s->items()) {
            Node* node = Node::get(h);
            if (!node)
                continue;
            // While the game runs, a dynamic body is dragged by the physics instead. This node and
            // those after it get no offset, and moveSelectedNodesByMouse() skips nodes without
            // one.
            if (running && graphicalDynamicBody(node)) {
                pickBody(node->getComponent<Box2dBody>());
                break;
            }
            // The offset from pointer to node is fixed at the press, so each move sets an absolute
            // position. Adding up small steps would let grid snapping swallow slow motion.
            m_dragOffsets[h] = node->parallaxedWorldPosition() - m_mouseWorld;
        }
        refreshGeometry();
    } else if (!(m_doubleClick && (!root || root->bboxIncludes(m_mouseWorld, parallaxCam())))) {
        // An empty press can grow into a rubber band. The second press of a double click is left
        // out, unless it lands outside the isolated root's box.
        m_pressedOnEmpty = true;
    }
    return false;
}

bool GraphicalEditor::onMouseDoubleDown(unsigned x, unsigned y, Mouse::Button button)
{
    if (KorredEditorBase::onMouseDoubleDown(x, y, button))
        return true;
    // Only noted here; onMouseUp() acts on it, once it is clear that the press was no drag.
    if (button == Mouse::Left)
        m_doubleClick = true;
    return false;
}

// The handle under the pointer chooses the operation a press starts: a
// corner scales, or rotates with Alt; an edge scales along its axis, or
// shears with Alt.
void GraphicalEditor::probeHandles()
{
    // A pivot being dragged is no handle: the probe would end its drag.
    if (m_dragging || m_pressedOnSelection || m_operation == Operation::Pivot)
        return;
    WidgetManager* widgets = the<WidgetManager>();
    // The selection may have changed since the last probe.
    refreshGeometry();
    const int hit = hitHandle(m_mouseWorld);
    // A rubber band crossing a handle must not turn into a scale, so it is treated like a miss.
    if (hit < 0 || m_rubberBand) {
        m_axisLock = m_axisLockX = m_axisLockY = false;
        m_operation = Operation::None;
        widgets->setCursor(ArrowCursor);
        return;
    }
    const bool edge = hit >= 4;
    if (edge) {
        m_handleIndex = hit;
        m_axisLock = true;
        // Handles 4 and 6 change only y, handles 5 and 7 only x. Handle 5, for example, scales by
        // (k, 1).
        m_axisLockY = hit == 4 || hit == 6;
        m_axisLockX = hit == 5 || hit == 7;
    } else {
        m_handleIndex = -1;
        m_axisLock = m_axisLockX = m_axisLockY = false;
    }
    if (!m_alt) {
        m_operation = Operation::Scale;
        widgets->setCursor(ResizeCursor);
    } else if (!edge) {
        m_operation = Operation::Rotate;
        widgets->setCursor(HandCursor);
    } else {
        m_operation = Operation::Shear;
    }
    // The press has to count as one on the selection, or the handle would start no drag. A handle
    // sits on the rim of the box, where a search under the pointer may find another node or none.
    if (Node* first = selection()->firstObject())
        m_highlighted = first->handle;
}

bool GraphicalEditor::onMouseMoved(unsigned x, unsigned y)
{
    if (KorredEditorBase::onMouseMoved(x, y))
        return true;
    // Comes before the operation is read below, since hovering is what sets it. During a drag it
    // returns at once and leaves the operation alone.
    probeHandles();
    ObjectSelection* s = selection();
    WidgetManager* widgets = the<WidgetManager>();

    // Measured on the screen, so the thresholds below feel the same at every zoom.
    const float d = glm::length(m_mouseScreen - m_pressScreen);
    Node* root = isolationRoot();
    if (m_operation == Operation::Pivot && root) {
        V2f p = m_mouseWorld;
        const V2f g = grid();
        if (manager()->showGrid() && gridUsable(g))
            p = graphicalSnapped(p, g);
        NodeUtils::setNodePivot(root, root->globalToLocal(p), true);
        refreshGeometry();
        return true;
    }
    if (m_operation == Operation::Rotate || m_operation == Operation::Scale || m_operation == Operation::Shear) {
        // The press flag holds until the pointer has passed the threshold, then m_dragging takes
        // over. From there each move counts, even one back near the press point, and onMouseUp()
        // can tell a drag from a click.
        if ((m_pressedOnSelection && d > HandleThreshold) || m_dragging) {
            if (m_operation == Operation::Rotate)
                rotateSelectedNodesByMouse();
            else if (m_operation == Operation::Scale)
                scaleSelectedNodesByMouse();
            else
                shearSelectedNodesByMouse();
            m_dragging = true;
            m_pressedOnSelection = false;
            return true;
        }
        // A pointer only passing over a handle is still the camera's.
        return m_pressedOnSelection;
    }
    if (m_operation == Operation::None) {
        if ((m_pressedOnEmpty && d > HandleThreshold) || m_rubberBand) {
            // Taking minimum and maximum lets the band be pulled in any direction: a press at (4,
            // 1) and a pointer at (1, 3) give (1, 1) to (4, 3). Alt takes the nodes it touches,
            // otherwise they have to lie inside.
            const AxisAlignedBox2<float> box{glm::min(m_pressWorld, m_mouseWorld), glm::max(m_pressWorld, m_mouseWorld)};
            if (m_alt)
                s->selectNodesIntersectingAABB(box, root, m_shift);
            else
                s->selectNodesInsideAABB(box, root, m_shift);
            showLayerInfo();
            m_rubberBand = true;
            m_pressedOnEmpty = false;
            return true;
        }
        if ((m_pressedOnSelection && d > MoveThreshold) || m_dragging) {
            moveSelectedNodesByMouse();
            refreshGeometry();
            m_dragging = true;
            m_pressedOnSelection = false;
            return true;
        }
        if (!m_dragging && !m_pressedOnSelection && !m_pressedOnEmpty) {
            // Inside the selection's bounds the highlight stays on the first selected node, so a
            // press there drags the group instead of picking a node under it. Isolation, Shift and
            // cycling need the real node under the pointer and go on to the search.
            const bool insideSelection = !s->empty() && m_mouseWorld.x >= m_gdata.bounds.min.x &&
                                         m_mouseWorld.y >= m_gdata.bounds.min.y &&
                                         m_mouseWorld.x <= m_gdata.bounds.max.x &&
                                         m_mouseWorld.y <= m_gdata.bounds.max.y;
            // Cycling walks the nodes under the pointer, the selected one among them.
            if (insideSelection && !s->isolation && !m_shift && !m_cycling) {
                if (Node* first = s->firstObject())
                    m_highlighted = first->handle;
            } else if (!InputManager::isKeyDown(Key::X)) {
                highlightNodeAtCursor(m_mouseWorld);
            }
        }
    }
    return false;
}

bool GraphicalEditor::onMouseUp(unsigned x, unsigned y, Mouse::Button button)
{
    if (KorredEditorBase::onMouseUp(x, y, button))
        return true;
    if (button != Mouse::Left)
        return false;
    m_dragOffsets.clear();
    m_dragRotations.clear();
    ObjectSelection* s = selection();
    const bool dragged = m_dragging;
    if (m_pressedOnSelection || m_dragging) {
        // Shift removes a selected node on release and not on press; otherwise a Shift drag would
        // lose the node it started on.
        if (m_shift && !m_dragging && m_highlighted && s->isSelected(m_highlighted))
            s->removeObject(m_highlighted);
    } else if (m_operation == Operation::None && !m_rubberBand) {
        if (m_doubleClick) {
            Node* h = Node::get(m_highlighted);
            Node* root = isolationRoot();
            // A double click goes into the highlighted node if nothing is selected, if it is the
            // first selected one, or if isolation is already on. Otherwise it goes up to the
            // isolated root's parent, and without such a parent it ends isolation. The selection
            // is emptied in each case.
            if (h && (s->empty() || h == s->firstObject() || s->isolation)) {
                s->clear();
                s->isolationRoot = h->handle;
                s->isolation = true;
            } else if (root && root->parent()) {
                s->clear();
                s->isolationRoot = root->parent()->handle;
            } else {
                s->clear();
                s->isolation = false;
                s->isolationRoot = PoolHandle();
            }
            m_doubleClick = false;
            // The isolation has changed which nodes can be hit, so the highlight is looked up
            // again without waiting for the pointer to move.
            onMouseMoved(x, y);
        } else if (m_highlighted) {
            selectNodesAtCursor(m_mouseWorld);
        }
        refreshGeometry();
    }
    m_operation = Operation::None;
    the<WidgetManager>()->setCursor(ArrowCursor);
    if (m_rubberBand)
        manager()->refresh();
    // Each move of a drag pushed its own commands; the mark after the last one closes them as one
    // undo step. A click without a drag leaves no mark.
    if (dragged)
        the<UndoManager>()->mark();
    m_doubleClick = m_rubberBand = m_pressedOnEmpty = false;
    m_axisLock = m_axisLockX = m_axisLockY = false;
    m_dragging = m_pressedOnSelection = false;
    return true;
}

// ---- Transforms

void GraphicalEditor::moveNodeTo(Node* node, V2f position)
{
    if (!transformable(node))
        return;
    const V2f g = grid();
    // What snaps to the grid is the pivot, not the position, so the node is placed on trial to see
    // where its pivot lands. With a grid of 1 and a pivot at (2.7, 3.2), the world correction is
    // (-0.7, -0.2). Scaling, shearing and rotating have an operation set and skip this, since
    // snapping would shift the centre they hold still.
    if (manager()->showGrid() && m_operation == Operation::None && gridUsable(g)) {
        const V2f saved = node->position();
        node->setPosition(position);
        node->setDirty();
        const V2f pivot = node->pivotWorldPosition();
        const V2f snapped = graphicalSnapped(pivot, g);
        position += toPositionSpace(node, snapped) - toPositionSpace(node, pivot);
        // The trial is taken back before the command is made, so the command finds the node as it
        // was before the move.
        node->setPosition(saved);
        node->setDirty();
    }
    the<UndoManager>()->push(
        new Actions::Command("moveTo", new Actions::MoveNodeTo(node, 1.0f, m_writeDefs, position)));
    NodeUtils::setNodePosition(node, position, m_writeDefs, false);
}

void GraphicalEditor::scaleNodeTo(Node* node, V2f scale)
{
    if (!transformable(node))
        return;
    // Pushed while the node still has its old scale, the same order as in moveNodeTo(); rotation
    // and shear follow it too.
    the<UndoManager>()->push(new Actions::Command("scaleTo", new Actions::ScaleNodeTo(node, 1.0f, m_writeDefs, scale)));
    NodeUtils::setNodeScale(node, scale, m_writeDefs, false);
}

void GraphicalEditor::shearNodeTo(Node* node, V2f shear)
{
    if (!transformable(node))
        return;
    // The saved shear is always restored with the live one.
    the<UndoManager>()->push(new Actions::Command("scaleTo", new Actions::ShearNodeTo(node, 1.0f, true, shear)));
    NodeUtils::setNodeShear(node, shear, m_writeDefs, false);
}

void GraphicalEditor::rotateNodeTo(Node* node, float radians)
{
    if (!transformable(node))
        return;
    the<UndoManager>()->push(
        new Actions::Command("rotateTo", new Actions::RotateNodeTo(node, 1.0f, m_writeDefs, radians)));
    NodeUtils::setNodeRotation(node, radians, m_writeDefs, false);
}

void GraphicalEditor::moveSelectedNodes(V2f delta)
{
    for (PoolHandle h : selection()->items()) {
        Node* node = Node::get(h);
        if (!node)
            continue;
        // The step is added in the parallaxed view and only then converted, so nodes on layers
        // with different parallax move equally far on the screen.
        const V2f target = parallaxToWorld(node, node->parallaxedWorldPosition() + delta);
        moveNodeTo(node, toPositionSpace(node, target));
    }
}

void GraphicalEditor::moveSelectedNodesByMouse()
{
    V2f m = m_mouseWorld;
    if (m_axisLock) {
        // The locked axis follows the whole motion since the press and can change during the drag.
        // From a press at (0, 0), a pointer at (3, 1) moves the nodes to (3, 0), one at (1, 3) to
        // (0, 3).
        if (std::abs(m.x - m_pressWorld.x) < std::abs(m.y - m_pressWorld.y))
            m.x = m_pressWorld.x;
        else
            m.y = m_pressWorld.y;
    }
    for (PoolHandle h : selection()->items()) {
        Node* node = Node::get(h);
        auto offset = m_dragOffsets.find(h);
        if (!node || offset == m_dragOffsets.end())
            continue;
        moveNodeTo(node, toPositionSpace(node, parallaxToWorld(node, offset->second + m)));
    }
}

// Finds the position at which a changed node still has the same local point under centre. It
// applies the change, sees where that point goes and shifts the translation back by the
// difference. For a node at (2, 0) with centre (4, 0), doubling the scale takes the point to (6,
// 0), so the answer is 2 + 4 - 6 = 0. The node is restored, because the undo commands are made
// afterwards from its old state.
template <class Change, class Restore>
V2f GraphicalEditor::positionKeeping(Node* node, V2f centre, Change change, Restore restore)
{
    const V2f local = node->globalToLocal(centre);
    const V2f translation(node->transformation()[2]);
    change(node);
    // The point has to be read through the changed transform, hence the dirty mark here, and again
    // after restoring.
    node->setDirty();
    const V2f moved = node->localToGlobal(local);
    restore(node);
    node->setDirty();
    return toPositionSpace(node, translation + centre - moved);
}

void GraphicalEditor::scaleSelectedNodes(V2f factor)
{
    // One centre for all nodes, so the group scales as a whole. It comes from m_gdata, which has
    // to be up to date when this is called.
    const V2f centre = m_gdata.center;
    for (PoolHandle h : selection()->items()) {
        Node* node = Node::get(h);
        if (!transformable(node))
            continue;
        const V2f scale = node->scale();
        // A body keeps a shape: its node's scale stops where its shapes would
        // be too thin for the physics, or stays where only zero is.
        const V2f wanted = scale * factor;
        const V2f target = Box2dFixture::soundNodeScale(node, wanted, scale);
        // The physics left the scale as it was, so moving the node would only shift it and record
        // an empty step. A scale that was merely limited goes on, with the position worked out for
        // the limited value.
        if (target != wanted && target == scale)
            continue;
        const V2f position = positionKeeping(
            node, centre, [&](Node* n) { n->setScale(target); }, [&](Node* n) { n->setScale(scale); });
        moveNodeTo(node, position);
        scaleNodeTo(node, target);
    }
}

void GraphicalEditor::scaleSelectedNodesByMouse()
{
    Node* first = selection()->firstObject();
    if (!first)
        return;
    const V2f c = worldToParallax(first, m_gdata.center);
    // Each move scales by the ratio of the pointer's new to its previous distance from the centre,
    // and the ratios multiply up. Going from 2 to 3 and then to 3.3 gives 1.5 and 1.1, together
    // 1.65, the same as 3.3 / 2.
    const float before = glm::length(m_previousWorld - c);
    // With the previous point exactly on the centre there is no ratio to form, so this move is
    // skipped.
    if (before <= 0.0f)
        return;
    const float k = glm::length(m_mouseWorld - c) / before;
    V2f factor(k, k);
    if (m_axisLock) {
        // A lock without an axis takes the one with the larger motion and keeps it until the
        // release clears the flags.
        if (!m_axisLockX && !m_axisLockY) {
            const V2f motion = m_mouseWorld - m_previousWorld;
            if (std::abs(motion.x) > std::abs(motion.y))
                m_axisLockX = true;
            else
                m_axisLockY = true;
        }
        factor = m_axisLockX ? V2f(k, 1.0f) : V2f(1.0f, k);
    }
    scaleSelectedNodes(factor);
}

void GraphicalEditor::shearSelectedNodes(V2f delta)
{
    const V2f centre = m_gdata.center;
    for (PoolHandle h : selection()->items()) {
        Node* node = Node::get(h);
        if (!transformable(node))
            continue;
        const V2f shear = node->shear();
        const V2f target = shear + delta;
        const V2f position = positionKeeping(
            node, centre, [&](Node* n) { n->setShear(target); }, [&](Node* n) { n->setShear(shear); });
        moveNodeTo(node, position);
        shearNodeTo(node, target);
    }
}

void GraphicalEditor::shearSelectedNodesByMouse()
{
    const V2f motion = m_mouseWorld - m_previousWorld;
    if (!m_axisLockX && !m_axisLockY) {
        if (std::abs(motion.x) > std::abs(motion.y))
            m_axisLockX = true;
        else
            m_axisLockY = true;
    }
    // The shear of one axis follows motion along the other, at half its size: with x locked,
    // moving up by 0.4 adds 0.2 to the x shear.
    shearSelectedNodes(m_axisLockX ? V2f(motion.y * 0.5f, 0.0f) : V2f(0.0f, motion.x * 0.5f));
}

void GraphicalEditor::rotateSelectedNodes(float delta)
{
    const V2f centre = m_gdata.center;
    constexpr float Step = 0.78539816f; // a quarter of a half turn
    for (PoolHandle h : selection()->items()) {
        Node* node = Node::get(h);
        if (!transformable(node))
            continue;
        const float rotation = node->rotation();
        float a = rotation + delta;
        // During a drag the unrounded angle is kept for each node, so Shift rounds the sum and not
        // each small step. Four moves of 0.1 from 0 reach 0.4, which rounds to one step of 0.785;
        // rounding each move alone would stay at 0. The press flag is tested too, because the
        // first move comes before m_dragging is set.
        if (m_dragging || m_pressedOnSelection) {
            auto reached = m_dragRotations.find(h);
            a = (reached != m_dragRotations.end() ? reached->second : rotation) + delta;
            m_dragRotations[h] = a;
        }
        if (m_shift)
            a = std::round(a / Step) * Step;
        const V2f position = positionKeeping(
            node, centre, [&](Node* n) { n->setRotation(a); }, [&](Node* n) { n->setRotation(rotation); });
        moveNodeTo(node, position);
        rotateNodeTo(node, a);
    }
}

void GraphicalEditor::rotateSelectedNodesByMouse()
{
    Node* first = selection()->firstObject();
    if (!first)
        return;
    const V2f c = worldToParallax(first, m_gdata.center);
    const V2f now = m_mouseWorld - c;
    const V2f before = m_previousWorld - c;
    // Where the pointer crosses the negative x axis the difference jumps by a full turn: from 3.1
    // to -3.1 it is -6.2 instead of about 0.083. Both give the same orientation, and rounding
    // agrees as well, since a full turn is eight steps.
    rotateSelectedNodes(std::atan2(now.y, now.x) - std::atan2(before.y, before.x));
}

// ---- Keys

bool GraphicalEditor::keypressTransform(Key::Code key)
{
    if (m_ctrl || m_alt)
        return false;
    // An arrow key moves by 0.1, with Shift by 1.
    const float step = (m_shift ? 10.0f : 1.0f) * 0.1f;
    switch (key) {
    case Key::LEFT:
        moveSelectedNodes(V2f(-step, 0.0f));
        return true;
    case Key::RIGHT:
        moveSelectedNodes(V2f(step, 0.0f));
        return true;
    case Key::UP:
        moveSelectedNodes(V2f(0.0f, step));
        return true;
    case Key::DOWN:
        moveSelectedNodes(V2f(0.0f, -step));
        return true;
    default:
        return false;
    }
}

bool GraphicalEditor::onKeyPressed(Key::Code key, bool alt, bool ctrl, bool shift)
{
    if (KorredEditorBase::onKeyPressed(key, alt, ctrl, shift))
        return true;
    // Alt turns the handle under a still pointer to rotation or shear at once.
    if (key == Key::LALT || key == Key::RALT)
        probeHandles();
    determineCurrentOperation();
    // A focussed widget keeps its keys, so typing Delete or an arrow in a box does not edit the
    // nodes.
    if (the<WidgetManager>()->focussed())
        return false;
    ObjectSelection* s = selection();
    const bool any = !s->empty();
    const bool plain = !m_ctrl && !m_shift && !m_alt;

    if (key == Key::BACKSPACE || key == Key::DEL) {
        deleteSelectedNode();
        return true;
    }
    if (key == Key::ESCAPE) {
        // Shift+Escape leaves isolation at once. Otherwise the first Escape in isolation empties
        // the selection and the next goes up one level, selecting the node just left so that the
        // way back is at hand. From a root without a parent that step ends isolation.
        if (m_shift) {
            unIsolate(false);
        } else if (Node* root = isolationRoot()) {
            if (any) {
                s->clear();
            } else {
                Node* parent = root->parent();
                const PoolHandle left = root->handle;
                if (parent)
                    s->isolationRoot = parent->handle;
                else
                    unIsolate(false);
                s->addObject(left);
            }
        } else {
            s->clear();
        }
        m_highlighted = PoolHandle();
        clearPickMemory();
        forgetHistory("Escape");
        return true;
    }
    // Works only in isolation and adds the root's children to what is already selected.
    if (key == Key::A && m_ctrl && !m_shift && !m_alt && isolationRoot()) {
        for (Node* child : isolationRoot()->children())
            s->addObject(child);
        the<WidgetManager>()->refresh();
        return true;
    }
    if (key == Key::B && m_ctrl && !m_shift && !m_alt) {
        m_showAllBoxes = !m_showAllBoxes;
        return true;
    }
    if (key == Key::Z && plain) {
        zoomToSelection();
        return true;
    }
    if (key == Key::X && plain) {
        // Keeps the click that follows with X held from picking a node: onMouseUp() selects only
        // what is highlighted, and onMouseMoved() starts no search while X is down.
        m_highlighted = PoolHandle();
        return true;
    }
    if (key == Key::Y && !m_shift && !m_alt) {
        m_cycling = true;
        return true;
    }
    if (key == Key::I && !m_shift && !m_alt) {
        // The first node is stored as the root before the selection is emptied. The key counts as
        // handled even when nothing is selected.
        if (Node* first = s->firstObject()) {
            s->isolationRoot = first->handle;
            s->isolation = true;
            s->clear();
        }
        return true;
    }
    // Pasted nodes go below the isolated root; the empty handle stands for no parent.
    const PoolHandle into = s->isolation ? s->isolationRoot : PoolHandle();
    if (key == Key::C && m_ctrl && !m_shift) {
        if (m_alt)
            s->copyMaterial();
        else
            s->copy();
        return true;
    }
    if (key == Key::V && m_ctrl) {
        if (m_alt)
            s->pasteMaterial();
        else
            s->paste(into, !m_shift);
        return true;
    }
    if (key == Key::D && m_ctrl && !m_shift) {
        if (any) {
            s->copy();
            s->paste(into, false);
        }
        return true;
    }
    if (key == Key::B && m_ctrl && m_shift) {
        if (any) {
            s->copy();
            s->paste(into, false, m_mouseWorld);
        }
        return true;
    }
    // A cut goes on down the table.
    if (key == Key::X && m_ctrl && !m_shift && any) {
        s->copy();
        deleteSelectedNode();
    }
    // Commands recorded in the former parent space would put nodes wrong.
    if (key == Key::G && m_ctrl && !m_shift && !m_alt) {
        s->mergeSelection();
        forgetHistory("Grouping");
        return true;
    }
    if (key == Key::G && m_ctrl && m_shift && !m_alt) {
        if (any) {
            s->splitMergedSelection();
            forgetHistory("Ungrouping");
        }
        return true;
    }
    if (key == Key::K && m_ctrl && !m_shift) {
        for (PoolHandle h : s->items())
            NodeUtils::bake(Node::get(h), m_alt);
        // The bake moved the transforms into the children: older commands no longer apply.
        if (any)
            forgetHistory("Baking");
        return true;
    }
    // "+" is Shift+= on many keyboards.
    if (key == Key::PLUS && !m_ctrl && !m_alt) {
        if (any)
            layerUp();
        return true;
    }
    if (key == Key::MINUS && plain) {
        if (any)
            layerDown();
        return true;
    }
    // Reached by the arrows and by any key that no case above has taken.
    return keypressTransform(key);
}

bool GraphicalEditor::onKeyReleased(Key::Code key, bool alt, bool ctrl, bool shift)
{
    if (KorredEditorBase::onKeyReleased(key, alt, ctrl, shift))
        return true;
    // Letting go of Alt turns rotation or shear back into scaling while the pointer rests on the
    // handle.
    if (key == Key::LALT || key == Key::RALT)
        probeHandles();
    determineCurrentOperation();
    if (key == Key::Y && !the<WidgetManager>()->focussed()) {
        // The cycle history stays, so pressing Y again over the same nodes goes on with the next
        // one.
        m_cycling = false;
        return true;
    }
    return false;
}

// ---- Overlay

void GraphicalEditor::draw()
{
    ObjectSelection* s = selection();
    s->check();
    const Camera2D* cam = camera();
    const Camera2D* parallax = parallaxCam();
    // The world size of one screen pixel. Handles and pivots are measured in it and keep their
    // size at every zoom.
    const float pixel = cam ? cam->screenToWorldRatio().x : 1.0f;
    const M23f identity(1.0f);
    const V4f colour = (m_axisLock || m_axisLockX || m_axisLockY) ? LockedAxisColour : SelectionColour;
    Node* root = isolationRoot();
    const uint64_t visible = Layer::getVisiblemask();
    const uint64_t locked = Layer::getLockmask();

    if (m_rubberBand || m_showAllBoxes) {
        // In isolation only the root's children are framed, otherwise the ordered root nodes.
        const std::vector<Node*> among = root ? root->children() : NodeManager::orderedRootNodes();
        for (Node* node : among) {
            if (!node->active() || !graphicalLayerUsable(node))
                continue;
            Primitives::drawAABB(node->parallaxedBoundingBox(parallax), identity, AllBoxesColour);
        }
    }
    if (Node* h = Node::get(m_highlighted))
        Primitives::drawAABB(h->parallaxedBoundingBox(parallax), identity, HighlightColour);
    for (PoolHandle handle : s->items()) {
        Node* node = Node::get(handle);
        if (!node || node == root)
            continue;
        const Layer::Value layer = node->effectiveLayer();
        // A selected node on a hidden or locked layer is still framed, but in its own colour to
        // show why it cannot be picked.
        const bool usable = graphicalLayerIn(visible, layer) && !graphicalLayerIn(locked, layer);
        Primitives::drawAABB(node->parallaxedBoundingBox(parallax), identity, usable ? colour : LockedLayerColour);
    }
    if (Node* first = s->firstObject()) {
        // Refreshed with each drawing, so the frame follows nodes moved by the physics or by undo,
        // and the next step of a drag turns about the current centre.
        refreshGeometry();
        Primitives::drawAABB(m_gdata.bounds, identity, colour);
        // A single node shows its own pivot, several show their common centre.
        const V2f pivot = worldToParallax(first, s->items().size() == 1 ? first->pivotWorldPosition() : m_gdata.center);
        if (first != root)
            for (const V2f& handle : m_gdata.handles)
                Primitives::drawCaret(handle, V2f(1.5f * pixel), identity, colour);
        Primitives::drawSolidAABB(pivot - V2f(3.0f * pixel), pivot + V2f(3.0f * pixel), identity, PivotColour, false);
        if (m_operation == Operation::Rotate) {
            float radius = 0.0f;
            // The circle passes through the farthest corner; the edge handles lie nearer and are
            // left out.
            for (int i = 0; i < 4; ++i)
                radius = std::max(radius, glm::length(m_gdata.handles[size_t(i)] - pivot));
            Primitives::drawCircle(pivot, radius, colour, false);
        }
    }
    if (root) {
        const AxisAlignedBox2<float> box = root->parallaxedBoundingBox(parallax);
        Primitives::drawAABB(box, identity, IsolationRootColour);
        // Dims everything between the root's box and a very large outer box, leaving the isolated
        // node clear.
        Primitives::drawFrame({V2f(-10000.0f), V2f(10000.0f)}, box, DimColour);
        if (s->empty()) {
            // The root's pivot is marked only while nothing is selected, and at twice the size
            // while it is being dragged.
            const float half = (m_operation == Operation::Pivot ? 6.0f : 3.0f) * pixel;
            const V2f pivot = worldToParallax(root, root->pivotWorldPosition());
            Primitives::drawSolidAABB(pivot - V2f(half), pivot + V2f(half), identity, PivotColour, false);
        }
    }
    if (m_rubberBand)
        Primitives::drawRect(glm::min(m_pressWorld, m_mouseWorld), glm::max(m_pressWorld, m_mouseWorld),
                             RubberBandColour);

    RenderManager* render = the<RenderManager>();
    if (const Camera2D* camera1 = render->getCamera("camera1")) {
        const V4f f = camera1->worldFrame();
        const V2f a(f.x, f.y);
        // The frame holds a corner and a size: (1, 2, 16, 9) runs from (1, 2) to (17, 11). The
        // four points go round in order, as a closed path needs.
        const V2f b(f.x + f.z, f.y + f.w);
        const V2f outline[4] = {a, V2f(b.x, a.y), b, V2f(a.x, b.y)};
        Primitives::drawPath(outline, 4, WorldFrameColour, true, false);
    }
    for (const auto& entry : render->cameras()) {
        const Camera2D* other = entry.second.get();
        // The camera being looked through is skipped, as its box would only frame the view itself.
        if (!other || other == cam)
            continue;
        Primitives::drawRect(other->bounds().min, other->bounds().max, CameraBoxColour);
    }

    drawViewGrid();
}

} // namespace KRN
