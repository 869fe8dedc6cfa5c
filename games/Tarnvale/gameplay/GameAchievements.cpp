/*
 * Decides when the game's own achievements are reached. Most classes here connect handlers to
 * events of their home node once the scene is loaded, unless the achievement is already achieved.
 * A handler either unlocks at once or records state that a later handler or update tests; the lift
 * and dive classes use update because they compare heights while the node moves. What a creature
 * holds is read from its Grabber, and who holds a node from its Grabable.
 */
#include "Tarnvale/gameplay/GameAchievements.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/GameSymbols.h"
#include "Tarnvale/SingleplayerSession.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/environment/Grabable.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/stateMachine/State.h"

using namespace KRN;

namespace KorrinGames {

KRN_REGISTER_COMPONENT(LynxTeaserAchievement)
KRN_REGISTER_COMPONENT(DeepSeaDiverAchievement)
KRN_REGISTER_COMPONENT(DawFightsBuzzardAchievement)
KRN_REGISTER_COMPONENT(AchievementOnEvent)
KRN_REGISTER_COMPONENT(FeederAchievement)
KRN_REGISTER_COMPONENT(BuzzardHitsLynxAchievement)
KRN_REGISTER_COMPONENT(SpawnedBuzzardKillsLynxAchievement)
KRN_REGISTER_COMPONENT(CatchThrownRabbitAchievement)

namespace {

// The node a grabber holds or pulls through its Grabable; null when none.
Node* heldNodeOf(const Grabber* grabber)
{
    if (!grabber || !grabber->hasTarget())
        return nullptr;
    // The target is tested a second time, so a target without a Grabable also counts as nothing
    // held.
    const Grabable* target = grabber->targetGrabable();
    return target ? target->owner() : nullptr;
}

// Whether any holder of the node's Grabable is tagged "player".
bool heldByAPlayer(const Node* node)
{
    const Grabable* grabable = node ? node->getComponent<Grabable>() : nullptr;
    if (!grabable)
        return false;
    // A node can have several holders, so a creature and the player may both be in this list; one
    // player among them is enough.
    for (const Node* grabber : grabable->holders())
        if (grabber->hasAnyTags(GameTags::player))
            return true;
    return false;
}

// Null gives false, so a caller that negates the result has to test the node first, as
// SpawnedBuzzardKillsLynxAchievement does.
bool isAlive(const Node* node) { return node && node->hasAnyTags(GameTags::alive); }

// Fixed-id classes: the id from data only decides whether to listen at all.
bool takeFixedId(GameAchievement* achievement, const char* id)
{
    // Has to run before listen: a false return tells init to leave the achievement without any
    // connection.
    if (achievement->achieved())
        return false;
    achievement->setId(FixedSymbolize(id));
    return true;
}

} // namespace

// The root is looked up on every call. The listen calls use it once, at SceneLoaded, so a later
// change of root does not move the connections, while the isAlive(home()) tests in the updates do
// follow it.
Node* GameAchievement::home() const { return owner()->root(); }

void GameAchievement::unlock()
{
    // Handlers stay connected after the unlock, so repeated events and later updates end at this
    // test.
    if (!achieved())
        setAchieved();
}

// ---- LynxTeaserAchievement

void LynxTeaserAchievement::init(void* data, InitStage::Enum stage)
{
    Achievement::init(data, stage);
    if (stage != InitStage::SceneLoaded)
        return;
    // Cleared before the early return: for an achieved entry nothing is connected to set it again,
    // so update stays idle.
    heldByPlayer = false;
    if (achieved())
        return;
    listen<LynxTeaserAchievement, &LynxTeaserAchievement::onGrabbed>("onAttach");
    listen<LynxTeaserAchievement, &LynxTeaserAchievement::onReleased>("onDetach");
}

void LynxTeaserAchievement::onGrabbed(void* grabberNode)
{
    const Node* grabber = static_cast<const Node*>(grabberNode);
    // Other creatures can grab the lynx too; their grabs neither start a hold nor move the
    // starting point.
    if (!grabber || !grabber->hasAnyTags(GameTags::player))
        return;
    heldByPlayer = true;
    grabPosition = owner()->position();
}

// The payload is not read, so a detach by any holder ends the hold until the player grabs again.
void LynxTeaserAchievement::onReleased(void*) { heldByPlayer = false; }

void LynxTeaserAchievement::update(UpdateStage::Enum)
{
    // With a grab at y = 10 the unlock needs a y above 40; exactly 40 is not enough. The height is
    // that of the component's own node, while the life tested is that of the home node.
    if (heldByPlayer && isAlive(home()) && owner()->position().y > grabPosition.y + Lift)
        unlock();
}

// ---- DeepSeaDiverAchievement

void DeepSeaDiverAchievement::declareProperties(ComponentProperties<DeepSeaDiverAchievement>& p)
{
    p.field("depth", &DeepSeaDiverAchievement::depth, &Def::depth);
}

void DeepSeaDiverAchievement::init(void* data, InitStage::Enum stage)
{
    Achievement::init(data, stage);
    if (stage != InitStage::SceneLoaded)
        return;
    inWater = false;
    if (achieved())
        return;
    listen<DeepSeaDiverAchievement, &DeepSeaDiverAchievement::waterEnter>("waterEntered");
    listen<DeepSeaDiverAchievement, &DeepSeaDiverAchievement::waterLeave>("waterLeft");
}

void DeepSeaDiverAchievement::waterEnter(void*)
{
    inWater = true;
    // Each entry replaces the reference point, so the depths of separate dives do not add up.
    entryPosition = owner()->position();
}

void DeepSeaDiverAchievement::waterLeave(void*) { inWater = false; }

void DeepSeaDiverAchievement::update(UpdateStage::Enum)
{
    // Lower y is deeper. Entering at y = 20 with a depth of 65 puts the limit at -45, and the node
    // must be below it, not on it.
    if (inWater && isAlive(home()) && entryPosition.y - depth > owner()->position().y)
        unlock();
}

// ---- DawFightsBuzzardAchievement

void DawFightsBuzzardAchievement::init(void* data, InitStage::Enum stage)
{
    Achievement::init(data, stage);
    if (stage != InitStage::SceneLoaded || achieved())
        return;
    // The two events are independent ways to the same achievement; whichever condition is met
    // first unlocks it.
    listen<DawFightsBuzzardAchievement, &DawFightsBuzzardAchievement::onTargetGrabbed>("targetGrabbed");
    listen<DawFightsBuzzardAchievement, &DawFightsBuzzardAchievement::onHit>("dashHit");
}

void DawFightsBuzzardAchievement::onTargetGrabbed(void*)
{
    // The event's payload is unused; the target is read from the Grabber, which must sit on the
    // component's own node.
    const Node* target = heldNodeOf(owner()->getComponent<Grabber>());
    // Both tags are required here, so grabbing a dead buzzard does not count. The hit test in
    // onHit asks for the daw tag alone.
    if (target && target->hasAllTags(GameTags::buzzard | GameTags::alive))
        unlock();
}

void DawFightsBuzzardAchievement::onHit(void* hitNode)
{
    const Node* hit = static_cast<const Node*>(hitNode);
    if (hit && hit->hasAnyTags(GameTags::daw))
        unlock();
}

// ---- AchievementOnEvent

void AchievementOnEvent::onEvent(void*) { setAchieved(); }

// ---- FeederAchievement

void FeederAchievement::init(void* data, InitStage::Enum stage)
{
    Achievement::init(data, stage);
    // Emptied first, so that a scene without a player, or a player without a Grabber, leaves no
    // handle from earlier and playerGrabber() gives null.
    if (stage == InitStage::Allocated)
        m_playerGrabber = PoolHandle();
    if (stage != InitStage::SceneLoaded || achieved())
        return;
    // The player is looked up once per scene load, and only a handle is kept, which is resolved
    // again at each use.
    if (const Node* player = SingleplayerSession::getPlayerNode())
        if (const Grabber* grabber = player->getComponent<Grabber>())
            m_playerGrabber = grabber->handle;
    listen<FeederAchievement, &FeederAchievement::onTargetGrabbed>("targetGrabbed");
}

Grabber* FeederAchievement::playerGrabber() const
{
    return m_playerGrabber ? Grabber::getComponent(m_playerGrabber) : nullptr;
}

void FeederAchievement::onTargetGrabbed(void*)
{
    Node* target = heldNodeOf(owner()->getComponent<Grabber>());
    if (!target || target->hasAnyTags(GameTags::player))
        return;
    // A stunned target counts only if it is what the remembered player grabber holds right now.
    // The roots are compared because the two may hold different parts of one creature. The return
    // keeps a stunned target from reaching the looser test below.
    if (target->hasAnyTags(GameTags::stunned)) {
        Node* playersTarget = heldNodeOf(playerGrabber());
        if (playersTarget && playersTarget->root() == target->root())
            unlock();
        return;
    }
    if (heldByAPlayer(target))
        unlock();
}

// ---- BuzzardHitsLynxAchievement

void BuzzardHitsLynxAchievement::init(void* data, InitStage::Enum stage)
{
    Achievement::init(data, stage);
    // The order of the conditions matters: takeFixedId changes the id, so it must not run at
    // earlier stages.
    if (stage == InitStage::SceneLoaded && takeFixedId(this, "ACH_BUZZARD_HITS_LYNX"))
        listen<BuzzardHitsLynxAchievement, &BuzzardHitsLynxAchievement::onHit>("dashHit");
}

void BuzzardHitsLynxAchievement::onHit(void* hitNode)
{
    const Node* hit = static_cast<const Node*>(hitNode);
    // The alive tag is not asked, so the hit counts whether or not the lynx survives it.
    if (hit && hit->hasAnyTags(GameTags::lynx))
        unlock();
}

// ---- SpawnedBuzzardKillsLynxAchievement

void SpawnedBuzzardKillsLynxAchievement::init(void* data, InitStage::Enum stage)
{
    Achievement::init(data, stage);
    if (stage == InitStage::SceneLoaded && takeFixedId(this, "ACH_SPAWNED_BUZZARD_KILLS_LYNX"))
        listen<SpawnedBuzzardKillsLynxAchievement, &SpawnedBuzzardKillsLynxAchievement::onHit>("dashHit");
}

void SpawnedBuzzardKillsLynxAchievement::onHit(void* hitNode)
{
    const Node* hit = static_cast<const Node*>(hitNode);
    // The lynx must already have lost its alive tag when "dashHit" arrives. The spawned tag is
    // looked for on the component's own node, not on the home node.
    if (hit && owner()->hasAnyTags(GameTags::spawned) && hit->hasAnyTags(GameTags::lynx) && !isAlive(hit))
        unlock();
}

// ---- CatchThrownRabbitAchievement

void CatchThrownRabbitAchievement::init(void* data, InitStage::Enum stage)
{
    Achievement::init(data, stage);
    if (stage != InitStage::SceneLoaded || !takeFixedId(this, "ACH_CATCH_THROWN_RABBIT"))
        return;
    thrown = false;
    listen<CatchThrownRabbitAchievement, &CatchThrownRabbitAchievement::onEnterFall>("enterFall");
    listen<CatchThrownRabbitAchievement, &CatchThrownRabbitAchievement::onExitFall>("exitFall");
    listen<CatchThrownRabbitAchievement, &CatchThrownRabbitAchievement::onEnterGrabbed>("enterGrabbed");
}

void CatchThrownRabbitAchievement::onEnterFall(void* previousState)
{
    const KRN::State* left = static_cast<const KRN::State*>(previousState);
    // This only sets the flag; clearing it is left to onExitFall.
    if (left && left->name() == Symbols::grabbed)
        thrown = true;
}

void CatchThrownRabbitAchievement::onExitFall(void* nextState)
{
    const KRN::State* next = static_cast<const KRN::State*>(nextState);
    // A fall that ends in the grabbed state keeps the flag, because onEnterGrabbed still has to
    // read it. Any other next state, or none, means the throw was not caught.
    if (!next || next->name() != Symbols::grabbed)
        thrown = false;
}

void CatchThrownRabbitAchievement::onEnterGrabbed(void*)
{
    // Being grabbed again is not enough: a catch by another creature passes the first test and
    // fails the second.
    if (thrown && heldByAPlayer(owner()))
        unlock();
}

} // namespace KorrinGames
