#pragma once

#include "core/Layer.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

#include <array>
#include <vector>

namespace KRN {

class Node;

// The editor's one selection of scene nodes, shared by every mode: the
// selected nodes by handle, in the order they were chosen (the first is the
// main one), and the node the user stepped into (isolation). It answers
// hit tests at a point and in a box with the free camera, gives the
// selection's frame and handles, and is the editor's clipboard: nodes as
// scene-file XML and a renderer's blend colour as text. It also groups
// nodes under a new parent and dissolves such a group.
//
// A change of membership sends the global event "Korred_SelectionChanged"
// with the selection as payload; the layers below ask whether a node is
// selected through the kernel's EditorSelection.
class ObjectSelection {
public:
    // The frame of the selection in world units: the corners top-left,
    // top-right, bottom-right, bottom-left, then the midpoints of the top,
    // right, bottom and left edges.
    struct GData {
        AxisAlignedBox2<float> bounds{};
        V2f center{0.0f, 0.0f};
        std::array<V2f, 8> handles{};
    };

    // A paste position of two largest floats keeps the pasted positions.
    static constexpr float NoPosition = 3.4028235e38f;
    // Half the side of the box a click searches, in pixels.
    static constexpr float PickRadius = 5.0f;

    // ---- Membership
    // Nothing when already selected; else appended, and the event.
    void addObject(PoolHandle node);
    void addObject(Node* node);
    // addObject for each, then applyLockedLayers.
    void addObjects(const std::vector<Node*>& nodes);
    // The others keep their order; a node that is not selected changes
    // nothing and sends nothing.
    void removeObject(PoolHandle node);
    void removeObject(Node* node);
    // The node alone: the list emptied silently, then addObject.
    void selectObject(PoolHandle node);
    void selectObject(Node* node);
    // Empties the list and sends the event.
    void clear();
    void reset() { clear(); }
    bool isSelected(PoolHandle node) const;
    // The first selected node; null when empty or gone.
    Node* firstObject() const;
    const std::vector<PoolHandle>& items() const { return m_items; }
    bool empty() const { return m_items.empty(); }
    // False once a selected node is gone (a level unloaded under it).
    bool isValid() const;
    // Drops the nodes that are gone; the event when it dropped any.
    void check();
    // Drops the nodes on locked layers, silently.
    void applyLockedLayers();
    // Every active node whose own layer is that layer, less locked ones.
    void addObjectsFromLayer(Layer::Value layer);
    // Destroys the selected nodes of a scene scope, then clear().
    void eraseAllObjects();

    // ---- Isolation: the node the user stepped into (the modes set both).
    bool isolation = false;
    PoolHandle isolationRoot;
    bool isolationMode() const;

    // ---- Hit tests (world units, the editor's free camera)
    // The node under p: of the nodes near p (among roots, or all nodes
    // without them), left in candidates, the one with the smallest box on a
    // visible, unlocked layer; the later one on a tie. Skipped: children
    // unless includeChildren (a child's root is picked through its box),
    // inactive nodes, nodes of layer "none" and backdrops covering the whole
    // view of the first active camera. Without includeChildren the winner's
    // root; an empty handle when there is none.
    PoolHandle getNodeAtPosition(V2f p, std::vector<Node*>* candidates, bool includeChildren,
                                 const std::vector<Node*>* roots);
    // The parent's children (the ordered roots without a parent) whose box
    // lies inside / overlaps box, and unless "selectNodesOutsideView" lies
    // wholly within the view; without add the selection is replaced.
    void selectNodesInsideAABB(const AxisAlignedBox2<float>& box, Node* parent, bool add);
    void selectNodesIntersectingAABB(const AxisAlignedBox2<float>& box, Node* parent, bool add);

    // The frame of the selection. One node: its box for the first active
    // camera and its pivot (a node that is gone clears the selection and
    // gives zeros); several: the union of their boxes and the mean of their
    // world positions.
    GData selectionGData();

    // ---- Clipboard (plain text; both pause the game)
    // The selected nodes as scene-file "node" elements, by their first
    // renderer's layer Z, one after another, tab-indented.
    void copy();
    // The clipboard's top-level "node" elements as new level nodes under
    // parent (or as roots), at position when one is given (else where they
    // were saved); with centre their mean lands on the view's centre (the
    // parent's origin). They become the selection; each gets "pasted". The
    // paste is one undo step, which takes the pasted nodes away again.
    void paste(PoolHandle parent, bool centre, V2f position = V2f(NoPosition, NoPosition));
    // The first selected node's first renderer's blend colour as text
    // ("1.0 0.5 0.25 1.0"); empty without one.
    void copyMaterial();
    // The clipboard's colour into every selected renderer, live and saved.
    void pasteMaterial();

    // ---- Groups
    // Two or more nodes of one scope and one parent go under a new node at
    // their centre, keeping their places and inheriting its layer.
    void mergeSelection();
    // The first selected node's children go to its parent keeping their
    // world transforms; it is destroyed when it has no components left to
    // keep. Nothing without a selection.
    void splitMergedSelection();

private:
    void changed();
    void selectNodesInBox(const AxisAlignedBox2<float>& box, Node* parent, bool add, bool inside);

    std::vector<PoolHandle> m_items;
};

} // namespace KRN
