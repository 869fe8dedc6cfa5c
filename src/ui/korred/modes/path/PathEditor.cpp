/*
 * Edits the points of Path components: picks, rubber-bands, drags, inserts, appends, removes,
 * snaps and welds them, and draws the overlay. m_pathNodes lists the editable points with world
 * positions, m_selectedPathNodes holds copies of the chosen ones, and m_activePathNode indexes the
 * point being dragged. An edit pushes an undo command, changes the Path and notes it in
 * m_editedPaths; updatePathNodes(true) then copies the points to the Def, announces the change and
 * rebuilds the list. Adding or removing points makes listed indices stale, so that rebuild has to
 * follow. Input handlers let KorredEditorBase go first and act on what it leaves.
 */
#include "ui/korred/modes/path/PathEditor.h"

#include "Korrin/Korrin.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentRef.h"
#include "components/geometry/Path.h"
#include "components/logic/Trigger.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "core/PropertyManager.h"
#include "core/PropertyRegistrar.h"
#include "core/TemplateManager.h"
#include "actions/EditActions.h"
#include "actions/UndoManager.h"
#include "graphics/Camera2D.h"
#include "core/Layer.h"
#include "graphics/RenderManager.h"
#include "math/Math.h"
#include "graphics/Primitives.h"
#include "ui/korred/modes/ObjectSelection.h"
#include "ui/korred/root/GUIManager.h"
#include "ui/korred/root/WidgetManager.h"

#include <algorithm>
#include <cmath>

namespace KRN {

namespace {

constexpr V4f PathSelectedNodeColour(1.0f, 1.0f, 0.0f, 0.08f);
constexpr V4f PathLockedNodeColour(1.0f, 0.0f, 0.0f, 0.3f);
constexpr V4f PathFirstPointColour(0.8f, 0.0f, 0.6f, 1.0f);
constexpr V4f PathPointColour(0.6f, 0.0f, 0.6f, 0.6f);
constexpr V4f PathGuideColour(0.0f, 0.8f, 0.3f, 1.0f);
constexpr V4f PathActiveColour(0.8f, 0.8f, 0.2f, 0.6f);
constexpr V4f PathBoxColour(0.9f, 0.9f, 0.4f, 0.6f);
constexpr V4f PathFrameColour(1.0f, 0.0f, 1.0f, 1.0f);
constexpr float Sqrt2 = 1.4142135f;

Path* pathOf(PoolHandle h) { return resolveComponent<Path>(h); }

Path* ownPathOf(Node* node)
{
    return node ? node->getComponent<Path>() : nullptr;
}

// A missing path or one without an owner counts as layer 0, so callers may pass null.
uint32_t pathLayer(const Path* path)
{
    const Node* node = path ? path->owner() : nullptr;
    return node ? uint32_t(node->effectiveLayer()) : 0u;
}

// Point positions are kept in world space, while picking and the overlay work in the parallaxed
// view of the path's layer; this maps the first to the second. Without a camera the point comes
// back unchanged.
V2f pathToParallax(const Path* path, V2f p)
{
    const Camera2D* cam = KorredEditorBase::parallaxCam();
    return cam ? cam->worldToParallax(p, pathLayer(path)) : p;
}

bool pathInside(V2f p, V2f lo, V2f hi) { return p.x >= lo.x && p.y >= lo.y && p.x <= hi.x && p.y <= hi.y; }

float pathRoundHalfAway(float v) { return v >= 0.0f ? std::trunc(v + 0.5f) : std::trunc(v - 0.5f); }

bool compareEditablePathNode(const PathEditor::EditablePathNode& a, const PathEditor::EditablePathNode& b)
{
    return a.index < b.index;
}

bool compareSnapDist(const PathEditor::SnapDist& a, const PathEditor::SnapDist& b)
{
    return a.squaredDistance < b.squaredDistance;
}

void pushPathCommand(const char* name, Actions::ActionBase* action)
{
    the<UndoManager>()->push(new Actions::Command(name, action));
}

} // namespace

PathEditor::~PathEditor() { releaseConfiguration(); }

void PathEditor::preMain()
{
    PropertyRegistrar<PathEditor> p("PathEditor");
    p.member("weldDistance", &PathEditor::weldDistance, 0.001f);
    p.member("snapDistance", &PathEditor::snapDistance, 5.0f);
}

// Moves each coordinate to the nearest grid line: with a cell of 0.5, 1.3 is 2.6 cells, rounds to
// 3 and returns 1.5. Halves go away from zero, so 1.25 gives 1.5 and -1.25 gives -1.5. A zero cell
// would divide by zero, so callers ask gridShown() first.
V2f PathEditor::roundToGrid(V2f p, V2f g)
{
    return V2f(pathRoundHalfAway(p.x / g.x) * g.x, pathRoundHalfAway(p.y / g.y) * g.y);
}

// ---- Life

void PathEditor::init()
{
    KorredEditorBase::init();
    m_activePathNode = None;
    m_pathPointsProperty = the<PropertyManager>()->getAsserted("Path::Def", "points");
    bindConfiguration(this, "PathEditor.weldDistance", &PathEditor::preMain,
                      {{"snapDistance", "PathEditor.snapDistance"}, {"weldDistance", "PathEditor.weldDistance"}});
}

void PathEditor::shutdown() { KorredEditorBase::shutdown(); }

void PathEditor::setActive(bool on)
{
    if (on)
        the<Korrin>()->setPaused(true);
    KorredEditorBase::setActive(on);
}

// Drops the point selection, the modes and the notes of edits not yet carried to the Def, then
// relists the points if the mode is current. Changes already made stay on the Path components.
void PathEditor::refresh()
{
    m_axisLockX = m_axisLockY = false;
    m_dragging = m_pressedOnSelection = m_rubberBand = m_pressedOnEmpty = false;
    m_insertMode = m_appendMode = m_appendStarted = false;
    m_activePathNode = None;
    m_selectedPathNodes.clear();
    m_editedPaths.clear();
    if (m_active)
        updatePathNodes(false);
}

// ---- Editable points

void PathEditor::updatePathNodes(bool apply)
{
    // The list is rebuilt from nothing, which renews indices after insertions and removals.
    // m_activePathNode is not touched: in a drag it still names the same point, because the same
    // paths are walked with the same number of points.
    m_pathNodes.clear();
    ObjectSelection* s = selection();
    for (PoolHandle h : s->items())
        updatePathNodes(Node::get(h), apply);
    if (s->empty() && s->isolation)
        updatePathNodes(Node::get(s->isolationRoot), apply);
    // Emptied with apply false as well: a caller with edits still to carry over has to pass true,
    // or they stay out of the Def.
    m_editedPaths.clear();
}

void PathEditor::updatePathNodes(Node* node, bool apply)
{
    if (!node)
        return;
    std::vector<Component*> paths;
    node->getComponents(&paths, Path::_info.type, true, true, true);
    for (Component* c : paths) {
        auto* path = static_cast<Path*>(c);
        Node* owner = path->owner();
        if (!owner)
            continue;
        const bool edited = apply && m_editedPaths.count(path) != 0;
        // Done before the points are read, so the world positions listed below already reflect the
        // resized path.
        if (edited)
            path->resize();
        for (size_t i = 0; i < path->points.size(); ++i) {
            const EditablePathNode entry{path->handle, i, owner->localToGlobal(path->getPoint(int(i)))};
            m_pathNodes.push_back(entry);
            // The selection holds copies, so their positions are refreshed from the path;
            // otherwise the next movePathNodes could add its delta to an old position.
            for (EditablePathNode& selected : m_selectedPathNodes)
                if (selected.same(entry))
                    selected.position = entry.position;
        }
        if (!edited)
            continue;
        // The live points go into the Def too, which is what gets saved; the override flag and the
        // "pathChanged" event follow for each edited path.
        if (auto* def = dynamic_cast<Path::Def*>(path->def()))
            def->points = path->points;
        NodeUtils::setNodePosition(owner, owner->position(), true, false);
        if (Singleton<TemplateManager>::exists() && m_pathPointsProperty)
            the<TemplateManager>()->setOverridden(path, m_pathPointsProperty, true);
        the<EventManager>()->emitNodeEvent(owner, "pathChanged", this);
    }
}

// Takes a world position and stores it in the owner's local space. The command is built while the
// path still holds the old point. The path is only noted as edited: the caller has to run
// updatePathNodes(true) afterwards to reach the Def.
void PathEditor::setSelectedPathNodePosition(Path* path, int index, V2f worldPosition)
{
    Node* node = path ? path->owner() : nullptr;
    if (!node)
        return;
    const V2f local = node->globalToLocal(worldPosition);
    pushPathCommand("movePathNodeTo", new Actions::MovePathNodeTo(path, 1.0f, unsigned(index), local));
    path->setPoint(local, index);
    m_editedPaths.insert(path);
}

void PathEditor::replacePathPoints(Path* path, std::vector<V2f> points)
{
    if (!path)
        return;
    // Made before the change: it keeps the list to go back to.
    pushPathCommand("replacePathPoints", new Actions::ReplacePathPoints(path, 1.0f, points));
    path->points = std::move(points);
    path->resize();
    m_editedPaths.insert(path);
}

bool PathEditor::isSelected(const EditablePathNode& n) const
{
    return std::any_of(m_selectedPathNodes.begin(), m_selectedPathNodes.end(),
                       [&](const EditablePathNode& s) { return s.same(n); });
}

// The bounds check makes an index beyond the list, None included, read as no active point. The
// pointer is good only until m_pathNodes next changes.
const PathEditor::EditablePathNode* PathEditor::active() const
{
    return m_activePathNode < m_pathNodes.size() ? &m_pathNodes[m_activePathNode] : nullptr;
}

bool PathEditor::gridShown() const { return manager()->showGrid() && gridUsable(grid()); }

// Takes the path found directly on each selected node and has no fallback to the isolation root,
// so with nothing selected the operations on whole paths change nothing.
std::vector<Path*> PathEditor::ownPaths() const
{
    std::vector<Path*> out;
    for (PoolHandle h : selection()->items())
        if (Path* path = ownPathOf(Node::get(h)))
            out.push_back(path);
    return out;
}

// ---- Picking

int PathEditor::queryPathNode(float x, float y) const
{
    const Camera2D* cam = camera();
    // The pick radius is the world width of 15 screen pixels, so it feels the same at any zoom;
    // without a camera it is 15 world units. The first point in list order inside it wins, even if
    // a later one is nearer.
    const float r = (cam ? cam->screenToWorldRatio().x : 1.0f) * 3.0f * 5.0f;
    for (size_t i = 0; i < m_pathNodes.size(); ++i) {
        const Path* path = pathOf(m_pathNodes[i].path);
        if (!path)
            continue;
        if (glm::length(pathToParallax(path, m_pathNodes[i].position) - V2f(x, y)) < r)
            return int(i);
    }
    return -1;
}

int PathEditor::selectPathNodesInside(V2f a, V2f b)
{
    m_activePathNode = None;
    // Shift keeps the earlier selection. As a rubber band calls this on each move, a point it once
    // covered then stays selected even when the box shrinks; without Shift the selection is made
    // afresh each time.
    if (!m_shift)
        m_selectedPathNodes.clear();
    const V2f lo = glm::min(a, b);
    const V2f hi = glm::max(a, b);
    const Camera2D* cam = camera();
    for (const EditablePathNode& n : m_pathNodes) {
        const Path* path = pathOf(n.path);
        if (!path)
            continue;
        const V2f p = cam ? cam->worldToParallax(n.position, pathLayer(path)) : n.position;
        if (!pathInside(p, lo, hi))
            continue;
        // Alt turns the box into a subtraction: a covered point is taken out if selected and
        // otherwise left alone. Together with Shift this trims a selection; without Shift there is
        // nothing left to subtract from.
        auto it = std::find_if(m_selectedPathNodes.begin(), m_selectedPathNodes.end(),
                               [&](const EditablePathNode& s) { return s.same(n); });
        if (it != m_selectedPathNodes.end() && m_alt)
            m_selectedPathNodes.erase(it);
        else if (it == m_selectedPathNodes.end() && !m_alt)
            m_selectedPathNodes.push_back(n);
    }
    return int(m_selectedPathNodes.size());
}

// ---- Point operations

void PathEditor::addPathNode()
{
    for (auto it = m_selectedPathNodes.rbegin(); it != m_selectedPathNodes.rend(); ++it) {
        Path* path = pathOf(it->path);
        // The index is unsigned, so this cast rejects values with the top bit set, such as the
        // ~uint64_t(0) that stands for no point.
        if (!path || int64_t(it->index) < 0)
            continue;
        m_editedPaths.insert(path);
        const size_t count = path->points.size();
        std::vector<V2f> before = path->points;
        const int at = path->insertAvgPoint(int(it->index));
        // Nothing went in when a point already lies at the midpoint.
        if (path->points.size() == count)
            continue;
        // Made on the list from before, so its undo takes the point out again.
        std::swap(before, path->points);
        pushPathCommand("insertPathNode", new Actions::InsertPathNode(path, 1.0f, unsigned(at), before[size_t(at)]));
        path->points = std::move(before);
    }
    the<UndoManager>()->mark();
    updatePathNodes(true);
}

void PathEditor::removePathNodes()
{
    // Points go from the highest index down, so the remaining indices stay right: with 1 and 3
    // selected, taking 3 first leaves 1 where it was, while taking 1 first would turn 3 into 2.
    std::sort(m_selectedPathNodes.begin(), m_selectedPathNodes.end(), compareEditablePathNode);
    for (auto it = m_selectedPathNodes.rbegin(); it != m_selectedPathNodes.rend(); ++it) {
        Path* path = pathOf(it->path);
        if (!path)
            continue;
        m_editedPaths.insert(path);
        pushPathCommand("removePathNode", new Actions::RemovePathNode(path, 1.0f, unsigned(it->index)));
        path->removePoint(int(it->index));
    }
    m_selectedPathNodes.clear();
    the<UndoManager>()->mark();
    updatePathNodes(true);
}

void PathEditor::movePathNodes(V2f delta)
{
    const EditablePathNode* a = active();
    // The active point is copied and skipped below because movePathNodeByMouse has already moved
    // it by the same delta; moving it again would double its step. Arrow keys normally find no
    // active point, since releasing the mouse clears it, and then the whole selection moves.
    const EditablePathNode held = a ? *a : EditablePathNode{PoolHandle(), ~uint64_t(0), V2f(0.0f)};
    for (EditablePathNode& n : m_selectedPathNodes) {
        if (a && n.same(held))
            continue;
        n.position += delta;
        if (Path* path = pathOf(n.path))
            setSelectedPathNodePosition(path, int(n.index), n.position);
    }
}

void PathEditor::insertPathNodeByMouse()
{
    Node* first = selection()->firstObject();
    if (Path* path = ownPathOf(first)) {
        m_editedPaths.insert(path);
        const std::vector<V2f> before = path->points;
        const int at = path->insertClosestPoint(first->globalToLocal(m_mouseWorld));
        m_pathNodes.assign(1, EditablePathNode{path->handle, uint64_t(at), m_mouseWorld});
        m_activePathNode = 0;
        std::vector<V2f> after = path->points;
        // Made on the list from before, so its undo takes the point out again.
        path->points = before;
        pushPathCommand("insertPathNodeByMouse",
                        new Actions::InsertPathNode(path, 1.0f, unsigned(at), m_mouseWorld));
        path->points = std::move(after);
    }
    the<UndoManager>()->mark();
    updatePathNodes(true);
}

void PathEditor::appendPathNodeByMouse()
{
    const bool shown = gridShown();
    // Spacing between appended points: the diagonal of one grid cell, about 0.71 for 0.5 by 0.5,
    // or the square root of 2 with no grid. It is measured from the active point, which after an
    // append is the one added last, so points are laid at intervals instead of one per mouse move.
    const float step = shown ? glm::length(grid()) : Sqrt2;
    const EditablePathNode* a = active();
    const V2f reference = a ? a->position : m_pressWorld;
    if (glm::length(m_mouseWorld - reference) < step)
        return;
    Node* first = selection()->firstObject();
    Path* path = ownPathOf(first);
    if (!path)
        return;
    const std::vector<V2f> before = path->points;
    const int at = path->appendPoint(first->globalToLocal(m_mouseWorld));
    EditablePathNode entry{path->handle, uint64_t(at), m_mouseWorld};
    if (shown)
        entry.position = roundToGrid(entry.position, grid());
    m_pathNodes.push_back(entry);
    m_activePathNode = uint32_t(m_pathNodes.size() - 1);
    std::vector<V2f> after = path->points;
    path->points = before;
    pushPathCommand("insertPathNodeByMouse",
                    new Actions::InsertPathNode(path, 1.0f, unsigned(at), entry.position));
    path->points = std::move(after);
    m_editedPaths.insert(path);
    the<UndoManager>()->mark();
}

V2f PathEditor::movePathNodeByMouse(V2f target)
{
    // With no active point, as after Shift+press took one out of the selection, the zero delta
    // also keeps the rest of the selection in place.
    if (!active())
        return V2f(0.0f);
    EditablePathNode& held = m_pathNodes[m_activePathNode];
    Path* heldPath = pathOf(held.path);
    const Camera2D* cam = camera();
    // The pointer is in the parallaxed view but the point is stored in world space, so the target
    // is converted by the path's layer before it is compared with the grid or the neighbours.
    if (cam)
        target = cam->parallaxToWorld(target, pathLayer(heldPath));
    // Ctrl switches off both grid and neighbour snapping. The grid, when shown, takes precedence
    // over neighbours.
    if (!m_ctrl) {
        if (gridShown()) {
            target = roundToGrid(target, grid());
        } else {
            m_snappedX = m_snappedY = false;
            const float d = snapDistance * (cam ? cam->screenToWorldRatio().x : 1.0f);
            m_snapCandidates.clear();
            for (size_t i = 0; i < m_pathNodes.size(); ++i) {
                const EditablePathNode& n = m_pathNodes[i];
                const Path* path = pathOf(n.path);
                // The dragged point would snap to itself, and selected points move along with it,
                // so neither may be a target; points outside the camera's bounds are left out too.
                if (!path || i == m_activePathNode || isSelected(n))
                    continue;
                if (cam) {
                    const V2f p = cam->worldToParallax(n.position, pathLayer(path));
                    if (!pathInside(p, cam->bounds().min, cam->bounds().max))
                        continue;
                }
                SnapDist c;
                c.position = n.position;
                c.dx = std::abs(n.position.x - target.x);
                c.dy = std::abs(n.position.y - target.y);
                c.squaredDistance = c.dx * c.dx + c.dy * c.dy;
                m_snapCandidates.push_back(c);
            }
            // Each axis snaps on its own, so x and y can come from different points. With d = 0.5,
            // a neighbour at dx 0.1, dy 2 gives x, and a farther one at dx 4, dy 0.2 gives y; then
            // the scan ends. Distances were measured from the unsnapped target, so a snap on one
            // axis does not affect the other.
            std::sort(m_snapCandidates.begin(), m_snapCandidates.end(), compareSnapDist);
            for (const SnapDist& c : m_snapCandidates) {
                if (d > c.dy) {
                    target.y = c.position.y;
                    m_snappedY = true;
                }
                if (d > c.dx) {
                    target.x = c.position.x;
                    m_snappedX = true;
                }
                if (m_snappedX && m_snappedY)
                    break;
            }
        }
    }
    // The distance really moved after snapping, which the caller applies to the rest of the
    // selection to keep its shape.
    const V2f movement = target - held.position;
    held.position = target;
    if (heldPath)
        setSelectedPathNodePosition(heldPath, int(held.index), target);
    updatePathNodes(true);
    return movement;
}

void PathEditor::snapPath()
{
    const V2f g = grid();
    // A cell that is not positive and finite would write NaN points.
    if (glm::dot(g, g) <= 1e-6f || !gridUsable(g))
        return;
    const std::vector<EditablePathNode> all = m_pathNodes;
    // floor takes each point to the lower corner of its cell instead of the nearest grid line:
    // with a cell of 0.5, 1.4 goes to 1.0 and -0.2 to -0.5.
    for (const EditablePathNode& n : all) {
        if (Path* path = pathOf(n.path))
            setSelectedPathNodePosition(path, int(n.index), glm::floor(n.position / g) * g);
    }
    the<UndoManager>()->mark();
    updatePathNodes(true);
}

void PathEditor::weldGroup(std::vector<EditablePathNode*> candidates, float distance)
{
    size_t next = 0;
    while (next < candidates.size()) {
        EditablePathNode* head = candidates[next++];
        std::vector<EditablePathNode*> group{head};
        // Each is compared with the group's first member only.
        for (size_t i = next; i < candidates.size();) {
            if (glm::length(candidates[i]->position - head->position) < distance) {
                group.push_back(candidates[i]);
                // Taken out so that a point belongs to one group only; i stays, as the next
                // candidate slides into its place.
                candidates.erase(candidates.begin() + long(i));
            } else {
                ++i;
            }
        }
        if (group.size() < 2)
            continue;
        V2f mean(0.0f);
        for (const EditablePathNode* n : group)
            mean += n->position;
        mean /= float(group.size());
        for (EditablePathNode* n : group)
            n->position = mean;
    }
}

void PathEditor::weldPath()
{
    const Camera2D* cam = camera();
    std::vector<EditablePathNode*> candidates;
    for (EditablePathNode& n : m_pathNodes) {
        const Path* path = pathOf(n.path);
        if (!cam || cam->canSee(n.position, pathLayer(path)))
            candidates.push_back(&n);
    }
    weldGroup(candidates, weldDistance);
    const std::vector<EditablePathNode> all = m_pathNodes;
    for (const EditablePathNode& n : all)
        if (Path* path = pathOf(n.path))
            setSelectedPathNodePosition(path, int(n.index), n.position);
    the<UndoManager>()->mark();
    updatePathNodes(true);
}

void PathEditor::weldPaths()
{
    const Camera2D* cam = camera();
    std::vector<EditablePathNode*> candidates;
    for (EditablePathNode& n : m_selectedPathNodes)
        candidates.push_back(&n);
    // Unlike weldPath this joins the selected points, and its reach is given in screen pixels, so
    // zooming out welds points farther apart.
    weldGroup(candidates, snapDistance * (cam ? cam->screenToWorldRatio().x : 1.0f));
    for (const EditablePathNode& n : m_selectedPathNodes)
        if (Path* path = pathOf(n.path))
            setSelectedPathNodePosition(path, int(n.index), n.position);
    the<UndoManager>()->mark();
    updatePathNodes(true);
}

// ---- Whole paths

void PathEditor::averagePath()
{
    // One undo step that also reaches the Def (the smoothed path saves).
    for (Path* path : ownPaths()) {
        const size_t n = path->points.size();
        if (n < 1)
            continue;
        std::vector<V2f> smooth;
        // Builds 2n - 1 points from n, so three become five and a single one stays one. The
        // samples are read while the path still has its old points; only the finished list
        // replaces them.
        for (size_t i = 0; i + 1 < 2 * n; ++i)
            smooth.push_back(path->getCatmullRomPoint(float(i) / float(2 * n)));
        replacePathPoints(path, std::move(smooth));
    }
    the<UndoManager>()->mark();
    updatePathNodes(true);
}

void PathEditor::reducePath()
{
    for (Path* path : ownPaths()) {
        const size_t n = path->points.size();
        if (n < 2)
            continue;
        std::vector<V2f> kept = path->points;
        // Each erase shifts the rest down by one, so stepping k removes every other original
        // point: of 0 1 2 3 4, k = 0 takes 0 and k = 1 takes 2, leaving 1 3 4.
        for (size_t k = 0; k < n / 2; ++k)
            kept.erase(kept.begin() + long(k));
        replacePathPoints(path, std::move(kept));
    }
    the<UndoManager>()->mark();
    updatePathNodes(true);
}

void PathEditor::zigzagPath()
{
    for (Path* path : ownPaths()) {
        // The first point stays. From the second round on, a has already been displaced, so each
        // direction follows the line as changed so far.
        for (size_t i = 1; i < path->points.size(); ++i) {
            const V2f a = path->points[i - 1];
            const V2f b = path->points[i];
            V2f d = b - a;
            // Two equal neighbours have no direction and normalizing would divide by zero; d stays
            // zero and the point keeps its place.
            if (glm::dot(d, d) > 0.0f)
                d = glm::normalize(d);
            const float r = Math<float>::Random(2.0f);
            const V2f moved = b + r * V2f(d.y, d.x);
            pushPathCommand("movePathNodeTo", new Actions::MovePathNodeTo(path, 1.0f, unsigned(i), moved));
            path->setPoint(moved, int(i));
            m_editedPaths.insert(path);
        }
    }
    the<UndoManager>()->mark();
    updatePathNodes(true);
}

// ---- Selection helpers

void PathEditor::selectAllPaths()
{
    m_activePathNode = None;
    m_selectedPathNodes = m_pathNodes;
    updatePathNodes(false);
}

void PathEditor::selectTriggerPaths()
{
    m_selectedPathNodes.clear();
    m_pathNodes.clear();
    m_activePathNode = None;
    std::vector<Component*> triggers;
    ComponentManager::getComponents(triggers, Trigger::_info.type);
    for (Component* c : triggers)
        if (c->owner())
            selection()->addObject(c->owner());
    updatePathNodes(false);
}

void PathEditor::addPathComponent()
{
    Node* first = selection()->firstObject();
    if (!first)
        return;
    auto* path = static_cast<Path*>(first->addComponent(Path::_info.type));
    if (!path)
        return;
    auto* def = static_cast<Path::Def*>(ComponentManager::createDef(path->className(), nullptr));
    def->autoCenter = false;
    path->fromDef(def, true);
    path->setDef(def);
    first->initComponent(path);
    selection()->selectObject(first);
    updatePathNodes(false);
}

void PathEditor::removePathComponent()
{
    if (m_selectedPathNodes.size() != 1)
        return;
    Path* path = pathOf(m_selectedPathNodes.front().path);
    if (path && path->owner()) {
        // m_editedPaths holds plain pointers, so the path leaves it before the component is
        // removed; otherwise the set could name a dead one.
        m_editedPaths.erase(path);
        path->owner()->removeComponent(path, true);
    }
    m_selectedPathNodes.clear();
    m_activePathNode = None;
    updatePathNodes(false);
}

// ---- Mouse

bool PathEditor::onMouseDown(unsigned x, unsigned y, Mouse::Button button)
{
    if (KorredEditorBase::onMouseDown(x, y, button))
        return true;
    if (button != Mouse::Left) {
        m_pressedOnEmpty = m_dragging = m_pressedOnSelection = false;
        m_appendMode = m_appendStarted = false;
        return false;
    }
    if (m_insertMode) {
        insertPathNodeByMouse();
        return true;
    }
    if (m_pressedOnEmpty || m_rubberBand)
        return true;
    const int hit = queryPathNode(m_mouseWorld.x, m_mouseWorld.y);
    // A press beside the points starts a possible rubber band; it becomes one with the first move.
    // Shift keeps the selection for the box to add to.
    if (hit < 0) {
        m_pressedOnEmpty = true;
        m_activePathNode = None;
        if (!m_shift)
            m_selectedPathNodes.clear();
        the<UndoManager>()->mark();
        return true;
    }
    m_pressedOnSelection = true;
    m_rubberBand = m_pressedOnEmpty = false;
    const EditablePathNode q = m_pathNodes[size_t(hit)];
    auto it = std::find_if(m_selectedPathNodes.begin(), m_selectedPathNodes.end(),
                           [&](const EditablePathNode& s) { return s.same(q); });
    // Shift toggles the point. Taking it out leaves no active point, so the same press cannot
    // drag.
    if (m_shift) {
        if (it != m_selectedPathNodes.end()) {
            m_selectedPathNodes.erase(it);
            m_activePathNode = None;
        } else {
            m_selectedPathNodes.push_back(q);
            m_activePathNode = uint32_t(hit);
        }
    } else if (it != m_selectedPathNodes.end()) {
        // Pressing a point that is already selected keeps the whole selection, so the group can be
        // dragged by any member.
        m_activePathNode = uint32_t(hit);
    } else {
        m_selectedPathNodes.assign(1, q);
        m_activePathNode = uint32_t(hit);
    }
    the<UndoManager>()->mark();
    return true;
}

bool PathEditor::onMouseMoved(unsigned x, unsigned y)
{
    if (KorredEditorBase::onMouseMoved(x, y))
        return true;
    if (m_mouseJoint)
        return false;
    if (m_pressedOnEmpty || m_rubberBand) {
        selectPathNodesInside(m_pressWorld, m_previousWorld);
        m_rubberBand = true;
        m_pressedOnEmpty = false;
        return true;
    }
    // Appending asks for no mouse button here: it goes on with the moves until D or a mouse button
    // is released.
    if (m_appendMode || m_appendStarted) {
        appendPathNodeByMouse();
        m_appendStarted = true;
        m_appendMode = false;
        return true;
    }
    if (m_pressedOnSelection || m_dragging) {
        m_axisLock = m_shift;
        V2f target = m_mouseWorld;
        if (m_shift) {
            // Shift keeps the drag on the axis with the larger travel from the press: from (0, 0)
            // to (3, 1) the target becomes (3, 0). Equal travel locks y.
            if (std::abs(target.y - m_pressWorld.y) > std::abs(target.x - m_pressWorld.x))
                target.x = m_pressWorld.x;
            else
                target.y = m_pressWorld.y;
        }
        const V2f delta = movePathNodeByMouse(target);
        if (m_selectedPathNodes.size() >= 2)
            movePathNodes(delta);
        // movePathNodeByMouse has already carried over its own point, but movePathNodes may have
        // noted paths as edited since, so they need another pass.
        updatePathNodes(true);
        m_dragging = true;
        m_pressedOnSelection = false;
        return true;
    }
    return false;
}

bool PathEditor::onMouseUp(unsigned x, unsigned y, Mouse::Button button)
{
    // The base consumes a release it saw no press for.
    if (KorredEditorBase::onMouseUp(x, y, button))
        return true;
    if (button == Mouse::Left) {
        // Points appended with D reach the Def here, else the level would save without them.
        if (m_dragging || m_appendStarted) {
            the<UndoManager>()->mark();
            updatePathNodes(true);
        } else {
            updatePathNodes(false);
        }
    }
    m_activePathNode = None;
    m_axisLock = m_axisLockX = m_axisLockY = false;
    m_dragging = m_pressedOnSelection = false;
    m_appendMode = m_appendStarted = false;
    m_rubberBand = m_pressedOnEmpty = false;
    m_snappedX = m_snappedY = false;
    return false;
}

// ---- Keys

bool PathEditor::onKeyPressed(Key::Code key, bool alt, bool ctrl, bool shift)
{
    if (KorredEditorBase::onKeyPressed(key, alt, ctrl, shift))
        return true;
    // While a widget has the focus, keys belong to it; otherwise typing a letter into a field
    // would change paths.
    if (the<WidgetManager>()->focussed())
        return false;
    switch (key) {
    case Key::ESCAPE:
        if (m_shift || m_alt || m_ctrl)
            return false;
        m_selectedPathNodes.clear();
        m_activePathNode = None;
        return true;
    case Key::PLUS:
    case Key::INS:
        // "+" is Shift+= on many keyboards: Shift alone still inserts.
        if (m_shift && m_ctrl)
            addPathComponent();
        else
            addPathNode();
        return true;
    case Key::BACKSPACE:
    case Key::MINUS:
    case Key::DEL:
        // Plain keys remove points and Ctrl+Shift removes the component. Shift alone does neither
        // but still consumes the key.
        if (!m_shift)
            removePathNodes();
        else if (m_ctrl)
            removePathComponent();
        return true;
    case Key::A:
        if (m_ctrl)
            selectAllPaths();
        else
            averagePath();
        return true;
    case Key::T:
        if (!m_ctrl)
            return false;
        selectTriggerPaths();
        return true;
    case Key::W:
        if (!m_ctrl)
            return false;
        if (m_shift)
            weldPath();
        else
            weldPaths();
        return true;
    case Key::D:
        if (m_ctrl)
            return false;
        m_appendMode = true;
        return true;
    case Key::I:
        if (m_ctrl)
            return false;
        m_insertMode = true;
        return true;
    case Key::R:
        if (m_ctrl)
            return false;
        reducePath();
        return true;
    case Key::Z:
        if (m_ctrl)
            return false;
        zigzagPath();
        return true;
    case Key::S:
        if (m_ctrl)
            return false;
        snapPath();
        return true;
    case Key::UP:
    case Key::DOWN:
    case Key::RIGHT:
    case Key::LEFT: {
        const float s = m_shift ? 1.0f : 0.1f;
        const V2f d = key == Key::UP ? V2f(0.0f, s)
                      : key == Key::DOWN ? V2f(0.0f, -s)
                      : key == Key::RIGHT ? V2f(s, 0.0f)
                                          : V2f(-s, 0.0f);
        movePathNodes(d);
        updatePathNodes(true);
        return true;
    }
    default:
        return false;
    }
}

bool PathEditor::onKeyReleased(Key::Code key, bool alt, bool ctrl, bool shift)
{
    if (KorredEditorBase::onKeyReleased(key, alt, ctrl, shift))
        return true;
    if (key == Key::D && !m_ctrl) {
        m_appendMode = m_appendStarted = false;
        return true;
    }
    if (key == Key::I && !m_ctrl) {
        m_insertMode = false;
        return true;
    }
    return false;
}

// ---- Overlay

void PathEditor::draw()
{
    ObjectSelection* s = selection();
    const Camera2D* cam = camera();
    const Camera2D* parallax = parallaxCam();
    // Three screen pixels in world units, so the markers keep their size on screen at any zoom.
    const V2f caret = (cam ? cam->screenToWorldRatio() : V2f(1.0f)) * 3.0f;
    const M23f identity(1.0f);
    const V4f boxColour = m_axisLock ? PathGuideColour : PathBoxColour;

    for (PoolHandle h : s->items()) {
        Node* node = Node::get(h);
        if (!node)
            continue;
        const uint32_t layer = uint32_t(node->effectiveLayer());
        // A layer number past the tables counts as usable and has to be tested first, as it would
        // index beyond visible and locked.
        const bool usable = layer >= Layer::Count || (Layer::visible[layer] && !Layer::locked[layer]);
        Primitives::drawAABB(node->parallaxedBoundingBox(parallax), identity,
                             usable ? PathSelectedNodeColour : PathLockedNodeColour);
    }
    for (const EditablePathNode& n : m_pathNodes) {
        const Path* path = pathOf(n.path);
        if (!path)
            continue;
        Primitives::drawCaret(pathToParallax(path, n.position), caret, identity,
                              n.index == 0 ? PathFirstPointColour : PathPointColour);
    }
    const EditablePathNode* held = active();
    if (held) {
        const V2f p = pathToParallax(pathOf(held->path), held->position);
        if (m_snappedX)
            Primitives::drawLine(V2f(p.x, p.y - 200.0f), V2f(p.x, p.y + 200.0f), PathGuideColour);
        if (m_snappedY)
            Primitives::drawLine(V2f(p.x - 200.0f, p.y), V2f(p.x + 200.0f, p.y), PathGuideColour);
        Primitives::drawCaret(p, caret, identity, PathActiveColour);
    }
    if (m_pressedOnEmpty || m_rubberBand)
        Primitives::drawRect(glm::min(m_pressWorld, m_previousWorld), glm::max(m_pressWorld, m_previousWorld),
                             boxColour);
    for (const EditablePathNode& n : m_selectedPathNodes)
        if (const Path* path = pathOf(n.path))
            Primitives::drawCaret(pathToParallax(path, n.position), caret, identity, boxColour);

    std::vector<Component*> paths;
    for (PoolHandle h : s->items())
        if (Node* node = Node::get(h))
            node->getComponents(&paths, Path::_info.type, true, true, true);
    if (s->empty() && s->isolation)
        if (Node* root = Node::get(s->isolationRoot))
            root->getComponents(&paths, Path::_info.type, true, true, true);
    const Path* heldPath = held ? pathOf(held->path) : nullptr;
    std::vector<V2f> line;
    for (Component* c : paths) {
        auto* path = static_cast<Path*>(c);
        Node* node = path->owner();
        if (!node || path->points.empty())
            continue;
        line.clear();
        const uint32_t layer = uint32_t(node->effectiveLayer());
        const float f = layer < Layer::Count ? Layer::parallaxFactors[layer] : 0.0f;
        const V2f centre = parallax ? parallax->position() : V2f(0.0f);
        for (const V2f& local : path->points) {
            // Blends the world point towards the camera position by the layer's factor: with f =
            // 0.25, x = 8 and the camera at 4, the point is drawn at 6 + 1 = 7. A factor of 0
            // leaves it unmoved.
            V2f p = node->localToGlobal(local);
            if (f != 0.0f)
                p = (1.0f - f) * p + f * centre;
            line.push_back(p);
        }
        Primitives::drawPath(line, path == heldPath ? PathFirstPointColour : PathPointColour, path->closed, false);
    }

    if (const Camera2D* camera1 = the<RenderManager>()->getCamera("camera1")) {
        const V4f f = camera1->worldFrame();
        const V2f a(f.x, f.y);
        const V2f b(f.x + f.z, f.y + f.w);
        const V2f outline[4] = {a, V2f(b.x, a.y), b, V2f(a.x, b.y)};
        Primitives::drawPath(outline, 4, PathFrameColour, true, false);
    }

    drawViewGrid();
}

} // namespace KRN
