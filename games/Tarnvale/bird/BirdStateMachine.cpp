/*
 * Builds a bird's hierarchical state machine out of the components its node carries and makes
 * "fly" its default state when the level starts. At the Created stage init() runs a Builder, which
 * notes the optional components, makes the states with parents first, and then adds the
 * transitions, whose targets are looked up by name and so must exist by then. Conditions are given
 * as a component, a property and the value wanted, so the tables steer by other components without
 * including their headers. Some transitions are shared between states; the shared ones that no
 * state took are deleted at the end.
 */
#include "Tarnvale/bird/BirdStateMachine.h"

#include "Tarnvale/environment/Water.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/Notices.h"
#include "core/stateMachine/AnimationState.h"
#include "core/stateMachine/Condition.h"
#include "core/stateMachine/StateMachine.h"
#include "core/stateMachine/Transition.h"

#include <initializer_list>

using namespace KRN;

namespace KorrinGames {

KRN_REGISTER_COMPONENT(BirdStateMachine)

void BirdStateMachine::declareProperties(ComponentProperties<BirdStateMachine>& p)
{
    p.accessor("isInGame", &BirdStateMachine::isInGame, &BirdStateMachine::setIsInGame, &Def::isInGame).unsaved();
    p.ro("canFly", &BirdStateMachine::canFly);
}

// Compares the name of the current state itself, not isInState(), so a state's parents play no
// part in the answer.
bool BirdStateMachine::canFly() const
{
    static const FixedSymbol stunned = FixedSymbolize("stunned"), burn = FixedSymbolize("burn");
    const Symbol state = currentStateName();
    return state != stunned && state != burn;
}

// Answers the conditions built without a class name. A bird with no node counts as dry, so
// "underwater" conditions fail and "dry" ones hold.
bool BirdStateMachine::hasUnderwaterTag() const { return owner() && owner()->hasAnyTags(Water::UnderwaterTag); }

// Builds the states and the transition tables. The event transitions that
// several states share are one object each, so an event is used up by the
// first state that reads it and never fires later from another.
class BirdStateMachine::Builder {
public:
    // One condition: a bool property of the named class on the bird (or on
    // the wing or head node), or, with no class, the tag "underwater".
    struct Cond {
        // Null sends conditions() to the underwater tag; prop is then not read and only value
        // counts.
        const char* cls;
        const char* prop;
        bool value;
        // Wing and Head are turned into m_wing and m_head while the transition is built, so those
        // nodes must have been looked up before makeTransitions() runs.
        enum Where { Bird, Wing, Head } where = Bird;
    };

    // The machine is dereferenced here, so the caller must know it exists; init() checks that
    // first. A null owner is allowed for by the lookups below.
    explicit Builder(BirdStateMachine& self) : m_self(self), m_node(self.owner()), m_machine(*self.machine()) {}

    void build();

private:
    bool present(const char* className) const
    {
        return m_node && ComponentManager::getComponent(FindFixedSymbol(className), m_node->components());
    }
    // Looks the class up by type, where present() goes by name. A class that was never registered
    // gives false before the node is asked.
    bool carries(const char* className) const
    {
        const u32 type = ComponentManager::typeSafe(className);
        return m_node && type != ComponentManager::unregisteredType && m_node->getComponentByType(type, true);
    }
    // A missing class does not stop the build: the tables are still made with conditions on it,
    // and the gap is only recorded and warned about.
    void require(const char* className)
    {
        if (!carries(className))
            report(std::string("no ") + className + " on its node; the conditions on it never hold");
    }
    void report(const std::string& text)
    {
        // Kept on the component as well as notified, until init() clears the list at the next
        // Allocated stage.
        m_self.m_missing.push_back(text);
        Notices::notify(WarnLevel::Warning, text.c_str(), &m_self);
    }
    Node* child(const char* name) const
    {
        const Symbol symbol = FindSymbol(name);
        return m_node && !symbol.empty() ? m_node->getChild(symbol, true) : nullptr;
    }

    // The cast is unchecked and relies on the machine holding AnimationStates. A name with no
    // state must give null: makeState() and add() test for that.
    AnimationState* state(const char* name) const { return static_cast<AnimationState*>(m_machine.getState(name)); }
    // The parent is found by name, so it has to be made before its children. The grab variants
    // pass false for events and are then given their shared event pair by hand.
    void makeState(const char* name, const char* parent, bool events = true)
    {
        // A state the data already listed by name is taken as it is, under its parent.
        AnimationState* s = state(name);
        if (!s) {
            s = new AnimationState(name, events, m_node);
            m_machine.registerState(s);
        }
        // Done for a state that was already registered too. With no parent named, whatever parent
        // such a state has is left alone.
        if (parent)
            s->setParent(state(parent));
    }
    // Adds to the conditions already there, so a transition can be made first and given more once
    // an option is known, as "recovered" and "lifted" are below.
    void conditions(PropertyTransition* t, std::initializer_list<Cond> conds)
    {
        for (const Cond& c : conds) {
            if (!c.cls)
                t->addCondition(Condition0::create<BirdStateMachine, &BirdStateMachine::hasUnderwaterTag>(
                    static_cast<const BirdStateMachine*>(&m_self), c.value));
            else
                t->addProperty(c.cls, c.prop, c.value,
                               c.where == Cond::Wing ? m_wing : c.where == Cond::Head ? m_head : m_node);
        }
    }
    // Makes a new transition at each call, with its target resolved at once. By default the
    // conditions must hold together; with all false one of them is enough, as on the way from
    // "swimDragging" to "swim".
    PropertyTransition* when(const char* target, std::initializer_list<Cond> conds, bool all = true)
    {
        auto* t = new PropertyTransition(state(target), all);
        conditions(t, conds);
        return t;
    }
    // Waits for a named event on the bird's own node; conditions given with it must hold as well.
    EventTransition* on(const char* event, const char* target, std::initializer_list<Cond> conds = {})
    {
        auto* t = new EventTransition(state(target), m_node, event);
        conditions(t, conds);
        return t;
    }
    // An origin that was not made is skipped. For one state, the order of these calls is the order
    // in which its ways are tried, so moving a line in the tables changes which way wins when two
    // hold in the same frame.
    void add(const char* origin, Transition* t)
    {
        if (KRN::State* s = state(origin))
            s->addTransition(t);
    }
    void add(std::initializer_list<const char*> origins, Transition* t)
    {
        for (const char* origin : origins)
            add(origin, t);
    }
    // A transition nobody holds (its origins all skipped) is not kept.
    void dropIfUnheld(Transition* t)
    {
        // Null comes in for an option the bird lacks. A transition with holders belongs to them
        // and must not be deleted here.
        if (t && t->holders() == 0)
            delete t;
    }

    void makeStates();
    void makeTransitions();

    BirdStateMachine& m_self;
    Node* m_node;
    StateMachine& m_machine;
    // Set at the top of build(), before states or transitions are made, and not changed
    // afterwards: both tables must agree on which optional states exist.
    bool m_grabber = false, m_dash = false, m_stun = false, m_grabable = false, m_rider = false, m_flyTo = false,
         m_brain = false, m_walker = false;
    Node* m_wing = nullptr;
    Node* m_head = nullptr;
};

void BirdStateMachine::Builder::build()
{
    m_grabber = present("Grabber");
    m_dash = present("BirdDashMovement");
    m_stun = present("Stunnable");
    m_grabable = present("Grabable");
    m_rider = present("RiderGrabber");
    m_flyTo = present("FlyToPosition");
    m_walker = present("BirdGroundMovement");
    m_brain = carries("Brain");
    for (const char* required :
         {"PilotBase", "BirdCollision", "BirdFlyingMovement", "BirdFoldMovement", "Health", "Stunnable"})
        require(required);

    makeStates();
    // These calls dereference the states they look up, so they follow makeStates(). "landed" is
    // redirected only for a walker because only a walker has it.
    state("skydive")->redirectAnimation(state("nosedive"), nullptr, nullptr);
    state("dead")->redirectAnimation(state("stunned"), nullptr, nullptr);
    if (m_walker)
        state("landed")->redirectAnimation(state("idleGround"), nullptr, nullptr);
    // The sources are passed as symbols, not states, so "grab" can be named even on a bird without
    // a Grabber, where no such state is made.
    for (const char* source : {"activeFlight", "idleAir", "grab"})
        state("nosedive")->addPlayFrom(Symbolize(source));

    // The ragdoll wing is preferred and the plain one is a fallback. Its NodeAnimator tells
    // "buildupWaterflap" and "waterflap" when their stroke is over.
    m_wing = child("wingFrontRagdoll");
    if (!m_wing)
        m_wing = child("wingFront");
    if (!m_wing)
        report("no wing node \"wingFrontRagdoll\" or \"wingFront\"; the water flaps never end");
    if (m_rider) {
        m_head = child("head");
        if (!m_head)
            report("no head node \"head\"; biting never ends");
    }
    makeTransitions();
}

// A way added to a parent serves its children: one added to "activeFlight" works from "fly",
// "flutter" and the three flap states alike. Moving a state to another parent therefore changes
// how it can be left.
void BirdStateMachine::Builder::makeStates()
{
    makeState("alive", nullptr);
    makeState("activeFlight", "alive");
    for (const char* name : {"fly", "buildupFlap", "doTheFlap", "finishFlap", "flutter"})
        makeState(name, "activeFlight");
    makeState("nosedive", "alive");
    makeState("skydive", "alive");
    makeState("dash", "alive");
    makeState("buildupDash", "dash");
    makeState("stunned", "alive");
    makeState("hurt", "stunned");
    for (const char* name : {"idleAir", "idleGround", "springLocked", "burn", "underWater"})
        makeState(name, "alive");
    for (const char* name : {"swim", "bath", "swimDragging", "waterflap", "buildupWaterflap", "waterDamage"})
        makeState(name, "underWater");
    // The grab variants share the pair "enterGrab" / "exitGrab".
    auto grabEvents = [this](const char* name) {
        state(name)->setEnterEvent(m_node, "enterGrab");
        state(name)->setExitEvent(m_node, "exitGrab");
    };
    // "watergrab" sits below "underWater" and so leaves for "fly" when the bird is dry. "skygrab"
    // sits below "alive", not "skydive", so it needs its own ways out for a stun or for sinking
    // below the clouds.
    if (m_grabber) {
        makeState("grab", "alive");
        makeState("skygrab", "alive", false);
        grabEvents("skygrab");
        makeState("watergrab", "underWater", false);
        grabEvents("watergrab");
    }
    if (m_grabable) {
        makeState("grabbed", "alive");
        // Needs both components: the bird is held by something and can itself grab meanwhile.
        if (m_grabber) {
            makeState("grabbedGrab", "grabbed", false);
            grabEvents("grabbedGrab");
        }
    }
    // "biting" and "dead" have no parent, so the ways of "alive", such as the one to "dead", do
    // not reach them.
    if (m_rider)
        makeState("biting", nullptr);
    makeState("dead", nullptr);
    // A walking bird stands and walks in "landed", below "idleGround": it
    // keeps the parent's ways off the ground.
    if (m_walker)
        makeState("landed", "idleGround");
}

void BirdStateMachine::Builder::makeTransitions()
{
    // These are only descriptions; a condition is made from them each time one is passed to
    // when(), on() or conditions(), so reusing a name shares nothing between transitions.
    const Cond notEnabled{"PilotBase", "enabled", false}, enabled{"PilotBase", "enabled", true};
    const Cond folding{"Pilot", "isFolding", true}, notFolding{"Pilot", "isFolding", false};
    const Cond grabbing{"PilotBase", "isGrabbing", true}, notGrabbing{"PilotBase", "isGrabbing", false};
    const Cond target{"Grabber", "hasTarget", true}, noTarget{"Grabber", "hasTarget", false};
    const Cond stunned{"Stunnable", "stunned", true}, notStunned{"Stunnable", "stunned", false};
    const Cond grabbed{"Grabable", "isGrabbed", true}, notGrabbed{"Grabable", "isGrabbed", false};
    const Cond aboveClouds{"BirdFoldMovement", "isAboveClouds", true};
    const Cond belowClouds{"BirdFoldMovement", "isAboveClouds", false};
    const Cond ground{"BirdCollision", "hasGroundCollision", true};
    const Cond noGround{"BirdCollision", "hasGroundCollision", false};
    const Cond idleAirFlap{"BirdFlyingMovement", "idleAirFlap", true};
    const Cond glide{"BirdFlyingMovement", "hasGlideVelocity", true};
    const Cond noGlide{"BirdFlyingMovement", "hasGlideVelocity", false};
    const Cond dashing{"Pilot", "isDashing", true}, canDash{"BirdDashMovement", "canDash", true};
    const Cond resting{"Brain", "isResting", true}, notResting{"Brain", "isResting", false};
    const Cond underwater{nullptr, nullptr, true}, dry{nullptr, nullptr, false};
    const Cond wingDone{"NodeAnimator", "animationFinished", true, Cond::Wing};
    // GB needs both components because resting on a catch is read from two places, the Brain's
    // isResting and the Grabber's hasTarget.
    const bool G = m_grabber, S = m_stun, Ga = m_grabable, R = m_rider, D = m_dash, GB = m_grabber && m_brain;

    // Shared by several origins (see the class comment).
    EventTransition* toBuildupFlap = on("buildupFlap", "buildupFlap");
    Transition* toBurn = on("burn", "burn");
    Transition* toBite = R ? on("bite", "biting") : nullptr;
    Transition* toGrab = nullptr;
    if (G) {
        EventTransition* t = on("grabStarted", "grab", {noTarget});
        if (S)
            conditions(t, {notStunned});
        toGrab = t;
    }
    Transition* toStunned = S ? when("stunned", {stunned}) : nullptr;
    Transition* toGrabbed = Ga ? when("grabbed", {grabbed}) : nullptr;
    Transition* toSkydive = when("skydive", {aboveClouds});
    // Cuts a flap short from any of its three stages. It wants idleAirFlap true and the pilot
    // enabled, the opposite of the way to "idleAir" on "activeFlight", so the two cannot hold
    // together.
    Transition* flapDone = when("fly", {idleAirFlap, enabled});
    Transition* toBuildupDash = D ? when("buildupDash", {dashing, canDash}) : nullptr;
    Transition* restToGround = GB ? when("idleGround", {resting, target}) : nullptr;
    auto addIf = [this](const char* origin, Transition* t) {
        if (t)
            add(origin, t);
    };

    add("alive", when("dead", {{"Health", "alive", false}}));

    add("activeFlight", when("idleAir", {notEnabled, {"BirdFlyingMovement", "idleAirFlap", false}}));
    if (m_flyTo)
        add("activeFlight", when("idleAir", {{"FlyToPosition", "isTurningHard", true}}));
    // Stands before the fold, so a dash and a fold asked for in the same frame give the dash.
    addIf("activeFlight", toBuildupDash);
    add("activeFlight", when("nosedive", {folding}));
    // A walker pushing into the ground lands by the ground movement's rules,
    // once it touches it and after a flap asked for: the probe finds a steep
    // face below a bird still in the air, where idling would lose the flap.
    if (!m_walker)
        add("activeFlight", when("idleGround", {ground, {"BirdCollision", "isHardHeaded", true}}));
    addIf("activeFlight", restToGround);
    add("activeFlight", toBuildupFlap);
    addIf("activeFlight", toGrab);
    add("activeFlight", toBurn);
    add("activeFlight", when("swim", {underwater}));
    addIf("activeFlight", toStunned);
    addIf("activeFlight", toGrabbed);
    addIf("activeFlight", toBite);

    // "fly" and "flutter" swap on hasGlideVelocity alone: without it the bird flutters, with it
    // the bird flies again.
    add("fly", when("flutter", {noGlide}));
    add("fly", toSkydive);

    // A flap runs through "buildupFlap", "doTheFlap" and "finishFlap" back to "fly", one finish
    // event at a time, unless flapDone ends it early.
    add("buildupFlap", flapDone);
    add("buildupFlap", toBuildupFlap);
    add("buildupFlap", on("buildupFlapFinished", "doTheFlap"));

    add("doTheFlap", flapDone);
    add("doTheFlap", on("doTheFlapFinished", "finishFlap"));
    add("doTheFlap", toSkydive);

    add("finishFlap", on("finishFlapFinished", "fly"));
    add("finishFlap", flapDone);
    add("finishFlap", toSkydive);

    add("flutter", when("fly", {glide}));
    add("flutter", toSkydive);

    // A dive that meets the ground is held in "springLocked" while the fold lasts. Letting go
    // there launches into "fly" with the pilot enabled, or settles into "idleGround" without.
    add("nosedive", when("springLocked", {ground}));
    add("nosedive", when("idleAir", {notEnabled, notFolding}));
    addIf("nosedive", toBuildupDash);
    add("nosedive", when("fly", {notFolding, enabled}));
    addIf("nosedive", toGrab);
    add("nosedive", toBurn);
    add("nosedive", toSkydive);
    add("nosedive", when("swim", {underwater}));
    addIf("nosedive", toStunned);
    addIf("nosedive", toGrabbed);

    // Both ways ask for belowClouds, so unfolding above the clouds does not end a skydive. Once
    // below, the fold alone decides between "nosedive" and "fly".
    add("skydive", when("nosedive", {belowClouds, folding}));
    add("skydive", when("fly", {belowClouds, notFolding}));
    if (G)
        add("skydive", when("skygrab", {grabbing, noTarget}));
    add("skydive", toBurn);
    addIf("skydive", toStunned);

    // "buildupDash" is a child of "dash" and hands over to it on its own finish event. Only the
    // build-up has a way to "grabbed"; the dash itself has none.
    if (D) {
        add("dash", on("dashFinished", "fly"));
        addIf("dash", toStunned);
        add("buildupDash", on("buildupDashFinished", "dash"));
        addIf("buildupDash", toGrabbed);
    }

    // Without notGrabbed, a bird that is held when its stun ends would satisfy this way to "fly"
    // as well as the one to "grabbed" below. With stunned false and isGrabbed true, only the
    // latter holds.
    if (S) {
        PropertyTransition* recovered = when("fly", {notStunned});
        if (Ga)
            conditions(recovered, {notGrabbed});
        add("stunned", recovered);
        add("stunned", toBurn);
    }
    if (Ga)
        add("stunned", when("grabbed", {notStunned, grabbed}));

    addIf("idleAir", toBuildupDash);
    add("idleAir", when("nosedive", {folding}));
    // Before the way to "fly", so an enabled bird that idles in the air and touches ground goes to
    // "idleGround" first, and takes off from there by that state's rules.
    add("idleAir", when("idleGround", {ground}));
    addIf("idleAir", restToGround);
    add("idleAir", when("fly", {enabled}));
    add("idleAir", toBuildupFlap);
    addIf("idleAir", toGrab);
    add("idleAir", toBurn);
    add("idleAir", toSkydive);
    add("idleAir", when("bath", {underwater}));
    addIf("idleAir", toStunned);
    addIf("idleAir", toGrabbed);
    addIf("idleAir", toBite);

    add("idleGround", when("springLocked", {folding}));
    {
        // restToGround puts a resting bird with a catch into "idleGround" whether or not it has
        // ground contact. Without notResting, such a bird at hasGroundCollision false would go to
        // "idleAir" here and be sent straight back, over and over.
        PropertyTransition* lifted = when("idleAir", {noGround});
        if (GB)
            conditions(lifted, {notResting});
        add("idleGround", lifted);
    }
    {
        // A walker takes off only when the pilot steers up; Left or Right
        // alone walks, down a slope as on the flat.
        PropertyTransition* takeOff = when("fly", {enabled, {"BirdCollision", "isHardHeaded", false}});
        if (m_walker)
            conditions(takeOff, {{"BirdCollision", "isPushingOffGround", true}});
        add("idleGround", takeOff);
    }
    addIf("idleGround", toGrab);
    add("idleGround", toBurn);
    add("idleGround", when("swim", {underwater}));
    addIf("idleGround", toStunned);
    addIf("idleGround", toGrabbed);
    addIf("idleGround", toBite);
    if (m_walker) {
        // "landed" has no ways of its own in these tables; it is left by those of its parent
        // "idleGround", the take-off among them.
        add("idleGround", when("landed", {{"BirdCollision", "isStandingOnGround", true}}));
        // Last of every flight state's ways, after the flap, fold, grab,
        // burn, water and stun: a take-off the side key turned into a walk
        // is taken back, and a flight stalled on the ground walks.
        add("activeFlight", when("landed", {{"BirdGroundMovement", "takesBack", true}}));
        add("activeFlight", when("landed", {{"BirdGroundMovement", "landsStalledFlight", true}}));
    }

    add("springLocked", when("nosedive", {noGround}));
    add("springLocked", when("idleGround", {notEnabled, notFolding}));
    add("springLocked", when("fly", {notFolding, enabled}));
    addIf("springLocked", toGrab);
    add("springLocked", toBurn);
    addIf("springLocked", toGrabbed);

    // The stunned flag also times the burn: it ends once the flag is false. There is no way from
    // here to "stunned", as the same flag being true is what keeps the bird burning.
    add("burn", when("fly", {notStunned}));

    add("underWater", when("fly", {dry}));
    if (G)
        add("underWater", when("watergrab", {grabbing, noTarget}));
    add("underWater", toBurn);
    // A stun under water plays out in "waterDamage" rather than "stunned", and returns to "swim"
    // when the flag drops.
    add("underWater", when("waterDamage", {stunned}));
    addIf("underWater", toGrabbed);

    const Cond flapping{"Pilot", "isFlapping", true};
    // It floats without a key, or with one that pushes into a wall, and
    // swims, rising out the way the key leads, once a key has a way to go or
    // the claws reach for something: its swim's lift counts a catch's weight.
    const Cond pushing{"BirdFlyingMovement", "isPushingIntoFace", true};
    const Cond notPushing{"BirdFlyingMovement", "isPushingIntoFace", false};
    add("swim", when("buildupWaterflap", {flapping}));
    add("swim", when("bath", {notEnabled, notGrabbing}));
    // The ways between "swim" and "bath" must not hold both at once, or the bird would flicker
    // between them. Enabled, pushing and not grabbing: this one holds, while "bath" has neither
    // notPushing nor grabbing to leave by. Start grabbing and only the way back to "swim" holds.
    add("swim", when("bath", {pushing, notGrabbing}));
    add("bath", when("swim", {enabled, notPushing}));
    add("bath", when("swim", {grabbing}));
    if (G) {
        // One condition is enough here: the dragging ends when the claws open or when the catch is
        // gone.
        add("swimDragging", when("swim", {notGrabbing, noTarget}, false));
        add("swimDragging", when("buildupWaterflap", {flapping}));
        add("waterflap", when("watergrab", {grabbing, noTarget}));
    }
    {
        // When the stroke ends, the catch decides: with none the bird swims, with one it goes to
        // "swimDragging" below. A bird without a Grabber has no target to ask about and gets the
        // wing condition alone.
        PropertyTransition* surfaced = when("swim", {wingDone});
        if (G)
            conditions(surfaced, {noTarget});
        add("waterflap", surfaced);
    }
    if (G) {
        add("waterflap", when("swimDragging", {wingDone, target}));
        add("buildupWaterflap", when("watergrab", {grabbing, noTarget}));
    }
    // Both water flap states wait for the same property on the same wing: the first finish leads
    // to "waterflap", the finish there leads out of it.
    add("buildupWaterflap", when("waterflap", {wingDone}));
    add("waterDamage", when("swim", {notStunned}));

    if (G) {
        // Four ways cover two reasons to end a grab, claws let go or something caught, each split
        // by whether the pilot is enabled. While isGrabbing is true and hasTarget false none of
        // them holds, so the bird keeps reaching.
        add("grab", when("idleAir", {notGrabbing, notEnabled}));
        add("grab", when("idleAir", {grabbing, target, notEnabled}));
        add("grab", when("fly", {notGrabbing, enabled}));
        add("grab", when("fly", {grabbing, target, enabled}));
        add("grab", toSkydive);
        add("grab", when("swim", {underwater}));
        addIf("grab", toStunned);
        addIf("grab", toGrabbed);

        add("skygrab", when("skydive", {notGrabbing}));
        add("skygrab", when("skydive", {grabbing, target}));
        // Goes back to "skydive" even below the clouds; that state's own ways then pick "nosedive"
        // or "fly" by the fold.
        add("skygrab", when("skydive", {belowClouds}));
        addIf("skygrab", toStunned);

        add("watergrab", when("swim", {notGrabbing}));
        add("watergrab", when("swimDragging", {target}));
    }
    if (Ga) {
        add("grabbed", when("fly", {notGrabbed}));
        addIf("grabbed", toStunned);
        if (G) {
            // Cannot reuse toGrab, though it waits for the same event: its target is
            // "grabbedGrab", which keeps the bird below "grabbed" while it reaches.
            add("grabbed", on("grabStarted", "grabbedGrab", {noTarget}));
            add("grabbedGrab", when("grabbed", {notGrabbing}));
            add("grabbedGrab", when("grabbed", {grabbing, target}));
        }
    }
    if (R)
        add("biting", when("fly", {{"NodeAnimator", "animationFinished", true, Cond::Head}}));

    // Health becoming true again is the one way out of "dead" here.
    add("dead", when("fly", {{"Health", "alive", true}}));

    // Lists the transitions made up front for sharing; a new one belongs here too, or it would
    // leak on a bird where no state takes it. The cast gives the braced list a single element
    // type, without which it would not compile.
    for (Transition* t : {static_cast<Transition*>(toBuildupFlap), toBurn, toBite, toGrab, toStunned, toGrabbed,
                          toSkydive, flapDone, toBuildupDash, restToGround})
        dropIfUnheld(t);
}

// Work is spread over the stages: Allocated resets the fields, Created builds the tables once
// owner and machine exist, and LevelStarted sets the default state. The base class runs its part
// of a stage before this one, except for the collecting of pending events.
void BirdStateMachine::init(void* data, InitStage::Enum stage)
{
    // The level start enters states, which rearms their event transitions;
    // an event that came during the load stays pending for the first update.
    std::vector<EventTransition*> pending;
    // Must come before Super::init(), which would clear the fired marks read here. The cast passes
    // over property transitions, which hold no event to lose.
    if (stage == InitStage::LevelStarted && machine())
        for (const auto& entry : machine()->states())
            for (Transition* t : entry.second->transitions())
                if (auto* e = dynamic_cast<EventTransition*>(t); e && e->fired())
                    pending.push_back(e);
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_isInGame = true;
        m_missing.clear();
    } else if (stage == InitStage::Created && owner() && machine()) {
        Builder(*this).build();
    } else if (stage == InitStage::LevelStarted && machine()) {
        machine()->setDefaultState("fly");
        // Raised again only after the states have been entered and the default set, so the
        // rearming cannot wipe them. The event's original argument is not kept; null is passed
        // instead.
        for (EventTransition* e : pending)
            e->onEvent(nullptr);
    }
}

} // namespace KorrinGames
