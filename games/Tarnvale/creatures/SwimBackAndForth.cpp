/*
 * Patrols left and right by setting the direction of the node's pilot; it applies no force itself.
 * Timed turns, wall hits, "forceTurnAround" and landing from the air all end in turnAround, which
 * picks the new direction and schedules the next turn. The water is known only between
 * "waterEntered" and "waterLeft", and without it neither the surface check nor the wall test takes
 * place.
 */
#include "Tarnvale/creatures/SwimBackAndForth.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/creatures/CreatureBrain.h"
#include "Tarnvale/creatures/SwimRandom.h"
#include "Tarnvale/environment/Water.h"
#include "components/ai/PilotBase.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Raycast.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/stateMachine/State.h"
#include "core/tasks/TaskManager.h"

#include <cmath>
#include <cstring>

namespace KorrinGames {

namespace {

constexpr float kSwimWallPause = 0.5f;   // seconds between two wall turns
// With the surface at 100, a swimmer at 96 heads down after a turn and one at 94 heads up.
constexpr float kSwimSurfaceBand = 5.0f; // world units below the surface that still head down
constexpr u16 kSwimEnvironment = GameCategories::environment;

} // namespace

void SwimBackAndForth::declareProperties(KRN::ComponentProperties<SwimBackAndForth>& p)
{
    p.field("turnAroundPause", &SwimBackAndForth::turnAroundPause, &Def::turnAroundPause);
    p.field("raycastDistance", &SwimBackAndForth::raycastDistance, &Def::raycastDistance, "step=1 min=0 max=1000");
    // Spaces the updates, and with them the raycast, two frames apart at the target frame rate.
    p.setUpdateDelay(KRN::UpdateStage::TickLogic, 2.0f / KRN::GameClock::TARGET_FPS);
}

void SwimBackAndForth::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    KRN::Node* node = owner();
    if (stage == KRN::InitStage::Allocated) {
        m_water = nullptr;
        m_lastWallTurn = 0.0;
        return;
    }
    if (stage != KRN::InitStage::SceneLoaded || !node)
        return;
    // Either may be missing: without a pilot there are no turns at all, without a brain only the
    // wall test is left out.
    m_pilot = node->getComponent<KRN::PilotBase>();
    m_brain = node->getComponent<CreatureBrain>();
    m_turnTask = KRN::createTask<&SwimBackAndForth::turnAround>(this);
    m_lastWallTurn = 0.0;
    KRN::EventManager* events = the<KRN::EventManager>();
    // The handler is a template argument of connectMethod, so each call passes its own connecting
    // lambda while the lookup and subscription are shared.
    auto listen = [&](const char* name, auto connect) {
        KRN::Event* e = events->getEvent(node, name);
        connect(e);
        events->addSubscriber(this, e);
    };
    listen("enterSwim", [this](KRN::Event* e) {
        e->connectMethod<SwimBackAndForth, &SwimBackAndForth::onEnterSwim>(this);
    });
    listen("enterInAir", [this](KRN::Event* e) {
        e->connectMethod<SwimBackAndForth, &SwimBackAndForth::onEnterInAir>(this);
    });
    listen("forceTurnAround", [this](KRN::Event* e) {
        e->connectMethod<SwimBackAndForth, &SwimBackAndForth::onForceTurnAround>(this);
    });
    listen("waterEntered", [this](KRN::Event* e) {
        e->connectMethod<SwimBackAndForth, &SwimBackAndForth::onWaterEntered>(this);
    });
    listen("waterLeft", [this](KRN::Event* e) {
        e->connectMethod<SwimBackAndForth, &SwimBackAndForth::onWaterLeft>(this);
    });
}

void SwimBackAndForth::deInit()
{
    if (Singleton<KRN::TaskManager>::exists())
        the<KRN::TaskManager>()->cancel(m_turnTask, true);
    m_turnTask = KRN::PoolHandle();
    Super::deInit();
}

void SwimBackAndForth::turnAround()
{
    KRN::PilotBase* pilot = m_pilot.get();
    // Returning here also skips the scheduling below, so the cycle of timed turns ends without a
    // pilot.
    if (!pilot)
        return;
    // A disabled pilot reads as x = 0, so its timed turns always go right.
    const float x = pilot->enabled() ? pilot->direction().x : 0.0f;
    KRN::V2f d(x > 0.0f ? -1.0f : 1.0f, swimRandomIn(KRN::V2f(0.0f, 0.3f)));
    if (const Water* water = m_water.get())
        if (owner()->worldPosition().y > water->surfaceLevel() - kSwimSurfaceBand)
            d.y = -d.y;
    // For example (-1, 0.3) has length 1.044 and becomes about (-0.958, 0.287).
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    if (length > 1e-6f)
        d /= length;
    pilot->setDirection(d);
    the<KRN::TaskManager>()->addTask(swimRandomIn(turnAroundPause), m_turnTask, false, false);
    // Emitted last, so listeners already find the new direction set and the next turn scheduled.
    the<KRN::EventManager>()->emitNodeEvent(owner(), "turnedAround", this);
}

bool SwimBackAndForth::brainAllowsWallTest() const
{
    // No brain or no current state means no wall test; otherwise the state has to descend from
    // "routine" or "alarm".
    const CreatureBrain* brain = m_brain.get();
    const KRN::State* state = brain ? brain->currentState() : nullptr;
    return state && (state->isDerivedFrom(KRN::Symbolize("routine"), true) ||
                     state->isDerivedFrom(KRN::Symbolize("alarm"), true));
}

void SwimBackAndForth::update(KRN::UpdateStage::Enum)
{
    KRN::PilotBase* pilot = m_pilot.get();
    if (!pilot || !m_water.get() || !brainAllowsWallTest())
        return;
    const double now = the<KRN::GameClock>()->gameTime();
    // Where walls on both sides are within reach of the ray, this limits the turning to once per
    // half second.
    if (now - m_lastWallTurn < kSwimWallPause)
        return;
    const float x = pilot->enabled() ? pilot->direction().x : 0.0f;
    const float s = x > 0.0f ? 1.0f : x < 0.0f ? -1.0f : 0.0f;
    const KRN::V2f p = owner()->worldPosition();
    // Without a direction the ray has no length and finds nothing.
    const KRN::RaycastCallback ray =
        KRN::Raycast::cast(p, KRN::V2f(p.x + s * raycastDistance, p.y), false, kSwimEnvironment,
                           KRN::Box2dManager::ReservedCollisionGroup);
    KRN::Node* hit = ray.fixture ? ray.fixture->owner() : nullptr;
    // The water itself and whatever carries a Grabber are not walls. Grabber is looked up by name,
    // and if that type is not registered the second test is skipped.
    if (!hit || hit->getComponentByType(Water::_info.type, false))
        return;
    const u32 grabberType = KRN::ComponentManager::typeSafe("Grabber");
    if (grabberType != KRN::ComponentManager::unregisteredType && hit->getComponentByType(grabberType, true))
        return;
    // Without this the turn already scheduled could soon send the swimmer back towards the wall.
    the<KRN::TaskManager>()->cancel(m_turnTask, false);
    turnAround();
    m_lastWallTurn = now;
}

void SwimBackAndForth::onEnterSwim(void* previousState)
{
    // A null previous state starts nothing; the cycle then waits for a wall hit or
    // "forceTurnAround".
    const auto* previous = static_cast<const KRN::State*>(previousState);
    // Landing from the air starts the cycle at once; after a fin stroke nothing changes.
    if (previous && std::strcmp(previous->name().c_str(), "inAir") == 0)
        the<KRN::TaskManager>()->addTask(0.0f, m_turnTask, false, false);
}

// Stops the timed turns in the air; onEnterSwim starts them again on landing.
void SwimBackAndForth::onEnterInAir(void*) { the<KRN::TaskManager>()->cancel(m_turnTask, false); }

void SwimBackAndForth::onForceTurnAround(void*)
{
    // turnAround schedules a fresh turn, so the pending one goes first. m_lastWallTurn is not
    // touched, so a wall can turn the swimmer again right after.
    the<KRN::TaskManager>()->cancel(m_turnTask, false);
    turnAround();
}

// The event's payload has to be the Water itself, as it is cast unchecked.
void SwimBackAndForth::onWaterEntered(void* water) { m_water = static_cast<Water*>(water); }

void SwimBackAndForth::onWaterLeft(void*) { m_water = nullptr; }

KRN_REGISTER_COMPONENT(SwimBackAndForth)

} // namespace KorrinGames
