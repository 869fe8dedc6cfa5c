/*
 * Runs a game of keep-away from the shard's events and a per-tick update. A shard entering the
 * trigger activates the controller and binds its attach and detach events; these record the
 * holder, choose who chases and set or clear m_hunting, partly through a delayed task. While
 * active, update lets a creature that holds the shard try a throw, and while m_hunting is set
 * sends the nearest member after the shard. A throw feeds back into the same events, because the
 * release calls shardDetached before it returns.
 */
#include "Tarnvale/combat/HoeschnController.h"

#include "Tarnvale/GameEvents.h"
#include "Tarnvale/SingleplayerSession.h"
#include "Tarnvale/bird/MissingCompanions.h"
#include "Tarnvale/bird/Pilot.h"
#include "Tarnvale/creatures/bird/FlyToPosition.h"
#include "Tarnvale/creatures/bird/TargetGrabber.h"
#include "Tarnvale/creatures/other/Dweller.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/player/PlayableCharacter.h"
#include "componentsystem/ComponentManager.h"
#include "components/box2d/Box2dBody.h"
#include "core/GameClock.h"
#include "core/GeometryUtils.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"

#include <algorithm>
#include <cmath>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(HoeschnController)

namespace {

// This is 180 / pi: multiplying by it turns radians into degrees, dividing turns degrees back into
// radians.
constexpr float keepAwayDegrees = 57.29577951308232f;

// The unit vector of v; a zero vector stays zero.
KRN::V2f keepAwayUnit(KRN::V2f v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0f ? v / length : KRN::V2f(0.0f, 0.0f);
}

// Rounding can take a product of unit vectors just past 1, where arccos has no answer.
float keepAwayAngle(float cosine) { return std::acos(std::clamp(cosine, -1.0f, 1.0f)) * keepAwayDegrees; }

} // namespace

void HoeschnController::declareProperties(KRN::ComponentProperties<HoeschnController>& p)
{
    p.field("defenseRadius", &HoeschnController::defenseRadius, &Def::defenseRadius);
    p.field("offenseRadius", &HoeschnController::offenseRadius, &Def::offenseRadius);
    p.field("passRadius", &HoeschnController::passRadius, &Def::passRadius);
    p.field("passImpulse", &HoeschnController::passImpulse, &Def::passImpulse);
    p.field("upwardImpulseFactor", &HoeschnController::upwardImpulseFactor, &Def::upwardImpulseFactor);
    p.field("peaceDuration", &HoeschnController::peaceDuration, &Def::peaceDuration);
    p.field("noPassDuration", &HoeschnController::noPassDuration, &Def::noPassDuration);
    p.field("weight", &HoeschnController::weight, &Def::weight);
}

void HoeschnController::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated) {
        m_hunting = false;
        m_lastPassTime = 0.0f;
        m_player = m_shard = m_holder = m_hunter = m_receiver = m_huntTask = KRN::PoolHandle();
        m_flock.clear();
        m_attachEvent = m_detachEvent = KRN::EventHandle();
        m_shardReported = m_playerReported = m_holderReported = false;
    } else if (stage == KRN::InitStage::Created) {
        listenOnOwnNode<HoeschnController, &HoeschnController::onEnter>(this, "onEnter");
        listenOnOwnNode<HoeschnController, &HoeschnController::onExit>(this, "onExit");
        m_huntTask = KRN::createTask<&HoeschnController::startHunting>(this);
    } else if (stage == KRN::InitStage::SceneLoaded) {
        // The flock is gathered only now because it is found through the creatures' Dweller
        // components, which have to be in the scene. m_hunting starts out true so that the first
        // shard to enter unheld is chased at once; one that enters in somebody's grip clears it
        // through shardAttached.
        collectFlock();
        setActive(false);
        m_hunting = true;
    }
}

void HoeschnController::deInit()
{
    // The managers are singletons that may already be gone at shutdown, so each is checked before
    // use. The pending task calls startHunting on this object and must not outlive it.
    if (Singleton<KRN::TaskManager>::exists())
        the<KRN::TaskManager>()->cancel(m_huntTask, true);
    m_huntTask = KRN::PoolHandle();
    forgetShard();
    Super::deInit();
}

void HoeschnController::collectFlock()
{
    m_flock.clear();
    const KRN::Symbol home = owner()->fullName();
    std::vector<KRN::Component*> dwellers;
    KRN::ComponentManager::getComponents(dwellers, Dweller::_info.type);
    const bool off = false;
    for (KRN::Component* c : dwellers) {
        KRN::Node* member = c->owner();
        if (!member || static_cast<Dweller*>(c)->housingName() != home)
            continue;
        // Set before the companions are checked, so a creature that is then left out of the flock
        // has its path finder switched off as well.
        member->setPropertyValue("FlyToPosition", "usePathFinder", &off);
        // Declared inside the loop so that each incomplete member is reported, not just the first.
        bool reported = false;
        const std::string consequence = std::string("flock member ") + member->fullNameText() + " is left out";
        if (companionsPresent({{member->getComponent<TargetGrabber>() != nullptr, "TargetGrabber"},
                               {member->getComponent<Pilot>() != nullptr, "Pilot"},
                               {member->getComponent<FlyToPosition>() != nullptr, "FlyToPosition"},
                               {member->getComponent<KRN::Box2dBody>() != nullptr, "Box2dBody"}},
                              reported, consequence.c_str(), this))
            m_flock.push_back(member->handle);
    }
}

KRN::Node* HoeschnController::player() const { return KRN::NodeManager::getNode(m_player); }
KRN::Node* HoeschnController::shard() const { return KRN::NodeManager::getNode(m_shard); }
KRN::Node* HoeschnController::holder() const { return KRN::NodeManager::getNode(m_holder); }
KRN::Node* HoeschnController::hunter() const { return KRN::NodeManager::getNode(m_hunter); }
KRN::Node* HoeschnController::passReceiver() const { return KRN::NodeManager::getNode(m_receiver); }

// Builds a new list on each call. m_flock itself keeps the handles of gone members, so it can be
// non-empty while this list is empty.
std::vector<KRN::Node*> HoeschnController::flock() const
{
    std::vector<KRN::Node*> members;
    for (KRN::PoolHandle handle : m_flock)
        if (KRN::Node* member = KRN::NodeManager::getNode(handle))
            members.push_back(member);
    return members;
}

void HoeschnController::shardEntered(void* payload)
{
    KRN::Node* node = static_cast<KRN::Node*>(payload);
    if (!node)
        return;
    // The player is looked up only while none is known or the known one is gone.
    if (!player()) {
        PlayableCharacter* character = SingleplayerSession::getPlayableCharacter(0);
        m_player = character && character->owner() ? character->owner()->handle : KRN::PoolHandle();
    }
    // The shard has to be recorded before the controller is activated, since update switches off
    // again when it finds no shard.
    followShard(node);
    setActive(true);
    Grabable* grabable = node->getComponent<Grabable>();
    companionsPresent({{grabable != nullptr, "Grabable"}, {node->getComponent<KRN::Box2dBody>() != nullptr, "Box2dBody"}},
                      m_shardReported, "the shard is neither checked for holders nor thrown", this);
    if (!grabable)
        return;
    // A shard carried in was grabbed before its "onAttach" was bound here, so that event is made
    // up for by a direct call.
    if (KRN::Node* grabber = grabable->firstHolder())
        shardAttached(grabber);
}

void HoeschnController::followShard(KRN::Node* node)
{
    m_shard = node->handle;
    KRN::EventManager* events = the<KRN::EventManager>();
    events->rebind<HoeschnController, &HoeschnController::shardAttached>(this, node, &m_attachEvent,
                                                                         KRN::Symbolize("onAttach"));
    events->rebind<HoeschnController, &HoeschnController::shardDetached>(this, node, &m_detachEvent,
                                                                         KRN::Symbolize("onDetach"));
}

void HoeschnController::forgetShard()
{
    if (!Singleton<KRN::EventManager>::exists())
        return;
    KRN::EventManager* events = the<KRN::EventManager>();
    events->unbind(this, &m_attachEvent);
    events->unbind(this, &m_detachEvent);
}

// The argument is unused: update calls this with null when the shard's node no longer exists.
void HoeschnController::shardLeft(void*)
{
    forgetShard();
    setActive(false);
}

// One task is reused, and cancelling it first means the newest delay counts. With the default
// values, a creature's throw at 10.0 s sets the hunt for 10.5 s; if the player catches the shard
// at 10.2 s, it moves to 11.2 s.
void HoeschnController::rescheduleHunt(float delay)
{
    KRN::TaskManager* tasks = the<KRN::TaskManager>();
    tasks->cancel(m_huntTask, false);
    tasks->addTask(delay, m_huntTask, false, false);
}

void HoeschnController::shardAttached(void* payload)
{
    KRN::Node* grabber = static_cast<KRN::Node*>(payload);
    m_holder = grabber ? grabber->handle : KRN::PoolHandle();
    setShardHunter(nullptr);
    m_hunting = false;
    // The null test comes first because player() can be null too, and two nulls would pass for a
    // grab by the player.
    if (grabber && grabber == player())
        rescheduleHunt(peaceDuration);
}

// A shard the player lets go is open to the nearest member from the next update. One a creature
// lets go belongs to the last chosen receiver for ReceiverChaseTime; m_hunting stays false until
// then, so update does not hand the chase to somebody closer.
void HoeschnController::shardDetached(void* payload)
{
    KRN::Node* grabber = static_cast<KRN::Node*>(payload);
    if (grabber && grabber == player()) {
        m_hunting = true;
    } else {
        m_hunting = false;
        setShardHunter(passReceiver());
        rescheduleHunt(ReceiverChaseTime);
    }
    m_holder = KRN::PoolHandle();
}

void HoeschnController::setShardHunter(KRN::Node* member)
{
    KRN::Node* old = hunter();
    // While hunting, update calls this on every tick, usually with the same member; returning here
    // keeps the running chase from being restarted.
    if (member == old)
        return;
    if (old)
        if (TargetGrabber* chaser = old->getComponent<TargetGrabber>()) {
            chaser->stopChasing();
            chaser->setTargetNodeName(KRN::Symbol());
        }
    if (member)
        if (TargetGrabber* chaser = member->getComponent<TargetGrabber>()) {
            const KRN::Node* target = shard();
            // The chaser finds the shard by its full name, which has to be set before the chase
            // starts.
            chaser->setTargetNodeName(target ? target->fullName() : KRN::Symbol());
            chaser->startChasing();
        }
    m_hunter = member ? member->handle : KRN::PoolHandle();
}

void HoeschnController::update(KRN::UpdateStage::Enum)
{
    KRN::Node* target = shard();
    if (!target) {
        shardLeft(nullptr);
        return;
    }
    KRN::Node* holding = holder();
    if (holding && holding != player())
        pass(holding);
    // If pass has just thrown the shard, shardDetached has cleared m_hunting by now, so the
    // receiver is not replaced in the same tick.
    if (m_hunting)
        setShardHunter(nearestMember(target->worldPosition()));
}

void HoeschnController::pass(KRN::Node* holding)
{
    // The ring is refreshed on each call, whether or not a throw follows. The holder flies in it
    // too, as the centre is the controller's node.
    flyFormation(owner(), defenseRadius);
    const float now = float(the<KRN::GameClock>()->gameTime());
    if (!(now - m_lastPassTime > noPassDuration))
        return;
    KRN::Node* opponent = player();
    if (!opponent) {
        companionsPresent({{false, "player"}}, m_playerReported, "nobody throws", this);
        return;
    }
    const KRN::V2f from = holding->worldPosition();
    const KRN::V2f d = opponent->worldPosition() - from;
    // The comparison is strict: with a passRadius of 5, a player offset by (3, 4) is exactly 5
    // away and causes no throw.
    if (!(std::sqrt(d.x * d.x + d.y * d.y) < passRadius) || m_flock.empty())
        return;
    KRN::Node* receiver = bestReceiver(holding, opponent->worldPosition());
    if (!receiver)
        return;
    KRN::Box2dBody* shardBody = shard()->getComponent<KRN::Box2dBody>();
    Pilot* pilot = holding->getComponent<Pilot>();
    if (!shardBody)
        return; // told when the shard came in
    if (!companionsPresent({{pilot != nullptr, "Pilot"}}, m_holderReported, "the holder keeps the shard", this))
        return;
    const KRN::V2f at = receiver->worldPosition();
    const KRN::V2f n = keepAwayUnit(at - from);
    // The factor maps the direction's height from -1..1 to 0..1. With the default 30 and 30, a
    // receiver straight below gets a speed of 30, a level one 45 and one straight above 60.
    const float speed = passImpulse + upwardImpulseFactor * std::clamp((n.y + 1.0f) * 0.5f, 0.0f, 1.0f);
    const KRN::Box2dBody* receiverBody = receiver->getComponent<KRN::Box2dBody>();
    // The throw aims at where the receiver is expected to be, judged by its velocity; a receiver
    // without a body counts as standing still.
    const KRN::V2f aim = KRN::GeometryUtils::predictIntersection(
        from, KRN::V2f(speed, speed), at, receiverBody ? receiverBody->velocity() : KRN::V2f(0.0f, 0.0f), 3.0f);
    // The release reaches shardDetached at once, which reads the receiver.
    m_receiver = receiver->handle;
    pilot->setIsGrabbing(false);
    // The release may have ended with the shard.
    if (KRN::Node* thrown = shard())
        if (KRN::Box2dBody* body = thrown->getComponent<KRN::Box2dBody>())
            body->setVelocity(keepAwayUnit(aim - from) * speed);
    m_lastPassTime = now;
}

// A lower score is better, and the angle is measured at the holder between player and member. With
// weights of 10 and 10, a member 6 units away on the side opposite the player scores 10 * (180 -
// 180) + 10 * 6 = 60, while one 2 units away at a right angle scores 900 + 20 = 920. With a zero
// direction the angle is 90 for everybody and, for positive weights, distance alone decides.
bool HoeschnController::receiverScore(KRN::V2f weight, KRN::V2f from, KRN::V2f towards, KRN::V2f memberPosition,
                                      float* score)
{
    const KRN::V2f v = memberPosition - from;
    const float g = std::sqrt(v.x * v.x + v.y * v.y);
    if (!(g > 0.0f))
        return false;
    const float angle = keepAwayAngle((v.x * towards.x + v.y * towards.y) / g);
    *score = weight.x * (180.0f - angle) + weight.y * g;
    return true;
}

KRN::Node* HoeschnController::bestReceiver(KRN::Node* holding, KRN::V2f playerPosition) const
{
    if (!holding)
        return nullptr;
    const KRN::V2f from = holding->worldPosition();
    const KRN::V2f towards = keepAwayUnit(playerPosition - from);
    KRN::Node* best = nullptr;
    float bestScore = 0.0f;
    for (KRN::Node* member : flock()) {
        float score = 0.0f;
        if (member == holding || !receiverScore(weight, from, towards, member->worldPosition(), &score))
            continue;
        // The test for no best yet lets the first score in whatever its value, so the initial 0 is
        // never compared against.
        if (!best || score < bestScore) {
            best = member;
            bestScore = score;
        }
    }
    return best;
}

// Compares squared distances, which sort the same way as real ones and save the square root.
KRN::Node* HoeschnController::nearestMember(KRN::V2f position) const
{
    KRN::Node* nearest = nullptr;
    float nearestDistance = 0.0f;
    for (KRN::Node* member : flock()) {
        const KRN::V2f v = member->worldPosition() - position;
        const float distance = v.x * v.x + v.y * v.y;
        if (!nearest || distance < nearestDistance) {
            nearest = member;
            nearestDistance = distance;
        }
    }
    return nearest;
}

// Expects a unit vector or zero. Arccos yields only 0 to 180 degrees, so the vector is rebuilt
// from that angle to find its side: (0, -1) gives 90, whose sine is 1 and not -1, so the result is
// -90. A zero vector also ends at -90.
float HoeschnController::ringAngle(KRN::V2f v)
{
    const float a = keepAwayAngle(v.x);
    const float radians = a / keepAwayDegrees;
    const bool rebuilt = std::fabs(v.x - std::cos(radians)) < 0.01f && std::fabs(v.y - std::sin(radians)) < 0.01f;
    return rebuilt ? a : -a;
}

void HoeschnController::flyFormation(KRN::Node* centre, float radius)
{
    if (!centre)
        return;
    const KRN::V2f c = centre->worldPosition();
    struct Place {
        float angle;
        FlyToPosition* flight;
    };
    std::vector<Place> places;
    for (KRN::Node* member : flock())
        if (FlyToPosition* flight = member == centre ? nullptr : member->getComponent<FlyToPosition>())
            places.push_back({ringAngle(keepAwayUnit(member->worldPosition() - c)), flight});
    // Nothing below works on an empty list: both the first place and the division by the count
    // need at least one entry.
    if (places.empty())
        return;
    // std::unique compares neighbours only, so the sort has to come first; being stable, it keeps
    // members at the same angle in flock order.
    std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.angle < b.angle; });
    places.erase(std::unique(places.begin(), places.end(),
                             [](const Place& a, const Place& b) { return a.angle == b.angle; }),
                 places.end());
    // Counted after duplicates are gone, so the remaining places fill the circle evenly. Members
    // at -90, 10 and 40 degrees give a step of 120 and are sent to -90, 30 and 150, keeping their
    // order around the ring.
    const float step = 360.0f / float(places.size());
    float alpha = places.front().angle;
    for (const Place& place : places) {
        const float radians = alpha / keepAwayDegrees;
        place.flight->setTarget(c + KRN::V2f(std::cos(radians), std::sin(radians)) * radius);
        alpha += step;
    }
}

} // namespace KorrinGames
