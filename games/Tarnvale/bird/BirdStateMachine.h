#pragma once

#include "components/animation/AnimationStateMachine.h"

#include <string>
#include <vector>

namespace KorrinGames {

// The bird's behaviour state: which of its 31 flight, ground, water, grab,
// stun and death states it is in, decided each TickLogic tick from the
// pilot's flags, properties of the other bird components and node events,
// and announced by the states' enter and exit events on the bird's node.
// Optional states exist only with the components they need (grabber,
// grabable, rider grabber, dash movement, brain, flight navigation, and the
// ground movement's "landed", where a walking bird stands and walks).
//
// A component the conditions read unconditionally (pilot, collision probe,
// flying and fold movements, health, stun) or the wing node (and the head
// node with a rider grabber) that is missing is reported once as a warning;
// the conditions that read it never hold.
class BirdStateMachine : public KRN::AnimationStateMachine {
    KRN_COMPONENT(BirdStateMachine, KRN::AnimationStateMachine, KRN::UpdateStage::TickLogic)
public:
    struct Def : KRN::AnimationStateMachine::Def {
        bool isInGame = true;
    };
    static void declareProperties(KRN::ComponentProperties<BirdStateMachine>& p);

    // Created: the states and transitions. LevelStarted: enters "fly"; events
    // that came during the load are handled at the first update.
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage) override { KRN::AnimationStateMachine::update(stage); }

    // False in "stunned" and "burn" only.
    bool canFly() const;
    bool isInGame() const { return m_isInGame; }
    void setIsInGame(bool inGame) { m_isInGame = inGame; }

    // What was found missing when the machine was built, in the order reported.
    const std::vector<std::string>& missing() const { return m_missing; }

private:
    class Builder;
    bool hasUnderwaterTag() const;

    bool m_isInGame = true;
    std::vector<std::string> m_missing;
};

} // namespace KorrinGames
