/*
 * Plays the animations that belong to the states of a node's state machine and mirrors the node
 * tree when the creature turns round. rebuild matches the animations of a bundle with the
 * animators below the node and fills a table keyed by state; stateChanged then follows redirects
 * and starts the matching pairs. Flipping runs beside this: update drives one scale axis through
 * zero and, at the crossing, flipNode mirrors nodes, fixtures and joints. The table needs the
 * state machine found at Created, so it is not built before SceneLoaded.
 */
#include "components/animation/AnimationController.h"

#include "components/animation/AnimationStateMachine.h"
#include "components/animation/NodeAnimator.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dJoint.h"
#include "components/box2d/Box2dUserData.h"
#include "components/box2d/Box2dUtils.h"
#include "core/EditMode.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/NodeServices.h"
#include "core/stateMachine/AnimationState.h"
#include "core/stateMachine/StateMachine.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "graphics/AnimationManager.h"
#include "math/Math.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace KRN {

KRN_REGISTER_COMPONENT(AnimationController)

namespace {

constexpr u64 DontFlip = 1ull << 59; // the tag "dontFlip"
const char* const EditorState = "AnimationEditor";
// Redirects without a source may lead on to another state's; a loop of them
// in the data must not recurse for ever.
constexpr int MaxRedirectDepth = 16;

FixedSymbol anyState() { return FixedSymbolize("any"); }

AnimationManager* animations()
{
    return Singleton<AnimationManager>::exists() ? Singleton<AnimationManager>::instance() : nullptr;
}

// The type of the animator class of a kind; Unregistered while that class
// is not built.
u32 animatorType(unsigned kind)
{
    const FixedSymbol name = Animation::typeClass[kind];
    return name.empty() ? ComponentInfo::Unregistered : ComponentManager::typeSafe(name);
}

// The node's components of exactly that type.
std::vector<Component*> componentsOf(const Node* node, u32 type)
{
    std::vector<Component*> out;
    // An animator class that is not registered gives an empty list, so callers simply skip that
    // kind.
    if (type != ComponentInfo::Unregistered)
        node->getComponents(&out, type, false, false, true);
    return out;
}

// The node path of n below the controller's node: empty for the node itself.
std::string relativePath(const Node* controllerNode, const Node* n)
{
    if (n == controllerNode)
        return std::string();
    // The point at the end keeps siblings apart: below "Level.Hero", "Level.Hero.Arm.Hand" becomes
    // "Arm.Hand", while "Level.Hero2.Arm" does not match and comes back whole.
    const std::string prefix = std::string(controllerNode->fullName().c_str()) + ".";
    const std::string full = n->fullName().c_str();
    return full.compare(0, prefix.size(), prefix) == 0 ? full.substr(prefix.size()) : full;
}

// Mirrors p across the line through centre. The line must have length 1, its sign does not matter.
// With p = (3, 1), centre = (1, 0) and line = (0, 1), d is (2, 1) and the result (-1, 1).
V2f reflect(V2f p, V2f centre, V2f line)
{
    const V2f d = p - centre;
    return 2.0f * glm::dot(d, line) * line - d + centre;
}

} // namespace

// ---- Pairs

AnimationController::NodeAnimationPair::NodeAnimationPair(NodeAnimator* animator, Animation* animation)
    : m_animator(animator ? animator->handle : PoolHandle()),
      m_animation(animation ? animation->name() : FixedSymbol())
{
}

// Null once the animator is gone or has no owner, so pairs in the table may outlive their
// components; users have to test the result.
NodeAnimator* AnimationController::NodeAnimationPair::animator() const
{
    Component* c = ComponentManager::resolveHandle(m_animator);
    return c && c->owner() ? static_cast<NodeAnimator*>(c) : nullptr;
}

// Looked up by name on each call and never loaded from here: an animation that has been unloaded
// gives null, not a dangling pointer.
Animation* AnimationController::NodeAnimationPair::animation() const
{
    AnimationManager* manager = animations();
    return manager && !m_animation.empty() ? manager->getIfLoaded(m_animation) : nullptr;
}

// ---- Component

void AnimationController::declareProperties(ComponentProperties<AnimationController>& p)
{
    // Fills a table of functions through which code that only knows Component can flip a
    // controller. The casts are unchecked, so the component passed must be an AnimationController.
    NodeServices::AnimationControl& control = NodeServices::animationControl();
    control.className = ClassName;
    control.isFlipped = [](const Component* c) { return static_cast<const AnimationController*>(c)->isFlipped(); };
    control.finishSmoothFlip = [](Component* c) { static_cast<AnimationController*>(c)->finishSmoothFlip(); };
    control.setFlip = [](Component* c, bool flipped) { static_cast<AnimationController*>(c)->setFlip(flipped); };

    p.accessor<PropertyType::Name>("bundleName", &AnimationController::bundleName, &AnimationController::setBundleName,
                                   &Def::bundleName);
    p.field("flipX", &AnimationController::m_flipX, &Def::flipX);
    p.field("flipBoneRotations", &AnimationController::m_flipBoneRotations, &Def::flipBoneRotations);
    p.field("flipExternalJoints", &AnimationController::m_flipExternalJoints, &Def::flipExternalJoints);
    p.field("flipSpeed", &AnimationController::m_flipSpeed, &Def::flipSpeed);
    p.field("animationBaseScale", &AnimationController::m_animationBaseScale, &Def::animationBaseScale,
            "visible=false");
    p.wo("overrideAnimation", &AnimationController::setOverrideAnimation);
    p.ro("isFlipped", &AnimationController::isFlipped, "readonly=true");
}

void AnimationController::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    Node* node = owner();
    if (stage == InitStage::Allocated) {
        m_stateAnimations.clear();
        m_placements.clear();
        m_stateMachine = PoolHandle();
        // A target of 0 means that no smooth flip is running. m_flipScale is the full-size scale
        // of the current facing, to which an interrupted flip returns.
        m_flipTarget = 0.0f;
        m_flipScale = 1.0f;
    } else if (stage == InitStage::Created && node) {
        m_flipTarget = 0.0f;
        m_flipScale = m_flipX ? node->scale().x : node->scale().y;
        auto* machine = node->getComponent<AnimationStateMachine>();
        m_stateMachine = machine ? machine->handle : PoolHandle();
    } else if (stage == InitStage::SceneLoaded) {
        // Earlier calls of setBundleName only stored the name; this one can build the table.
        setBundleName(m_bundleName);
    } else if (stage == InitStage::LevelStarted && node && m_flipTarget == 0.0f) {
        // The load may set the scale after creation (saved state, sync
        // data): the facing is what the node shows when the level starts.
        m_flipScale = m_flipX ? node->scale().x : node->scale().y;
    }
}

void AnimationController::deInit()
{
    // The placement tasks call a method of this component, so those still pending must not run
    // after it is gone.
    if (Singleton<TaskManager>::exists())
        for (PoolHandle task : m_placements)
            the<TaskManager>()->cancel(task, true);
    m_placements.clear();
    m_stateAnimations.clear();
    Super::deInit();
}

AnimationStateMachine* AnimationController::stateMachine() const
{
    Component* c = ComponentManager::resolveHandle(m_stateMachine);
    return c && c->owner() ? static_cast<AnimationStateMachine*>(c) : nullptr;
}

// ---- The state table

void AnimationController::setBundleName(Symbol name)
{
    m_bundleName = name;
    // An empty name is stored, but a table built before stays in use.
    if (name.empty() || initStage() < InitStage::SceneLoaded || !stateMachine() || !owner())
        return;
    rebuild();
}

void AnimationController::rebuild()
{
    // Cleared before the checks: if machine, manager or bundle is missing, the table stays empty
    // and nothing plays, instead of keeping pairs of the former bundle.
    m_stateAnimations.clear();
    AnimationStateMachine* machineComponent = stateMachine();
    StateMachine* machine = machineComponent ? machineComponent->machine() : nullptr;
    AnimationManager* manager = animations();
    Node* node = owner();
    if (!machine || !manager || !node)
        return;

    const FixedSymbol name = FixedSymbolize(m_bundleName.c_str());
    // A bundle that is already loaded is shared; the definition, with this node's scope, is used
    // only for the first load.
    Animation* bundle = manager->getIfLoaded(name);
    if (!bundle) {
        Animation::Def def;
        def.scope = node->scope();
        def.bundle = name;
        def.lastState = anyState();
        bundle = manager->load(name, &def);
    }
    if (!bundle)
        return;

    for (const auto& entry : machine->states()) {
        if (!std::strcmp(entry.first.c_str(), EditorState))
            continue;
        // The access alone creates the entry, so a state without animations still gets a list in
        // the table below.
        bundle->index()[FixedSymbol(entry.first)];
        addEmptyAnimations(bundle, entry.first, node);
    }

    // Paths below another controller are that controller's.
    std::vector<std::string> excluded;
    std::vector<Component*> controllers;
    node->getComponents(&controllers, _info.type, false, true, false);
    for (Component* c : controllers) {
        const std::string full = c->owner()->fullName().c_str();
        const size_t point = full.find('.');
        excluded.push_back(point == std::string::npos ? std::string() : full.substr(point + 1));
    }
    auto isExcluded = [&excluded](const char* path) {
        // The search finds an empty string in any path, so without the test for empty one such
        // entry would exclude all nodes.
        return std::any_of(excluded.begin(), excluded.end(),
                           [path](const std::string& e) { return !e.empty() && std::strstr(path, e.c_str()); });
    };

    const FixedSymbol any = anyState();
    for (const auto& stateEntry : bundle->index()) {
        // The bundle may hold states that this machine does not have; they are passed over, not
        // removed.
        const KRN::State* state = machine->getState(Symbol(stateEntry.first));
        if (!state)
            continue;
        Pairs& pairs = m_stateAnimations[state];
        for (const auto& nodeEntry : stateEntry.second) {
            const char* path = nodeEntry.first.c_str();
            if (isExcluded(path))
                continue;
            Node* target = *path ? node->getChildByPath(path) : node;
            if (!target)
                continue;
            // The second bound is needed because an entry may hold fewer lists than there are
            // kinds.
            for (unsigned kind = 0; kind < Animation::KindCount && kind < nodeEntry.second.size(); ++kind) {
                std::vector<Component*> candidates = componentsOf(target, animatorType(kind));
                for (Animation* animation : nodeEntry.second[kind]) {
                    auto taken = candidates.end();
                    // With a single animator its name is not compared, so the animation still
                    // finds it after a rename. With none, begin equals end and the animation is
                    // skipped below.
                    if (candidates.size() <= 1)
                        taken = candidates.begin();
                    else
                        taken = std::find_if(candidates.begin(), candidates.end(), [animation](Component* c) {
                            return Symbol(c->name()) == Symbol(animation->animatorName());
                        });
                    if (taken == candidates.end())
                        continue;
                    // Read before the erase, which makes the iterator invalid.
                    auto* animator = static_cast<NodeAnimator*>(*taken);
                    // Only an animation that follows any state uses up its animator; one for a
                    // particular previous state leaves it for later animations in the list.
                    if (animation->lastState() == any)
                        candidates.erase(taken);
                    pairs.emplace_back(animator, animation);
                }
            }
        }
    }

    Event* changed = the<EventManager>()->getEvent(node, "stateChanged");
    if (changed) {
        changed->connectMethod<AnimationController, &AnimationController::stateChanged>(this);
        the<EventManager>()->addSubscriber(this, changed);
    }
    // Has to come after the pairs are made, because it reaches the animations through them.
    applyAnimationBaseScale();
}

// Makes sure that the animators of n and of the nodes below it each have an animation for this
// state that follows any previous state, adding empty ones to the bundle's index where none
// exists. Recursive; called once for each state from rebuild.
void AnimationController::addEmptyAnimations(Animation* bundle, Symbol state, Node* n)
{
    AnimationManager* manager = animations();
    Node* node = owner();
    if (!manager || !node || !n)
        return;
    // A node named by its handle has another name at every load: an empty
    // animation under that path would be found by no later load, and its
    // names, kept for good, would pile up with every load. Keyframes
    // recorded there could not be read back either.
    for (const Node* p = n; p && p != node; p = p->parent())
        if (p->namedByHandle())
            return;
    const FixedSymbol any = anyState();
    // Only a node with animators gets an entry: the bundle outlives the
    // level, and entries of nodes with nothing to animate were kept with their
    // paths for good.
    FixedSymbol nodePath;
    Animation::KindLists* entry = nullptr;
    for (unsigned kind = 0; kind < Animation::KindCount; ++kind) {
        const std::vector<Component*> animators = componentsOf(n, animatorType(kind));
        if (animators.empty())
            continue;
        if (!entry) {
            const std::string path = relativePath(node, n);
            nodePath = path.empty() ? FixedSymbol() : FixedSymbolize(path.c_str());
            entry = &bundle->index()[FixedSymbol(state)][nodePath];
            if (entry->size() < Animation::KindCount)
                entry->resize(Animation::KindCount);
        }
        // As many animations for any previous state as there are animators counts as complete.
        // With two animators and one such animation, the names are compared and the missing one is
        // added.
        const std::vector<Animation*>& list = (*entry)[kind];
        const auto anyCount =
            std::count_if(list.begin(), list.end(), [any](const Animation* a) { return a->lastState() == any; });
        if (size_t(anyCount) == animators.size())
            continue;
        for (Component* animator : animators) {
            const bool has = std::any_of(list.begin(), list.end(), [&](const Animation* a) {
                return a->lastState() == any && Symbol(a->animatorName()) == animator->name();
            });
            if (has)
                continue;
            Animation::Def def;
            def.scope = bundle->def() ? bundle->def()->scope : FixedSymbol();
            def.type = Animation::Type(kind);
            def.state = FixedSymbol(state);
            def.lastState = any;
            def.nodeName = nodePath;
            def.animatorName = FixedSymbol(animator->name());
            if (Animation* empty = manager->loadBundleAnimation(bundle, &def))
                bundle->addToIndex(empty);
        }
    }
    // A child with its own controller is left out together with everything below it, since that
    // controller builds its own table.
    for (Node* child : n->children())
        if (!child->getComponent<AnimationController>())
            addEmptyAnimations(bundle, state, child);
}

// Converts the keyframes of animators that drive prismatic joints, once: with a base scale of 2 a
// target of 3 becomes 1.5.
void AnimationController::applyAnimationBaseScale()
{
    if (m_animationBaseScale == 1.0f)
        return;
    const float divisor = m_animationBaseScale;
    // A divisor of zero, infinity or NaN would ruin the keyframes, so nothing is divided then; the
    // scale is still reset to 1 below.
    if (divisor != 0.0f && std::isfinite(divisor)) {
        for (const auto& entry : m_stateAnimations)
            for (const NodeAnimationPair& pair : entry.second) {
                NodeAnimator* animator = pair.animator();
                Animation* animation = pair.animation();
                // Animations can be shared by several pairs, and the mark on the animation keeps
                // it from being divided a second time.
                if (!animator || !animation || !animator->drivesPrismaticJoint() || animation->baseScaleApplied())
                    continue;
                for (Animation::Keyframe& k : animation->keyframes())
                    k.setTarget(k.target / divisor);
                animation->setBaseScaleApplied(true);
            }
    }
    // Reset in the component and in its definition, so neither a later rebuild nor a saved
    // definition asks for the conversion again.
    m_animationBaseScale = 1.0f;
    if (Def* saved = static_cast<Def*>(def()))
        saved->animationBaseScale = 1.0f;
}

// Null for an unknown state or one without a table entry. The pointer leads into the table and is
// good only until the next rebuild.
const AnimationController::Pairs* AnimationController::stateAnimations(const char* state) const
{
    AnimationStateMachine* machine = stateMachine();
    const KRN::State* s = machine && machine->machine() ? machine->machine()->getState(state) : nullptr;
    if (!s)
        return nullptr;
    auto it = m_stateAnimations.find(s);
    return it == m_stateAnimations.end() ? nullptr : &it->second;
}

// ---- Playing

void AnimationController::stateChanged(void* payload)
{
    AnimationStateMachine* machine = stateMachine();
    if (!machine || !machine->machine())
        return;
    // The payload is the state that was left; the machine already reports the new one as current.
    redirectStates(static_cast<KRN::State*>(payload), machine->machine()->currentState(), 0);
}

// Chooses which transitions to show for a change of state. Redirects are keyed by source state and
// hold a from/to pair to play instead; the null key is the fallback for sources without a match.
void AnimationController::redirectStates(KRN::State* previous, KRN::State* current, int depth)
{
    auto* animated = dynamic_cast<AnimationState*>(current);
    if (!animated || animated->redirects().empty() || depth > MaxRedirectDepth) {
        playAnimations(previous, current, false);
        return;
    }
    const auto& redirects = animated->redirects();
    if (previous) {
        bool matched = false;
        // The source's parents count as well: a redirect keyed by "move" also applies when the
        // machine comes from a child state of "move". All matches are played, those of the nearest
        // state first.
        for (const KRN::State* s = previous; s; s = s->parent()) {
            auto range = redirects.equal_range(s);
            for (auto it = range.first; it != range.second; ++it) {
                playAnimations(it->second.first, it->second.second, true);
                matched = true;
            }
        }
        if (matched) {
            // Played after the redirects, so the state's own animations are added to the
            // redirected ones.
            playAnimations(previous, current, false);
            return;
        }
    }
    // The fallback stands in for the current state: the animations of its target are played and
    // those of the current state are not. The depth grows with each step, and beyond the limit the
    // state reached is played without following its redirects.
    auto fallback = redirects.find(nullptr);
    if (fallback != redirects.end()) {
        KRN::State* shown = fallback->second.second;
        redirectStates(previous, shown, depth + 1);
        playAnimations(previous, shown, false);
        return;
    }
    playAnimations(previous, current, false);
}

// Starts the animations of one transition. For a redirected transition only those written for a
// particular previous state are considered; a null from lets all of those through.
void AnimationController::playAnimations(KRN::State* from, KRN::State* to, bool redirected)
{
    if (!to)
        return;
    // playFrom lists the states from which this one may be animated, their child states included.
    // Without a previous state nothing is allowed, which also holds for setOverrideAnimation.
    if (auto* animated = dynamic_cast<AnimationState*>(to); animated && !animated->playFrom().empty()) {
        const auto& names = animated->playFrom();
        const bool allowed = from && std::any_of(names.begin(), names.end(),
                                                 [from](Symbol name) { return from->isDerivedFrom(name, true); });
        if (!allowed)
            return;
    }
    const Pairs* pairs = nullptr;
    // A state missing from the table borrows the list of its nearest parent that has one. An empty
    // list counts as found and ends the search.
    for (const KRN::State* s = to; s && !pairs; s = s->parent()) {
        auto it = m_stateAnimations.find(s);
        if (it != m_stateAnimations.end())
            pairs = &it->second;
    }
    if (!pairs)
        return;
    // Copied: a started animation may change the state and rebuild the table.
    const Pairs list = *pairs;
    const FixedSymbol any = anyState();
    NodeAnimator* lastStarted = nullptr;
    for (const NodeAnimationPair& pair : list) {
        NodeAnimator* animator = pair.animator();
        Animation* animation = pair.animation();
        if (!animator || !animation)
            continue;
        // Coming from "run", an ordinary call accepts animations for "any" and for "run", a
        // redirected call only those for "run".
        const bool eligible = animation->lastState() == any
                                  ? !redirected
                                  : (!from || from->isDerivedFrom(Symbol(animation->lastState()), true));
        // When several pairs in a row belong to one animator, the first eligible one wins, so
        // their order in the bundle decides which animation is seen.
        if (!eligible || animator == lastStarted)
            continue;
        animator->playAnimation(animation);
        lastStarted = animator;
    }
}

void AnimationController::setOverrideAnimation(Symbol state)
{
    AnimationStateMachine* machine = stateMachine();
    KRN::State* s = machine && machine->machine() ? machine->machine()->getState(state) : nullptr;
    // The machine's state is not changed, so the next real change of state plays its animations
    // over this one.
    if (s)
        playAnimations(nullptr, s, false);
}

void AnimationController::setPause(bool pause)
{
    Node* node = owner();
    if (!node)
        return;
    std::vector<Component*> animators;
    node->getComponents(&animators, NodeAnimator::_info.type, true, true, true);
    for (Component* c : animators)
        static_cast<NodeAnimator*>(c)->setPause(pause);
}

// ---- Flipping

void AnimationController::flip()
{
    if (Singleton<EditMode>::exists() && the<EditMode>()->mode() == Mode::Animation)
        return;
    // Only sets the goal; update does the turning. From scale 1 the target is -1. A second call
    // before the scale passes zero sets the same target again, one after it turns the creature
    // back.
    m_flipTarget = -m_flipScale;
}

void AnimationController::finishSmoothFlip()
{
    m_flipTarget = 0.0f;
    // m_flipScale changes sign only when zero is passed, so a flip stopped before that falls back
    // to the old facing and one stopped later is completed.
    setFlipTransition(m_flipScale);
}

void AnimationController::setFlip(bool flipped)
{
    // Must come first: the sign of the scale is read below, and a running flip would go on and
    // undo the result.
    finishSmoothFlip();
    Node* node = owner();
    if (!node)
        return;
    const V2f s = node->scale();
    const bool now = s.x < 0.0f || s.y < 0.0f;
    if (now == flipped)
        return;
    // flipNode reverses the node's scale itself, so the remembered facing has to change sign along
    // with it.
    m_flipScale = -m_flipScale;
    startFlip();
}

void AnimationController::update(UpdateStage::Enum)
{
    Node* node = owner();
    if (m_flipTarget == 0.0f || !node || !stateMachine())
        return;
    const float s = m_flipX ? node->scale().x : node->scale().y;
    // From scale 1 with target -1, speed 4 and steps of 0.1 s the scale runs 0.6, 0.2, -0.2, -0.6,
    // -1. The rate grows with the target, so the time taken does not depend on the size of the
    // scale.
    const float next = s + float(the<GameClock>()->dt()) * m_flipSpeed * m_flipTarget;
    // The full scale is put back before mirroring because flipNode reverses whatever scale it
    // finds and handles fixtures and joints at that size. The squeezed scale of this step is set
    // again at the end of the method.
    if ((s < 0.0f && next >= 0.0f) || (s > 0.0f && next <= 0.0f)) {
        // Mirrored at the moment the scale passes zero.
        setFlipTransition(m_flipScale);
        m_flipScale = -m_flipScale;
        startFlip();
    }
    // The direction follows from the sign of the target. An overshoot is cut off by settling on
    // m_flipScale, which has the new sign by then.
    const bool arrived = m_flipTarget < 0.0f ? next <= m_flipTarget : next >= m_flipTarget;
    if (arrived) {
        m_flipTarget = 0.0f;
        setFlipTransition(m_flipScale);
    } else {
        setFlipTransition(next);
    }
}

void AnimationController::setFlipTransition(float scale)
{
    Node* node = owner();
    if (!node)
        return;
    // Children that use the parent's transform are squeezed through it, so only the others get the
    // scale themselves. The lambda receives itself as an argument because it cannot name itself.
    auto apply = [this, scale](Node* n, auto& self) -> void {
        V2f s = n->scale();
        (m_flipX ? s.x : s.y) = scale;
        n->setScale(s);
        for (Node* child : n->children())
            if (!child->useParentTransform())
                self(child, self);
    };
    apply(node, apply);
}

void AnimationController::startFlip()
{
    Node* node = owner();
    if (!node)
        return;
    // Done before the rotation is read, since the mirror line is taken from it.
    if (auto* body = node->getComponent<Box2dBody>())
        body->updateNodeTransformation();
    const float r = node->rotation();
    // The line is the node's own axis that stays fixed: without rotation a flip in x mirrors
    // across (0, 1) and one in y across (1, 0).
    const V2f line = m_flipX ? V2f(-std::sin(r), std::cos(r)) : V2f(std::cos(r), std::sin(r));
    flipNode(node, line);
    the<EventManager>()->emitNodeEvent(node, "flipped", this);
}

// Mirrors n, then its children. Parents must come first, because a bone takes its new angle
// relative to a parent that has already been turned.
void AnimationController::flipNode(Node* n, V2f line)
{
    Node* controllerNode = owner();
    V2f scale = n->scale();
    (m_flipX ? scale.x : scale.y) = -(m_flipX ? scale.x : scale.y);
    n->setScale(scale);

    std::vector<Component*> fixtures;
    n->getComponents(&fixtures, Box2dFixture::_info.type, true, false, true);
    for (Component* c : fixtures)
        static_cast<Box2dFixture*>(c)->flip(m_flipX);

    auto* body = n->getComponent<Box2dBody>();
    if (body && body->body()) {
        body->setAngle(Math<float>::UnwrapRadian(body->angle()));
        // Flipping a joint remakes it, so the joint list is read first.
        std::vector<PoolHandle> joints;
        std::vector<PoolHandle> others;
        // Only handles are collected here. They are resolved again in the loop below, as a joint
        // or body may be gone by the time its turn comes.
        for (b2JointEdge* e = body->body()->GetJointList(); e; e = e->next) {
            Box2dJoint* joint = jointComponent(e->joint);
            Box2dBody* other = bodyComponent(e->other);
            if (joint && other && other->owner()) {
                joints.push_back(joint->handle);
                others.push_back(other->handle);
            }
        }
        const V2f centre = controllerNode->position();
        for (size_t k = 0; k < joints.size(); ++k) {
            auto* joint = static_cast<Box2dJoint*>(ComponentManager::resolveHandle(joints[k]));
            auto* other = static_cast<Box2dBody*>(ComponentManager::resolveHandle(others[k]));
            if (!joint || !other || !joint->owner() || !other->owner())
                continue;
            Node* o = other->owner();
            Node* jointNode = joint->owner();
            // The joint that ties a bone to its parent: the bone is moved to its mirrored place
            // and the body set to match before the joint is flipped, so the joint is remade from
            // the new placement.
            if (jointNode == n && o == n->parent()) {
                body->updateNodeTransformation();
                n->setPosition(reflect(n->position(), centre, line));
                body->setPosition(n->position());
                if (m_flipBoneRotations) {
                    // The same angle taken within half a turn of the parent bone's (flipped
                    // before it): a hinge must not read a whole turn off when the rig faces
                    // about a half turn, or its limits spin the bone round.
                    const float mirrored =
                        Math<float>::UnwrapRadian(2.0f * controllerNode->rotation() - n->rotation());
                    // With the controller at 180 degrees, a bone at 170 mirrors to 190, which
                    // unwraps to -170. Against a parent at 180 the difference of -350 unwraps to
                    // 10, and the bone gets 190 instead of a value one turn away.
                    const float rotation = other->angle() + Math<float>::UnwrapRadian(mirrored - other->angle());
                    n->setRotation(rotation);
                    body->setAngle(rotation);
                }
                joint->flip(m_flipX, true, true, true);
                body->updateNodeTransformation();
            } else if (m_flipExternalJoints && jointNode->parent() != n) {
                // Reached only for joints to other models. A joint that sits on a child of n is
                // left for that child's own call. The other model is moved as a whole, by its
                // connected root.
                Node* root = Box2dUtils::getConnectedRoot(o);
                auto* rootBody = root ? root->getComponent<Box2dBody>() : nullptr;
                if (rootBody) {
                    const V2f mirrored = reflect(root->position(), centre, line);
                    // The move is left to a task so that the other model is not shifted while this
                    // tree is still being mirrored. The body is passed as a handle because it may
                    // be gone when the task runs.
                    PoolHandle task =
                        Task2<void, PoolHandle, V2f>::createTask<AnimationController, &AnimationController::placeModel>(
                            this, rootBody->handle, mirrored);
                    the<TaskManager>()->addTask(0.0f, task, true, false);
                    // Finished tasks are dropped here, or the list that deInit cancels would grow
                    // with each flip.
                    std::erase_if(m_placements,
                                  [](PoolHandle h) { return !the<TaskManager>()->isValid(h); });
                    m_placements.push_back(task);
                }
                joint->flip(m_flipX, n != jointNode, n == jointNode, false);
            }
        }
    }

    // A copy, so the walk does not depend on the node's own list while the children are being
    // flipped. Children that use the parent's transform are already mirrored through it.
    const std::vector<Node*> children = n->children();
    for (Node* child : children)
        if (!child->useParentTransform() && !child->hasAnyTags(DontFlip))
            flipNode(child, line);
}

void AnimationController::placeModel(PoolHandle body, V2f position)
{
    // The body may have been destroyed between the flip and this call; then nothing is moved.
    auto* b = static_cast<Box2dBody*>(ComponentManager::resolveHandle(body));
    if (b && b->owner())
        b->setModelPosition(position);
}

} // namespace KRN
