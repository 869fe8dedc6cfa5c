#pragma once

#include "base/Symbol.h"
#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

#include <vector>

namespace KRN {
class Node;
}

namespace KorrinGames {

// An expanding blast. Every tick its node's scale grows by
// "expansionVelocity" per second of game time and its fixture (built from a
// Path) is rebuilt; once the node's box is wider or taller than the box of
// its first child, the limit, the node switches itself off. Bodies the wave
// overlaps pass through it and are pushed from its centre: with "force" at
// the front, weaker behind it ("force" over the distance from body to
// contact point times "fallOffFactor"; a zero divisor counts as 1). Nodes
// tagged "alive" and with one of "damageTags" take "damage" over their
// distance from the centre, one record per contact per step, sent by a task
// after the step. Without a first child the level designer is told once and
// the wave never ends by size.
class Shockwave : public KRN::Component {
    KRN_COMPONENT(Shockwave, KRN::Component, KRN::UpdateStage::TickControl)
public:
    struct Def : KRN::Component::Def {
        float expansionVelocity = 10.0f;
        float fallOffFactor = 10.0f;
        float force = 10.0f;
        float damage = 1000.0f;
        std::vector<KRN::FixedSymbol> damageTags; // names of the enum "Tags"
    };

    static void declareProperties(KRN::ComponentProperties<Shockwave>& p);
    // Created: body (pre-solve events on), fixture, limit node, the event.
    void init(void* data, KRN::InitStage::Enum stage) override;
    // Cancels the damage tasks still waiting.
    void deInit() override;
    void onPreSolveCollision(void* contact);
    // Sends one Ballistic damage record to the node.
    void dealDamage(KRN::Node* node, float amount);
    // The growth.
    void update(KRN::UpdateStage::Enum stage);

    const std::vector<KRN::FixedSymbol>& damageTags() const { return m_damageTags; }
    void setDamageTags(const std::vector<KRN::FixedSymbol>& tags);
    uint64_t damageTagBits() const { return m_damageTagBits; }
    KRN::Node* limitNode() const;

    // The push on a body at B touching the wave at P, the centre at C: (0, 0)
    // for a body at the centre.
    KRN::V2f push(KRN::V2f centre, KRN::V2f contactPoint, KRN::V2f bodyPosition) const;

private:
    // The task's body: the victim by handle, gone victims skipped.
    void dealDamageLater(KRN::PoolHandle node, float amount);

    float m_expansionVelocity = 10.0f;
    float m_fallOffFactor = 10.0f;
    float m_force = 10.0f;
    float m_damage = 1000.0f;
    std::vector<KRN::FixedSymbol> m_damageTags;
    uint64_t m_damageTagBits = 0;
    KRN::PoolHandle m_body;
    KRN::PoolHandle m_fixture;
    KRN::PoolHandle m_limit;
    std::vector<KRN::PoolHandle> m_tasks; // damage tasks, maybe done
};

} // namespace KorrinGames
