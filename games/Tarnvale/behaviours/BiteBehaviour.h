#pragma once

#include "Tarnvale/behaviours/BehaviourSupport.h"
#include "components/ai/Behaviour.h"

namespace KorrinGames {

class Grabber;

// Bites what the node's Grabber holds, once per call of "bite": a Kinetic
// "damage" to the victim, then the grip is let go after a pause, longer
// when the victim is dead. A bite that kills the player lets go first and
// pushes the player away from the biter; a surviving player stays held.
// Further bites while a release is pending do nothing.
class BiteBehaviour : public KRN::Behaviour {
    KRN_COMPONENT(BiteBehaviour, KRN::Behaviour, 0)
public:
    struct Def : KRN::Behaviour::Def {
        float biteDamage = 20.0f;
        float postBitePreReleaseDuration = 1.0f;
        float disembowelDuration = 3.0f;
    };

    static void declareProperties(KRN::ComponentProperties<BiteBehaviour>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void update(KRN::UpdateStage::Enum) {}
    void setActive(bool on) override { KRN::Behaviour::setActive(on); }

    void bite();
    bool releasePending() const { return m_release.pending(); }

    float biteDamage = 20.0f;
    float postBitePreReleaseDuration = 1.0f;
    float disembowelDuration = 3.0f;

private:
    void release();

    BehaviourTimer m_release;
};

} // namespace KorrinGames
