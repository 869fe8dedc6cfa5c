#pragma once

#include "componentsystem/ComponentClass.h"
#include "memory/ObjectPool.h"

namespace KRN {

class Node;

// What a creature knows about one other node, its intruder: whether it has
// one, whether it is suspicious, whether the intruder is visible (the
// observer writes that) and how far it can see. A component that owns the
// intruder (`intruderOwner`) is the only one that may change it.
//
// "visibleRange" is an overridable setting: "overrideVisibleRange" changes
// the current range only, "resetVisibleRange" and a save ("userDataSaved",
// "transcendingNodeSaved") bring the saved one back. With an
// "unsuspiciousDelay", losing the intruder keeps "suspicious" that many
// seconds of game time. "intruderChanged" goes out on the own node (payload:
// the new intruder, or null) from SceneLoaded on. The intruder is held by
// handle: once it is destroyed the view reads as cleared, and the next look
// clears it with one "intruderChanged".
class WorldView : public Component {
    KRN_COMPONENT(WorldView, Component, 0)
public:
    struct Def : Component::Def {
        bool suspicious = false;
        bool intruderAlwaysVisible = false;
        bool intruderVisible = false;
        float visibleRange = 20.0f;
        float unsuspiciousDelay = 0.0f;
    };
    static void declareProperties(ComponentProperties<WorldView>& p);

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    void update(UpdateStage::Enum) {}

    // Nothing while another component owns the intruder, or for the same node.
    void setIntruder(Node* node, Component* owner);
    // The intruder, or null (also once it was destroyed).
    Node* intruder() const;
    bool hasIntruder() const { return intruder() != nullptr; }
    // A destroyed intruder is let go (with its "intruderChanged").
    void dropGoneIntruder();

    bool suspicious() const { return m_suspicious; }
    // Cancels a pending change back to unsuspicious.
    void setSuspicious(bool on);

    // Its full name; empty without an intruder.
    Symbol intruderName() const;
    float visibleRange() const { return m_visibleRange; }
    float savedVisibleRange() const { return m_savedVisibleRange; }
    // Saved and current.
    void setSavedVisibleRange(float range) { m_savedVisibleRange = m_visibleRange = range; }
    // Current only.
    void setVisibleRange(float range) { m_visibleRange = range; }
    void resetVisibleRange() { m_visibleRange = m_savedVisibleRange; }
    // (Seen or always visible) and an intruder.
    bool intruderVisible() const { return (m_visible || intruderAlwaysVisible) && hasIntruder(); }
    void setIntruderVisible(bool visible) { m_visible = visible; }
    bool visibleFlag() const { return m_visible; }
    void onSync(void*) { resetVisibleRange(); }

    // The component that owns the intruder, or null; behaviours write it.
    Component* intruderOwner() const;
    void setIntruderOwner(Component* owner);

    float unsuspiciousDelay = 0.0f;
    bool intruderAlwaysVisible = false;

private:
    // The task's call: the pending change itself.
    void becomeUnsuspicious(bool on) { m_suspicious = on; }
    void clearIntruder();
    PoolHandle unsuspiciousTask();

    PoolHandle m_intruder;
    float m_visibleRange = 20.0f;
    float m_savedVisibleRange = 20.0f;
    PoolHandle m_intruderOwner;
    bool m_suspicious = false;
    bool m_visible = false;
    PoolHandle m_unsuspiciousTask;
};

} // namespace KRN
