#pragma once

#include "math/Types.h"
#include "memory/ObjectPool.h"
#include "ui/korred/modes/KorredEditorBase.h"

#include <cstdint>
#include <set>
#include <vector>

namespace KRN {

class Node;
class Path;
class PropertyBase;

// The editor's Path mode: edits the point lists of the selected nodes' paths
// (or of the isolation root's when nothing is selected). Points are picked,
// box-selected, dragged with snapping, nudged, inserted, appended, removed
// and welded; whole paths are snapped, smoothed, thinned out and jittered.
// Every change is an undo command made before the change, and the paths
// changed are written back into their Defs so the level saves them.
//
// Points are kept by path handle and index: a path the game destroyed is
// skipped, and indices shift when points go in or out before them.
class PathEditor : public KorredEditorBase {
public:
    struct EditablePathNode {
        PoolHandle path;
        uint64_t index = 0;
        V2f position{0.0f, 0.0f};
        bool same(const EditablePathNode& o) const { return path == o.path && index == o.index; }
    };
    struct SnapDist {
        V2f position{0.0f, 0.0f};
        float dx = 0.0f;
        float dy = 0.0f;
        float squaredDistance = 0.0f;
    };

    static constexpr uint32_t None = 0xffffffffu;
    // A point answers a press this close (pixels).
    static constexpr float PickRadius = 15.0f;

    PathEditor() = default;
    ~PathEditor() override;

    // Registers "PathEditor.weldDistance" and "PathEditor.snapDistance".
    static void preMain();

    void setActive(bool on) override;
    void init() override;
    void shutdown() override;
    void refresh() override;
    void draw() override;
    bool onMouseDown(unsigned x, unsigned y, Mouse::Button button) override;
    bool onMouseMoved(unsigned x, unsigned y) override;
    bool onMouseUp(unsigned x, unsigned y, Mouse::Button button) override;
    bool onMouseWheel(int delta) override { return KorredEditorBase::onMouseWheel(delta); }
    bool onKeyPressed(Key::Code key, bool alt, bool ctrl, bool shift) override;
    bool onKeyReleased(Key::Code key, bool alt, bool ctrl, bool shift) override;

    // ---- Building the editable points
    // With apply, the paths in editedPaths go into their Defs (node position
    // rewritten, override marked, "pathChanged" sent with the editor).
    void updatePathNodes(bool apply);
    void updatePathNodes(Node* node, bool apply);
    void markPathEdited(Path* path) { m_editedPaths.insert(path); }
    // One "movePathNodeTo" command, then the point; the step stays open.
    void setSelectedPathNodePosition(Path* path, int index, V2f worldPosition);

    // ---- Picking
    // The first point in list order within PickRadius pixels; -1 for none.
    int queryPathNode(float x, float y) const;
    int selectPathNodesInside(V2f a, V2f b);

    // ---- Point operations
    void addPathNode();
    void removePathNodes();
    void movePathNodes(V2f delta);
    void insertPathNodeByMouse();
    void appendPathNodeByMouse();
    V2f movePathNodeByMouse(V2f target);
    void snapPath();
    void weldPath();
    void weldPaths();

    // ---- Whole paths (each selected node's own path)
    void averagePath();
    void reducePath();
    void zigzagPath();

    // ---- Selection helpers
    void selectAllPaths();
    void selectTriggerPaths();
    void addPathComponent();
    void removePathComponent();

    // Replaces a path's points (and its Def's) as one undo command; the path
    // joins editedPaths. The step stays open.
    void replacePathPoints(Path* path, std::vector<V2f> points);

    const std::vector<EditablePathNode>& pathNodes() const { return m_pathNodes; }
    const std::vector<EditablePathNode>& selectedPathNodes() const { return m_selectedPathNodes; }
    std::vector<EditablePathNode>& selectedPathNodes() { return m_selectedPathNodes; }
    uint32_t activePathNode() const { return m_activePathNode; }
    const std::set<Path*>& editedPaths() const { return m_editedPaths; }
    bool appendMode() const { return m_appendMode; }
    bool appendStarted() const { return m_appendStarted; }
    bool insertMode() const { return m_insertMode; }
    bool snappedX() const { return m_snappedX; }
    bool snappedY() const { return m_snappedY; }
    bool dragging() const { return m_dragging; }

    float snapDistance = 5.0f;
    float weldDistance = 0.001f;

    // Rounds each coordinate to the nearest multiple of g, halves away from zero.
    static V2f roundToGrid(V2f p, V2f g);

protected:
    bool isSelected(const EditablePathNode& n) const;
    // The point the drag holds, or null.
    const EditablePathNode* active() const;
    bool gridShown() const;
    // The paths the whole-path operations work on.
    std::vector<Path*> ownPaths() const;
    void weldGroup(std::vector<EditablePathNode*> candidates, float distance);

    std::vector<EditablePathNode> m_pathNodes;
    std::vector<EditablePathNode> m_selectedPathNodes;
    uint32_t m_activePathNode = None;
    std::vector<SnapDist> m_snapCandidates;
    std::set<Path*> m_editedPaths;
    PropertyBase* m_pathPointsProperty = nullptr;
    bool m_appendMode = false;
    bool m_appendStarted = false;
    bool m_insertMode = false;
    bool m_snappedX = false;
    bool m_snappedY = false;
};

} // namespace KRN
