#pragma once

#include "components/flow/Achievement.h"
#include "math/Types.h"

namespace KorrinGames {

class Grabber;

// What the game's own achievements share, not a component class of its
// own (they register as children of "Achievement"): each watches node events
// of its home node (the topmost ancestor of its node) and unlocks once. With
// the store not running nothing is ever achieved and unlocking does nothing,
// so they keep listening and unlock nothing.
class GameAchievement : public KRN::Achievement {
public:
    KRN::Node* home() const;
    // Unlocks unless already achieved.
    void unlock();

protected:
    // Connects Method to the home node's event of that name.
    template <class C, void (C::*Method)(void*)>
    void listen(const char* name)
    {
        KRN::EventManager* events = Singleton<KRN::EventManager>::instance();
        if (KRN::Event* event = events->getEvent(home(), name)) {
            event->connectMethod<C, Method>(static_cast<C*>(this));
            events->addSubscriber(this, event);
        }
    }
};

// A lynx the player lifts more than 30 units above where it was taken hold
// of, while it lives; measured anew from every grab.
class LynxTeaserAchievement : public GameAchievement {
    KRN_COMPONENT(LynxTeaserAchievement, GameAchievement, KRN::UpdateStage::TickPostPhysics)
public:
    static constexpr float Lift = 30.0f;
    struct Def : KRN::Achievement::Def {};

    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage) override;
    void onGrabbed(void* grabberNode);
    void onReleased(void*);

    bool heldByPlayer = false;
    KRN::V2f grabPosition{0.0f, 0.0f};
};

// A dive more than "depth" units below the point where the water was entered.
class DeepSeaDiverAchievement : public GameAchievement {
    KRN_COMPONENT(DeepSeaDiverAchievement, GameAchievement, KRN::UpdateStage::TickPostPhysics)
public:
    struct Def : KRN::Achievement::Def {
        float depth = 65.0f;
    };

    static void declareProperties(KRN::ComponentProperties<DeepSeaDiverAchievement>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void update(KRN::UpdateStage::Enum stage) override;
    void waterEnter(void*);
    void waterLeave(void*);

    float depth = 65.0f;
    bool inWater = false;
    KRN::V2f entryPosition{0.0f, 0.0f};
};

// A daw that grabs a living buzzard, or a dash that hits a daw.
class DawFightsBuzzardAchievement : public GameAchievement {
    KRN_COMPONENT(DawFightsBuzzardAchievement, GameAchievement, 0)
public:
    struct Def : KRN::Achievement::Def {};

    void init(void* data, KRN::InitStage::Enum stage) override;
    void onTargetGrabbed(void*);
    void onHit(void* hitNode);
};

// Unlocks on every emission of its "event", achieved or not.
class AchievementOnEvent : public GameAchievement {
    KRN_COMPONENT(AchievementOnEvent, GameAchievement, 0)
public:
    struct Def : KRN::Achievement::Def {};

    void onEvent(void* payload) override;
};

// A creature that grabs what the player holds at the same moment, or a
// stunned creature the player holds.
class FeederAchievement : public GameAchievement {
    KRN_COMPONENT(FeederAchievement, GameAchievement, 0)
public:
    struct Def : KRN::Achievement::Def {};

    void init(void* data, KRN::InitStage::Enum stage) override;
    void onTargetGrabbed(void*);
    // The player's grabber found at SceneLoaded, while it lives.
    Grabber* playerGrabber() const;

private:
    KRN::PoolHandle m_playerGrabber;
};

// A dash that hits a lynx: "ACH_BUZZARD_HITS_LYNX".
class BuzzardHitsLynxAchievement : public GameAchievement {
    KRN_COMPONENT(BuzzardHitsLynxAchievement, GameAchievement, 0)
public:
    struct Def : KRN::Achievement::Def {};

    void init(void* data, KRN::InitStage::Enum stage) override;
    void onHit(void* hitNode);
};

// A spawned bird whose dash kills a lynx: "ACH_SPAWNED_BUZZARD_KILLS_LYNX".
class SpawnedBuzzardKillsLynxAchievement : public GameAchievement {
    KRN_COMPONENT(SpawnedBuzzardKillsLynxAchievement, GameAchievement, 0)
public:
    struct Def : KRN::Achievement::Def {};

    void init(void* data, KRN::InitStage::Enum stage) override;
    void onHit(void* hitNode);
};

// A rabbit that falls straight out of being held and is then caught by the
// player: "ACH_CATCH_THROWN_RABBIT".
class CatchThrownRabbitAchievement : public GameAchievement {
    KRN_COMPONENT(CatchThrownRabbitAchievement, GameAchievement, 0)
public:
    struct Def : KRN::Achievement::Def {};

    void init(void* data, KRN::InitStage::Enum stage) override;
    void onEnterFall(void* previousState);
    void onExitFall(void* nextState);
    void onEnterGrabbed(void*);

    bool thrown = false;
};

} // namespace KorrinGames
