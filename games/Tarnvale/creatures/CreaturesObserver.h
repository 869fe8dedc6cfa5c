#pragma once

#include "components/ai/Observer.h"
#include "core/EventManager.h"

#include <vector>

namespace KorrinGames {

// The game creatures' perception: the engine observer, which does not
// notice invincible, dead or stunned nodes (each rule can be switched off)
// nor, with "ignoreGrabbedByMe", the node its own grabber holds. It also
// tells species brains whether the creature is above its intruder and
// whether the intruder holds a weapon. A stunned node passed over inside
// its triggers is noticed again as soon as its stun ends.
class CreaturesObserver : public KRN::Observer {
    KRN_COMPONENT(CreaturesObserver, KRN::Observer, KRN::UpdateStage::FrameLogic)
public:
    struct Def : KRN::Observer::Def {
        bool ignoreInvincible = true;
        bool ignoreDead = true;
        bool ignoreStunned = true;
        bool ignoreGrabbedByMe = false;
    };

    static void declareProperties(KRN::ComponentProperties<CreaturesObserver>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;

    // Every choice, the magpies' own included, ends here.
    void setTarget(KRN::Node* node) override;
    bool ignoreIntruder(KRN::Node* node) const override;
    void update(KRN::UpdateStage::Enum stage) override { KRN::Observer::update(stage); }

    // Without an intruder false; otherwise whether the own node's y (as it
    // holds it, relative to its parent) is above the intruder's plus offset.
    bool isAboveIntruder(float offset) const;
    // The intruder's own Grabber holds a node tagged "weapon".
    bool intruderHasWeapon() const;

    bool ignoreInvincible = true;
    bool ignoreDead = true;
    bool ignoreStunned = true;
    bool ignoreGrabbedByMe = false;

private:
    KRN::Node* currentIntruder() const;
    // Binds the "recover" and "revive" of the stunned nodes inside, and
    // drops those of the last choice.
    void watchStunEnds();
    void unwatchStunEnds();
    // A node's "recover" or "revive": choose again once its Stunnable has
    // heard it too, whichever of them the event reaches first.
    void onStunOver(void*);

    KRN::PoolHandle m_reselect; // the task that chooses again
    std::vector<KRN::EventHandle> m_stunEnds;
};

} // namespace KorrinGames
