#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

#include <map>
#include <vector>

namespace KRN {

class Box2dBody;
struct Box2dContact;
class NodeFilter;

// Makes the contacts of its node's body soft or one-way, by disabling single
// Box2D contacts in pre-solve (Box2D enables them again every step, so the
// rules run every step). A touching body is solved for numHardCollisions
// steps and then sinks through; towards bodies tagged "useSemipermeability"
// the object is one-way: it holds them only when they meet it from above
// (the normal's upward part at least the threshold) and lets them through
// from below and the sides. A pass filter and a block filter (NodeFilters on
// the node, by name) exempt bodies; contacts with static bodies are left
// alone unless applyToStaticColliders.
//
// With a single hard collision, a body leaves that step with the velocity it
// arrived with (unless its horizontal part was exactly 0).
//
// "beginContact" and "endContact" (payload: the other body's node) report
// bodies as they start and stop touching. forwardCount hands the node's
// contacts to the SoftCollision that many levels up, which then counts and
// reports them. Deactivating the component does not stop the softening.
//
// Tags on the node: "softcollision", "semipermeable" (when one-way) and
// "singlesoftcollision" (with exactly one hard collision).
class SoftCollision : public Component {
    KRN_COMPONENT(SoftCollision, Component, UpdateStage::TickPostPhysics)
public:
    static constexpr u64 TagUseSemipermeability = 1ull << 60;
    static constexpr u64 TagSemipermeable = 1ull << 61;
    static constexpr u64 TagSingleSoftCollision = 1ull << 62;
    static constexpr u64 TagSoftCollision = 1ull << 63;

    struct Def : Component::Def {
        bool applyToStaticColliders = false;
        u32 numHardCollisions = 1;
        Symbol blockFilterName;
        Symbol passFilterName;
        float semipermeableThreshold = 0.6f; // smallest upward part of the normal that holds
        bool isSemiPermeable = true;
        u8 forwardCount = 0;
    };

    struct BodyInsideStats {
        u32 fixtureContacts = 0;
        u32 hardCollisions = 0;
        V2f entryVelocity{0.0f, 0.0f}; // world units
    };
    struct LeavingBody {
        PoolHandle body;
        u32 hardCollisions = 0;
    };

    static void declareProperties(ComponentProperties<SoftCollision>& p);
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage);

    // True when a contact with this normal passes the one-way object; a
    // threshold outside 0..1 takes semipermeableThreshold.
    bool checkSemipermeableInclination(V2f normal, float threshold) const;
    // True when the component leaves the contact alone (a static other body
    // without applyToStaticColliders).
    bool ignoreCollision(const Box2dContact* record) const;

    u32 numHardCollisions() const { return m_numHardCollisions; }
    bool isSemiPermeable() const { return m_isSemiPermeable; }
    // The filter named by passFilterName, or null.
    NodeFilter* passFilter() const;
    void setNumHardCollisions(u32 n);

    // The counts kept for a touching body, or null.
    const BodyInsideStats* bodyInside(const Box2dBody* body) const;
    size_t numBodiesInside() const { return m_bodiesInside.size(); }

    void onBeginContact(void* record);
    void onEndContact(void* record);
    void onPreSolveCollision(void* record);
    void onPostSolveCollision(void* record);

private:
    void applyTags();
    void subscribe();
    bool accepts(PoolHandle filter, const Node* node) const;
    static Node* otherNode(const Box2dContact* record);

    bool m_applyToStaticColliders = false;
    u32 m_numHardCollisions = 1;
    Symbol m_blockFilterName;
    Symbol m_passFilterName;
    float m_semipermeableThreshold = 0.6f;
    bool m_isSemiPermeable = true;
    u8 m_forwardCount = 0;

    PoolHandle m_passFilter;
    PoolHandle m_blockFilter;
    std::map<PoolHandle, BodyInsideStats> m_bodiesInside; // by the other body component
    std::vector<LeavingBody> m_leavingBodies;
};

} // namespace KRN
