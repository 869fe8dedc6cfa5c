/*
 * Builds the state graph of a ground mammal, from idling and walking to swimming, stun and death.
 * At the Created stage init first checks for the siblings the conditions read, then makes the
 * states, then wires the transitions, because a transition looks up its target by name while it is
 * being built. The graph moves nothing itself: its transitions test properties of siblings such as
 * PilotGround and MammalMovement, the node's underwater tag and one event. The grabbing and eating
 * variants run the base step first and then append their own states and transitions.
 */
#include "Tarnvale/creatures/mammal/MammalStateMachine.h"

#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/environment/Water.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "core/stateMachine/AnimationState.h"
#include "core/stateMachine/Condition.h"
#include "core/stateMachine/StateMachine.h"
#include "core/stateMachine/Transition.h"

using namespace KRN;

namespace KorrinGames {

KRN_REGISTER_COMPONENT(MammalStateMachine)
KRN_REGISTER_COMPONENT(GrabbingMammalStateMachine)
KRN_REGISTER_COMPONENT(EatingMammalStateMachine)

// ---- Building blocks

void MammalStateMachine::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_pickIdle = false;
        m_missing.clear();
        m_grabable = nullptr;
    } else if (stage == InitStage::Created && owner() && machine() && !useDynamicStates()) {
        // With dynamic states in use, neither the check nor the building below runs.
        collectMissing(m_missing);
        if (!m_missing.empty()) {
            // With Health and Grabber absent the notice reads "missing Health, Grabber; no
            // states". Returning afterwards leaves the graph wholly unbuilt rather than half
            // wired.
            std::string text = "missing";
            for (size_t i = 0; i < m_missing.size(); ++i)
                text += (i ? ", " : " ") + m_missing[i];
            report(text + "; no states");
            return;
        }
        setupStates();
        wireStates();
    } else if (stage == InitStage::SceneLoaded && machine() && machine()->getState("idle")) {
        // The test for idle covers the early return at Created, after which there is no state to
        // make the default.
        machine()->setDefaultState("idle");
    }
}

Grabable* MammalStateMachine::grabable() const { return m_grabable.get(); }

void MammalStateMachine::report(const std::string& text) { Notices::notify(WarnLevel::Warning, text.c_str(), this); }

void MammalStateMachine::collectMissing(std::vector<std::string>& out) const
{
    for (const char* required : {"PilotGround", "MammalMovement", "Stunnable", "Health"})
        if (!carries(required))
            out.push_back(required);
    // wireStates reads animationFinished from this same neck to end a jump, so the graph is not
    // built without it.
    Node* neck = owner()->getChild(Symbolize("neck"), true);
    if (!neck || !neck->getComponentByType(ComponentManager::typeSafe("NodeAnimator"), true))
        out.push_back("\"neck\" with a NodeAnimator");
}

bool MammalStateMachine::carriesExactly(const char* className) const
{
    const FixedSymbol name = FindFixedSymbol(className);
    return owner() && !name.empty() && ComponentManager::getComponent(name, owner()->components());
}

bool MammalStateMachine::carries(const char* className, const char* name) const
{
    const u32 type = ComponentManager::typeSafe(className);
    return owner() && type != ComponentManager::unregisteredType &&
           owner()->getComponentByType(type, true, name ? Symbolize(name) : EmptySymbol);
}

AnimationState* MammalStateMachine::state(const char* name) const
{
    // The cast is unchecked, so the machine must hold nothing but AnimationStates under the names
    // asked for here; makeState creates just that type.
    return machine() ? static_cast<AnimationState*>(machine()->getState(name)) : nullptr;
}

void MammalStateMachine::makeState(const char* name, const char* parent)
{
    // The parent is looked up by name at once, so it has to be made before its children.
    auto* s = new AnimationState(name, true, owner());
    if (parent)
        s->setParent(state(parent));
    machine()->registerState(s);
}

void MammalStateMachine::addUnderwater(PropertyTransition* t, bool expected) const
{
    // Being underwater is a tag on the node and not a component property, so it needs a condition
    // object of its own instead of addProperty.
    t->addCondition(
        Condition1<u64>::create<Node, &Node::hasAnyTags>(static_cast<const Node*>(owner()), Water::UnderwaterTag,
                                                           expected));
}

PropertyTransition* MammalStateMachine::when(const char* target, std::initializer_list<Cond> conds, bool all)
{
    // With all true every condition must hold; with all false one is enough, as in landed, where
    // either wheel on the ground will do. The target state must already exist.
    auto* t = new PropertyTransition(state(target), all);
    for (const Cond& c : conds)
        t->addProperty(c.cls, c.name, c.prop, c.value, owner());
    return t;
}

void MammalStateMachine::add(std::initializer_list<const char*> origins, Transition* t)
{
    // One transition may be shared by several origins. Origins that were not made, such as grabbed
    // on a mammal without a Grabable, are skipped, and a transition that no state took is deleted.
    for (const char* origin : origins)
        if (KRN::State* s = state(origin))
            s->addTransition(t);
    if (t->holders() == 0)
        delete t;
}

// ---- The mammal's graph

void MammalStateMachine::setupStates()
{
    Node* node = owner();
    const u32 grabableType = ComponentManager::typeSafe("Grabable");
    // Its own node first, then depth-first below it.
    m_grabable = grabableType == ComponentManager::unregisteredType
                     ? nullptr
                     : static_cast<Grabable*>(node->getComponentByType(grabableType, false, EmptySymbol, false, true));
    makeState("idle", nullptr);
    for (const char* variant : {"idle1", "idle2", "idle3"})
        makeState(variant, "idle");
    makeState("move", nullptr);
    for (const char* name : {"walk", "run", "duck", "jump", "fall", "land"})
        makeState(name, "move");
    makeState("swim", nullptr);
    makeState("stunned", nullptr);
    // wireStates tests the same handle before it builds the transitions into and out of grabbed,
    // so the state and its transitions exist together or not at all.
    if (m_grabable.get())
        makeState("grabbed", nullptr);
    makeState("dead", nullptr);
}

void MammalStateMachine::wireStates()
{
    Node* node = owner();
    m_pickIdle = carriesExactly("PickIdleAnimationBehaviour");
    const bool grabber = carriesExactly("Grabber");

    auto* stopped = when("idle", {{"PilotGround", "isMoving", false}, {"MammalMovement", "isBraking", false}});
    auto* dry = new PropertyTransition(state("idle"));
    addUnderwater(dry, false);
    auto* swimToGround =
        when("idle", {{"MammalMovement", "nearGroundFront", true}, {"MammalMovement", "nearGroundRear", true}}, false);
    auto* landed =
        when("idle", {{"MammalMovement", "nearGroundFront", true}, {"MammalMovement", "nearGroundRear", true}}, false);
    auto* brakeEnds = when("idle", {{"MammalMovement", "isBraking", false}});
    auto* recovered = when("idle", {{"Stunnable", "stunned", false}});
    auto* run = when("run", {{"PilotGround", "isMoving", true},
                             {"PilotGround", "isWalking", false},
                             {"PilotGround", "isJumping", false}});
    auto* walk = when("walk", {{"PilotGround", "isMoving", true},
                               {"PilotGround", "isWalking", true},
                               {"PilotGround", "isJumping", false}});
    auto* duck = when("duck", {{"MammalMovement", "isBraking", true}});
    // needsToJump is more than a test: read below the threshold, it clears the pilot's isJumping,
    // which run and walk require to be false.
    auto* jump = when("jump", {{"PilotGround", "isJumping", true},
                               {"MammalMovement", "nearGround", true},
                               {"MammalMovement", "needsToJump", true}});
    auto* apex = new PropertyTransition(state("fall"));
    Node* neck = node->getChild(Symbolize("neck"), true);
    apex->addProperty("NodeAnimator", nullptr, "animationFinished", true, neck);
    auto* offGround =
        when("fall", {{"MammalMovement", "nearGroundRear", false}, {"MammalMovement", "nearGroundFront", false}});
    // Unlike offGround this also wants no ground ahead. Otherwise a mammal with both wheels up and
    // ground ahead would swap between fall and land, since groundAhead leads straight back to
    // land.
    auto* nothingBelow = when("fall", {{"MammalMovement", "nearGroundRear", false},
                                       {"MammalMovement", "nearGroundFront", false},
                                       {"MammalMovement", "groundAhead", false}});
    // Braking gives way to a fall as soon as the rear wheel is off, even while the front one still
    // stands.
    auto* rearOff = when("fall", {{"MammalMovement", "nearGroundRear", false}});
    auto* groundAhead = when("land", {{"MammalMovement", "groundAhead", true}});
    auto* touchDown =
        when("land", {{"MammalMovement", "nearGroundFront", true}, {"MammalMovement", "nearGroundRear", true}}, false);
    auto* swim =
        when("swim", {{"MammalMovement", "nearGroundFront", false}, {"MammalMovement", "nearGroundRear", false}});
    addUnderwater(swim, true);
    auto* stun = when("stunned", {{"Stunnable", "stunned", true}});
    auto* die = when("dead", {{"Health", "alive", false}});

    PropertyTransition* grabbed = nullptr;
    PropertyTransition* released = nullptr;
    if (Grabable* grabable = m_grabable.get()) {
        // The Grabable may sit on a node below the owner, so the property is bound to the instance
        // found in setupStates rather than looked up on the owner.
        PropertyBase* isGrabbed = ComponentManager::getComponentProperty(FixedSymbolize("Grabable"), "isGrabbed");
        grabbed = new PropertyTransition(state("grabbed"));
        grabbed->addComponentProperty(isGrabbed, true, grabable);
        // A mammal that already holds a target of its own does not enter grabbed.
        if (grabber)
            grabbed->addProperty("Grabber", nullptr, "hasTarget", false, node);
        released = new PropertyTransition(state("fall"));
        released->addComponentProperty(isGrabbed, false, grabable);
    }

    PropertyTransition* picked[3] = {nullptr, nullptr, nullptr};
    EventTransition* idleChanged = nullptr;
    // Without the behaviour these pointers stay null and hold skips them, so the idle variants
    // exist but nothing leads to them.
    if (m_pickIdle) {
        picked[0] = when("idle1", {{"PickIdleAnimationBehaviour", "picked1", true}});
        picked[1] = when("idle2", {{"PickIdleAnimationBehaviour", "picked2", true}});
        picked[2] = when("idle3", {{"PickIdleAnimationBehaviour", "picked3", true}});
        idleChanged = new EventTransition(state("idle"), node, "idleChanged");
    }

    // Each state's own list in its order of evaluation; absent ones are skipped.
    hold("idle", {picked[0], picked[1], picked[2], run, walk, jump, offGround, stun, grabbed});
    for (const char* variant : {"idle1", "idle2", "idle3"})
        hold(variant, {idleChanged});
    // Stun and grabbed are placed once on move, the parent of walk, run, duck, jump, fall and
    // land, instead of in each of their lists.
    hold("move", {stun, grabbed});
    hold("walk", {stopped, run, duck, jump, offGround, swim});
    hold("run", {stopped, walk, duck, jump, offGround, swim});
    hold("duck", {brakeEnds, run, walk, rearOff, swim});
    // Jump has no ground test of its own: the wheels may still touch at take-off, so it lasts
    // until the neck's animation has finished.
    hold("jump", {apex});
    hold("fall", {groundAhead, touchDown, swim});
    hold("land", {landed, nothingBelow, swim});
    hold("swim", {dry, swimToGround});
    // Here dead is entered only from stunned, and no transition leads out of it.
    hold("stunned", {recovered, die});
    hold("grabbed", {released});
}

void MammalStateMachine::hold(const char* origin, std::initializer_list<Transition*> transitions)
{
    KRN::State* s = state(origin);
    for (Transition* t : transitions)
        if (s && t)
            s->addTransition(t);
}

// ---- Grabbing and eating

void GrabbingMammalStateMachine::collectMissing(std::vector<std::string>& out) const
{
    MammalStateMachine::collectMissing(out);
    if (!carries("Grabber"))
        out.push_back("Grabber");
}

void GrabbingMammalStateMachine::setupStates()
{
    MammalStateMachine::setupStates();
    makeState("grab", nullptr);
}

void GrabbingMammalStateMachine::wireStates()
{
    MammalStateMachine::wireStates();
    const bool trigger = carries("Trigger", "grabberTrigger");
    PropertyTransition* startGrab = when("grab", {{"PilotBase", "isGrabbing", true}});
    // One condition suffices to end the grab: the pilot lets go, a target is held or, with a
    // trigger, nothing is left inside it. Starting one needs all of its conditions together.
    PropertyTransition* endGrab =
        when("idle", {{"PilotBase", "isGrabbing", false}, {"Grabber", "hasTarget", true}}, false);
    if (trigger) {
        startGrab->addProperty("Trigger", "grabberTrigger", "hasIntruders", true, owner());
        endGrab->addProperty("Trigger", "grabberTrigger", "hasIntruders", false, owner());
    }
    startGrab->addProperty("Grabber", nullptr, "hasTarget", false, owner());
    add({"idle", "move", "grabbed"}, startGrab);
    add({"grab"}, endGrab);
}

void EatingMammalStateMachine::setupStates()
{
    GrabbingMammalStateMachine::setupStates();
    makeState("eating", nullptr);
}

void EatingMammalStateMachine::wireStates()
{
    GrabbingMammalStateMachine::wireStates();
    // A successful grab passes through idle: hasTarget turns true, grab ends in idle, and from
    // there this transition starts eating until the target is gone.
    add({"idle", "move"}, when("eating", {{"Grabber", "hasTarget", true}}));
    add({"eating"}, when("idle", {{"Grabber", "hasTarget", false}}));
}

} // namespace KorrinGames
