/*
 * Plays one of two roles, chosen by m_followPilot. With it off, the component enters its node's
 * character in the single-player session as player 0 and later puts saved progress back on the
 * node; update then does nothing. With it on, init skips the session work and update drives the
 * body from the pilot's direction.
 */
#include "Tarnvale/debug/StandInPlayerMover.h"

#include "Tarnvale/SingleplayerSession.h"
#include "Tarnvale/player/PlayableCharacter.h"
#include "components/ai/PilotBase.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "core/EditMode.h"
#include "core/Node.h"
#include "platform/Logger.h"

#include <cmath>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(StandInPlayerMover)

void StandInPlayerMover::declareProperties(KRN::ComponentProperties<StandInPlayerMover>& p)
{
    p.field("speed", &StandInPlayerMover::m_speed, &Def::speed, "min=0 max=50 ");
    p.field("followPilot", &StandInPlayerMover::m_followPilot, &Def::followPilot);
}

void StandInPlayerMover::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::Component::init(data, stage);
    if (m_followPilot)
        return;
    // Registration has to come first, because restoreProgress acts only if the session already
    // names this node as the player's.
    if (stage == KRN::InitStage::SceneLoaded)
        registerPlayer();
    else if (stage == KRN::InitStage::LevelStarted)
        restoreProgress();
}

void StandInPlayerMover::deInit()
{
    const PlayableCharacter* character = owner() ? owner()->getComponent<PlayableCharacter>() : nullptr;
    // The session is cleared only if this very character is the one registered under its ID, so
    // removing another character with the same ID leaves the session running. The base deInit
    // comes last, after owner() has been used.
    if (character && SingleplayerSession::getPlayableCharacter(character->characterID()) == character)
        SingleplayerSession::clearSession();
    KRN::Component::deInit();
}

// What the game's level states will do for every playable character.
void StandInPlayerMover::registerPlayer()
{
    PlayableCharacter* character = owner()->getComponent<PlayableCharacter>();
    if (!character) {
        KRN_LOG("The stand-in player '%s' has no PlayableCharacter; nobody plays", owner()->fullName().c_str());
        return;
    }
    // A refused registration leaves the player slot, the input and the player count untouched.
    if (!SingleplayerSession::registerPlayableCharacter(character))
        return;
    SingleplayerSession::setPlayerCharacter(0, character->characterID());
    SingleplayerSession::setInputID(0, 0);
    SingleplayerSession::sessionData.numPlayers = 1;
}

void StandInPlayerMover::restoreProgress()
{
    // Saved progress belongs to the player's node alone; other nodes with this component keep the
    // level's values.
    if (!SingleplayerSession::progressLoaded() || SingleplayerSession::getPlayerNode() != owner())
        return;
    const SingleplayerSession::ProgressData& progress = SingleplayerSession::progressData;
    // The file is the user's: a finite place far beyond any level is refused
    // too, and only the place.
    const KRN::V2f p = progress.playerPosition;
    // The test is written as a negated "within reach" because comparisons with NaN are false: a
    // NaN coordinate fails it and is refused, whereas a plain "greater than" test would let it
    // pass. A coordinate exactly at MaxShapeReach is still accepted.
    if (!(std::fabs(p.x) <= KRN::Box2dFixture::MaxShapeReach && std::fabs(p.y) <= KRN::Box2dFixture::MaxShapeReach))
        KRN_LOG("The saved player position (%g %g) lies outside the world; '%s' stays where the level put it",
                double(p.x), double(p.y), owner()->fullName().c_str());
    else if (KRN::Box2dBody* body = owner()->getComponent<KRN::Box2dBody>())
        body->setModelPosition(p);
    else
        owner()->setPosition(p);
    // These values are applied even when the position was refused, since they do not depend on it.
    float health = progress.health;
    owner()->setPropertyValue("Health", "health", &health);
    bool forceField = progress.hasForceField;
    owner()->setPropertyValue("StoreBool", "hasForceField", "value", &forceField);
}

void StandInPlayerMover::update(KRN::UpdateStage::Enum)
{
    if (!m_followPilot || Singleton<KRN::EditMode>::instance()->editorActive())
        return;
    const KRN::PilotBase* pilot = owner()->getComponent<KRN::PilotBase>();
    // A missing pilot gives zero velocity, which stops the body instead of leaving it with its
    // last one.
    if (KRN::Box2dBody* body = owner()->getComponent<KRN::Box2dBody>())
        body->setVelocity(pilot ? pilot->direction() * m_speed : KRN::V2f(0.0f, 0.0f));
}

} // namespace KorrinGames
