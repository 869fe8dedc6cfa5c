#pragma once

#include "ui/korred/modes/KorredEditorBase.h"
#include "ui/korred/modes/ObjectSelection.h"

#include <map>
#include <vector>

namespace KRN {

class Node;

// The editor's Select mode: picks nodes in the level, moves, scales, shears
// and rotates them by the selection's handles, nudges them with the arrows,
// changes their layer, copies, pastes, duplicates, groups and deletes them,
// and steps into a node (isolation) to work on its children. Every change of
// a node is one undo command; a drag closes its step on release.
//
// Nodes found under the pointer are kept by handle: the game may destroy
// them between two clicks.
class GraphicalEditor : public KorredEditorBase {
public:
    enum class Operation { None, Rotate, Scale, Shear, Pivot };

    // The distances a press must travel before it drags (pixels).
    static constexpr float MoveThreshold = 5.0f;
    static constexpr float HandleThreshold = 8.0f;
    // A handle or the pivot answers this close to the pointer (pixels).
    static constexpr float HandleRadius = 6.0f;
    static constexpr int MaxLayer = 51;

    GraphicalEditor() = default;
    ~GraphicalEditor() override;

    // Registers "GraphicalEditor.pauseOnMouseDown" (at start-up).
    static void preMain();

    void init() override;
    void shutdown() override;
    void refresh() override {}
    void draw() override;
    void highlightObject(PoolHandle h) override { m_highlighted = h; }
    bool onMouseDown(unsigned x, unsigned y, Mouse::Button button) override;
    bool onMouseDoubleDown(unsigned x, unsigned y, Mouse::Button button) override;
    bool onMouseMoved(unsigned x, unsigned y) override;
    bool onMouseUp(unsigned x, unsigned y, Mouse::Button button) override;
    bool onKeyPressed(Key::Code key, bool alt, bool ctrl, bool shift) override;
    bool onKeyReleased(Key::Code key, bool alt, bool ctrl, bool shift) override;

    virtual void initConfigurationProperties();
    virtual void highlightNodeAtCursor(V2f p);
    virtual void selectNodesAtCursor(V2f p);

    // Both clear the selection first; with select the root left is selected.
    void isolate(PoolHandle root, bool select);
    void unIsolate(bool select);
    Node* isolationRoot() const;

    void showLayerInfo();
    // The stored handle within HandleRadius pixels of p, -1 for none.
    int hitHandle(V2f p) const;
    void determineCurrentOperation();
    void deleteSelectedNode();
    bool keypressTransform(Key::Code key);
    void layerUp();
    void layerDown();

    void moveSelectedNodes(V2f delta);
    void moveSelectedNodesByMouse();
    void moveNodeTo(Node* node, V2f position);
    void scaleSelectedNodes(V2f factor);
    void scaleSelectedNodesByMouse();
    void scaleNodeTo(Node* node, V2f scale);
    void shearSelectedNodes(V2f delta);
    void shearSelectedNodesByMouse();
    void shearNodeTo(Node* node, V2f shear);
    void rotateSelectedNodes(float delta);
    void rotateSelectedNodesByMouse();
    void rotateNodeTo(Node* node, float radians);

    PoolHandle highlighted() const { return m_highlighted; }
    Operation operation() const { return m_operation; }
    int handleIndex() const { return m_handleIndex; }
    bool cycling() const { return m_cycling; }
    bool showAllBoxes() const { return m_showAllBoxes; }
    bool writeDefs() const { return m_writeDefs; }
    const ObjectSelection::GData& storedGeometry() const { return m_gdata; }

protected:
    void refreshGeometry();
    // The handle under the pointer chooses the operation a press starts.
    void probeHandles();
    // Empties the undo history, which the operation would replay wrongly;
    // the first time it drops a step, a notice tells the user.
    void forgetHistory(const char* operation);
    // Whether a node may be transformed now (no physical child while the game runs).
    bool transformable(Node* node) const;
    // A world point in the space a node's position is given in.
    static V2f toPositionSpace(Node* node, V2f world);
    // p from the parallax space of the node's layer to world units.
    static V2f parallaxToWorld(Node* node, V2f p);
    static V2f worldToParallax(Node* node, V2f p);
    void changeLayer(int step);
    // Keeps `centre` in place while `change` alters a node's own transform,
    // which is put back afterwards; returns the position that keeps it.
    template <class Change, class Restore>
    V2f positionKeeping(Node* node, V2f centre, Change change, Restore restore);
    void clearPickMemory();

    PoolHandle m_highlighted;
    Operation m_operation = Operation::None;
    int m_handleIndex = -1;
    ObjectSelection::GData m_gdata;
    std::map<PoolHandle, V2f> m_dragOffsets;
    // The turn a rotation drag has reached before Shift snaps it: snapping
    // each mouse event's small step alone would never leave the eighth.
    std::map<PoolHandle, float> m_dragRotations;
    std::vector<PoolHandle> m_candidates;
    std::vector<PoolHandle> m_cycleHistory;
    bool m_showAllBoxes = false;
    bool m_cycling = false;
    bool m_doubleClick = false;
    bool m_writeDefs = true;
    bool m_toldHistoryForgotten = false;
};

} // namespace KRN
