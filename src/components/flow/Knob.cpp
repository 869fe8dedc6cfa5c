/*
 * Runs a pad-driven ring menu in which the knob holds the state and its options animate
 * themselves. At Created the knob gathers the options below its parent node, at SceneLoaded it
 * measures the ring, and fadeIn() places the options and opens the menu. Each frame update() feeds
 * the pad to turn(), which rotates the pointer and picks the active notch; the button handler
 * turns that notch into a selection. The knob talks to the options through node events, and they
 * ask it back through hasSelection() before they queue an animation. The lock and a held selection
 * both stop the pointer.
 */
#include "components/flow/Knob.h"

#include "componentsystem/ComponentRef.h"
#include "components/rendering/RenderBase2D.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "actions/ActionManager.h"
#include "actions/CoreActions.h"
#include "actions/NodeActions.h"
#include "actions/RendererActions.h"
#include "platform/window/InputEvents.h"
#include "input/InputManager.h"

#include <algorithm>
#include <cmath>

namespace KRN {

KRN_REGISTER_COMPONENT(KnobOption)
KRN_REGISTER_COMPONENT(Knob)

namespace {

constexpr float KnobPi = 3.14159265358979f;
const Color4f KnobWhite(1.0f, 1.0f, 1.0f, 1.0f);
const Color4f KnobGrey(0.65f, 0.65f, 0.65f, 1.0f);

// Into -pi..pi.
float knobWrap(float angle)
{
    // fmod keeps the sign of its first operand, so a negative remainder is lifted by a full turn.
    // For example 4.712 becomes 7.854, then 1.571, and returns -1.571; -4.0 becomes -0.858, then
    // 5.425, and returns 2.283.
    angle = std::fmod(angle + KnobPi, 2.0f * KnobPi);
    if (angle < 0.0f)
        angle += 2.0f * KnobPi;
    return angle - KnobPi;
}

float knobLength(V2f v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// The smaller side of the node's world box.
float knobSmallerSide(Node* node)
{
    if (!node)
        return 0.0f;
    const AxisAlignedBox2f& box = node->boundingBox();
    return std::min(box.max.x - box.min.x, box.max.y - box.min.y);
}

RenderBase2D* knobRendererOf(Node* node)
{
    // The static_cast relies on the lookup being made by RenderBase2D's own type.
    return node ? static_cast<RenderBase2D*>(node->getComponentByType(RenderBase2D::_info.type, true)) : nullptr;
}

} // namespace

// ---- KnobOption

void KnobOption::declareProperties(ComponentProperties<KnobOption>& p)
{
    p.field("id", &KnobOption::m_id, &Def::id);
}

void KnobOption::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_queue = nullptr;
        m_queueHandle = PoolHandle();
    } else if (stage == InitStage::DefApplied) {
        m_enabled = true;
        m_homePosition = V2f(0.0f, 0.0f);
    } else if (stage == InitStage::Created) {
        Node* node = owner();
        if (!node)
            return;
        m_renderer = handleOf(knobRendererOf(node));
        if (RenderBase2D* r = renderer()) {
            // The option starts visible but with alpha 0, because its fades work on the blend
            // colour and would show nothing on a hidden renderer.
            r->setBlendColor(Color4f(1.0f, 1.0f, 1.0f, 0.0f));
            r->setVisible(true);
        }
        Node* parent = node->parent();
        // The knob is not an ancestor of the option, so the search starts at the option's parent.
        // Only a handle is kept, which knob() resolves on each use.
        m_knob = handleOf(parent ? parent->getComponentByType(Knob::_info.type, true, EmptySymbol, false, true)
                                 : nullptr);
        subscribe();
    }
}

void KnobOption::deInit()
{
    // m_queue is a bare pointer to an action the manager runs and may already have dropped. It is
    // only compared here, and the queue is removed only if the handle still leads to that same
    // action.
    if (Singleton<ActionManager>::exists() && m_queue &&
        the<ActionManager>()->getAction(m_queueHandle) == m_queue)
        the<ActionManager>()->removeAction(m_queueHandle);
    m_queue = nullptr;
    m_queueHandle = PoolHandle();
    Singleton<EventManager>::instance()->unsubscribeAll(this);
    Component::deInit();
}

RenderBase2D* KnobOption::renderer() const { return resolveComponent<RenderBase2D>(m_renderer); }
Knob* KnobOption::knob() const { return resolveComponent<Knob>(m_knob); }

void KnobOption::subscribe()
{
    EventManager* events = Singleton<EventManager>::instance();
    Node* node = owner();
    // Disconnecting before connecting keeps a repeated subscribe() from leaving a handler
    // connected twice; addSubscriber records the link that unsubscribeAll() in deInit() undoes.
    auto on = [&](Node* scope, const char* name, auto connect) {
        if (Event* e = events->getEvent(scope, name)) {
            e->disconnect(this);
            connect(e);
            events->addSubscriber(this, e);
        }
    };
    Node* root = node->root();
    on(root, "selected", [this](Event* e) { e->connectMethod<KnobOption, &KnobOption::onSelected>(this); });
    on(root, "deSelected", [this](Event* e) { e->connectMethod<KnobOption, &KnobOption::onDeSelected>(this); });
    on(node, "onHighlighted", [this](Event* e) { e->connectMethod<KnobOption, &KnobOption::onHighlighted>(this); });
    on(node, "onDeHighlighted",
       [this](Event* e) { e->connectMethod<KnobOption, &KnobOption::onDeHighlighted>(this); });
    on(node, "disable", [this](Event* e) { e->connectMethod<KnobOption, &KnobOption::onDisable>(this); });
    on(node, "fadeIn", [this](Event* e) { e->connectMethod<KnobOption, &KnobOption::onFadeIn>(this); });
    on(node, "fadeOut", [this](Event* e) { e->connectMethod<KnobOption, &KnobOption::onFadeOut>(this); });
    on(node, "moveToCenter", [this](Event* e) { e->connectMethod<KnobOption, &KnobOption::onMoveToCenter>(this); });
    on(node, "moveBack", [this](Event* e) { e->connectMethod<KnobOption, &KnobOption::onMoveBack>(this); });
    on(node, "actionComplete",
       [this](Event* e) { e->connectMethod<KnobOption, &KnobOption::onActionComplete>(this); });
}

void KnobOption::setColour(const Color4f& colour)
{
    if (RenderBase2D* r = renderer())
        r->setBlendColor(colour);
}

// Enabling shows the option grey at once, while disabling goes through fadeAway(), which clears
// the flag itself. A call that does not change the state leaves the colour alone.
void KnobOption::setEnabled(bool enabled)
{
    if (enabled && !m_enabled) {
        m_enabled = true;
        setColour(KnobGrey);
    } else if (!enabled && m_enabled) {
        onDisable(nullptr);
    }
}

void KnobOption::runAction(Actions::FiniteTimeAction* action)
{
    const Knob* k = knob();
    // The method takes ownership in either case: callers hand over a new action and must not touch
    // it afterwards, since a refused one is deleted here.
    if (!m_enabled || (k && k->hasSelection())) {
        delete action;
        return;
    }
    // The order of the conditions below matters: isDone() is called on m_queue only after the
    // handle has shown that the manager still has it.
    ActionManager* actions = the<ActionManager>();
    // A queue that ran out is done with: the next animation starts a new one.
    if (!m_queue || actions->getAction(m_queueHandle) != m_queue || m_queue->isDone()) {
        m_queue = new Actions::Queue();
        m_queueHandle = actions->runAction(m_queue);
    }
    m_queue->append(action);
}

Actions::FiniteTimeAction* KnobOption::fadeTo(const Color4f& colour, float duration, float rate) const
{
    return new Actions::EaseOut(new Actions::Fade(m_renderer, duration, colour, false), rate);
}

void KnobOption::moveTo(V2f target)
{
    // Move and fade go in as one entry, so the next queued animation waits for both.
    runAction(new Actions::Parallel(
        {new Actions::EaseOut(new Actions::MoveNodeTo(owner(), 0.25f, false, target), 1.2f),
         fadeTo(KnobWhite, 0.25f, 0.5f)}));
}

void KnobOption::fadeAway(const Color4f& colour)
{
    // runAction() deletes what a disabled option is given, so the flag is raised just for this
    // call and the option always ends up disabled. If the knob already holds a selection the fade
    // is still dropped, but the option is disabled all the same.
    m_enabled = true;
    runAction(new Actions::EaseInOut(new Actions::Fade(m_renderer, 0.1f, colour, false), 1.0f));
    m_enabled = false;
}

void KnobOption::onSelected(void*) { runAction(fadeTo(KnobWhite, 0.25f, 0.3f)); }
void KnobOption::onDeSelected(void*) { runAction(fadeTo(KnobGrey, 0.25f, 0.3f)); }
// Unlike the two handlers above, this pair writes the colour directly and bypasses runAction(), so
// it also takes effect on a disabled option or while a selection is held.
void KnobOption::onHighlighted(void*) { setColour(KnobWhite); }
void KnobOption::onDeHighlighted(void*) { setColour(KnobGrey); }

void KnobOption::onFadeIn(void*)
{
    runAction(new Actions::EaseInOut(new Actions::Fade(m_renderer, 0.3f, KnobGrey, false), 1.0f));
}

// ---- Knob

void Knob::declareProperties(ComponentProperties<Knob>& p)
{
    p.field("pressedEvent", &Knob::pressedEvent, &Def::pressedEvent);
    p.field("releasedEvent", &Knob::releasedEvent, &Def::releasedEvent);
    p.field("selectedEvent", &Knob::selectedEvent, &Def::selectedEvent);
    p.field("unselectedEvent", &Knob::unselectedEvent, &Def::unselectedEvent);
    p.field("playerID", &Knob::playerID, &Def::playerID);
    p.field("notches", &Knob::notches, &Def::notches);
    p.field("padding", &Knob::padding, &Def::padding);
    p.field("closeOnSelected", &Knob::closeOnSelected, &Def::closeOnSelected);
    p.field("selectionStays", &Knob::selectionStays, &Def::selectionStays);
}

void Knob::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_connected = false;
    } else if (stage == InitStage::DefApplied) {
        m_locked = false;
        m_hasSelection = false;
        m_activeNotch = -1;
        m_selectedNotch = -1;
        m_ringSize = 0.0f;
        // The pad events are shared by all knobs and outlive this one. The flag keeps the knob
        // connected once if this stage runs again, and tells deInit() whether there is something
        // to disconnect.
        if (!m_connected) {
            m_connected = true;
            InputEvents::OnGamepadButtonPressed.connectMethod<Knob, &Knob::onGamepadButtonPressed>(this);
            InputEvents::OnGamepadButtonReleased.connectMethod<Knob, &Knob::onGamepadButtonReleased>(this);
        }
    } else if (stage == InitStage::Created) {
        Node* node = owner();
        m_renderer = handleOf(knobRendererOf(node));
        if (RenderBase2D* r = renderer())
            r->setVisible(false);
        Node* menu = menuNode();
        Node* ring = menu ? menu->getChild(Symbolize("ring"), false) : nullptr;
        m_ring = ring ? ring->handle : PoolHandle();
        collectOptions();
        EventManager* events = Singleton<EventManager>::instance();
        // This is the delayed event that setLocked() sends; its handler clears m_locked. Without
        // the subscription the first lock would never end.
        if (Event* e = events->getEvent(node, "finished")) {
            e->disconnect(this);
            e->connectMethod<Knob, &Knob::onFinished>(this);
            events->addSubscriber(this, e);
        }
        if (Event* e = events->getEvent(node, "fadeIn")) {
            e->disconnect(this);
            e->connectMethod<Knob, &Knob::onFadeIn>(this);
            events->addSubscriber(this, e);
        }
    } else if (stage == InitStage::SceneLoaded) {
        // Until this stage m_ringSize is 0, so an earlier fadeIn() would scale the ring and the
        // pointer down to nothing.
        m_ringSize = knobSmallerSide(menuNode());
    }
}

void Knob::deInit()
{
    if (m_connected) {
        m_connected = false;
        InputEvents::OnGamepadButtonPressed.disconnect(this);
        InputEvents::OnGamepadButtonReleased.disconnect(this);
    }
    Singleton<EventManager>::instance()->unsubscribeAll(this);
    m_options.clear();
    Component::deInit();
}

Node* Knob::menuNode() const { return owner() ? owner()->parent() : nullptr; }
Node* Knob::ringNode() const { return m_ring ? Node::get(m_ring) : nullptr; }
RenderBase2D* Knob::renderer() const { return resolveComponent<RenderBase2D>(m_renderer); }

Node* Knob::labelNode() const
{
    Node* menu = menuNode();
    return menu ? menu->getChild(Symbolize("label"), false) : nullptr;
}

void Knob::collectOptions()
{
    m_options.clear();
    if (Node* menu = menuNode()) {
        std::vector<Component*> found;
        menu->getComponents(&found, KnobOption::_info.type, true, true, true);
        for (Component* c : found)
            m_options.push_back(c->handle);
    }
    // The count found replaces the value from the Def. Angles are computed from id and notches, so
    // the options need the ids 0 to notches - 1, each used once. The count is not lowered when an
    // option goes away later; options() merely skips its dead handle.
    notches = u32(m_options.size());
}

std::vector<KnobOption*> Knob::options() const
{
    std::vector<KnobOption*> out;
    for (PoolHandle h : m_options)
        if (KnobOption* option = resolveComponent<KnobOption>(h))
            out.push_back(option);
    return out;
}

void Knob::emitOn(Node* node, const char* event, void* payload)
{
    if (node)
        Singleton<EventManager>::instance()->emitNodeEvent(node, event, payload);
}

void Knob::emitOnRoot(Symbol event, void* payload)
{
    if (Node* node = owner())
        emitOn(node->root(), event.c_str(), payload);
}

// These actions start at once, beside whatever else is running, and no handle is kept, so the knob
// cannot cancel them later.
void Knob::run(Actions::FiniteTimeAction* action) { the<ActionManager>()->runAction(action); }

void Knob::scaleTo(Node* node, float size, float duration)
{
    if (node)
        run(new Actions::EaseInOut(new Actions::ScaleNodeTo(node, duration, false, V2f(size, size)), 1.0f));
}

void Knob::update(UpdateStage::Enum)
{
    if (playerID == AnyPlayer || m_locked || m_hasSelection || m_selectedNotch >= 0)
        return;
    V2f stick(0.0f, 0.0f), dpad(0.0f, 0.0f);
    // For a player number beyond the supported pads both inputs stay zero, and turn() treats that
    // like a stick at rest.
    if (Singleton<InputManager>::exists() && playerID < InputManager::MaxGamepads) {
        const InputManager* input = Singleton<InputManager>::instance();
        stick = input->gamepadStickL(playerID);
        dpad = input->gamepadDPad(playerID);
    }
    turn(stick, dpad, float(the<GameClock>()->dt()));
}

void Knob::turn(V2f v, V2f dpad, float dt)
{
    // Without options there is nothing to point at (and no angle per notch).
    if (notches == 0 || m_options.empty())
        return;
    float threshold = 0.5f;
    // The d-pad takes over only while the stick is within 0.5 of its centre, and it brings its own
    // lower threshold.
    if (knobLength(v) <= 0.5f && knobLength(dpad) >= 0.2f) {
        v = dpad;
        threshold = 0.2f;
    }
    // Zero is up and angles grow counter-clockwise: (0, 1) gives 0 and (1, 0) gives -pi/2. With
    // the input at rest the active notch's own angle is used, so the pointer settles on it. Before
    // the first choice there is no such notch, and (0, 0) gives 0, which picks id 0.
    float angle = -std::atan2(v.x, v.y);
    if (knobLength(v) < threshold && m_activeNotch != -1)
        angle = 2.0f * KnobPi - float(m_activeNotch) * 2.0f * KnobPi / float(notches);
    getClosestNotch(angle);
    Node* node = owner();
    // At dt = 1/60 the limit is 0.18 rad. A negative dt must become 0, since std::clamp needs its
    // lower bound not to exceed the upper one.
    const float most = TurnSpeed * std::max(dt, 0.0f);
    // Wrapping the difference takes the short way round: from 3.0 to -3.0 it is 0.283 instead of
    // -6.0, cut to 0.18 in a frame of 1/60 s.
    const float step = std::clamp(knobWrap(angle - node->rotation()), -most, most);
    node->setRotation(node->rotation() + step);
    node->setDirty();
    node->setBoundingBoxDirty(true, true);
}

int32_t Knob::getClosestNotch(float angle)
{
    int32_t winner = 0;
    float best = 999.0f;
    for (u32 i = 0; i < notches; ++i) {
        // Notch i lies i steps clockwise from the top. With 4 notches and angle -1.2 the distances
        // are 1.2, 0.371, 1.942 and 2.771, so id 1 wins.
        const float distance = std::fabs(knobWrap(2.0f * KnobPi - float(i) * 2.0f * KnobPi / float(notches) - angle));
        // Within rounding of the best counts as a tie, which the lower id keeps.
        if (distance < best - 1e-5f) {
            best = distance;
            winner = int32_t(i);
        }
    }
    // Events go out only when the winner changes; otherwise a held stick would queue the same
    // animation every frame. "moveBack" highlights the winner by fading it to white as it moves to
    // its home position.
    if (winner != m_activeNotch)
        for (KnobOption* option : options())
            emitOn(option->owner(), option->id() == winner ? "moveBack" : "onDeHighlighted", this);
    m_activeNotch = winner;
    return winner;
}

void Knob::layoutOptions()
{
    const float n = float(notches);
    if (notches == 0)
        return;
    for (KnobOption* option : options()) {
        Node* node = option->owner();
        // Degrees to radians, clockwise by id. With 4 options, id 1 gets 270 degrees, where the
        // sine is -1 and the cosine 0, so its target is (r, 0), to the right.
        const float angle = (360.0f - float(option->id()) * (360.0f / n)) * 0.017453292f;
        const AxisAlignedBox2f& box = node->boundingBox();
        // The option's height and the padding keep it inside the ring: a ring size of 400, a
        // height of 50 and a padding of 20 give a radius of 130.
        const float r = m_ringSize / 2.0f - (box.max.y - box.min.y) - padding;
        const V2f target(-std::sin(angle) * r, std::cos(angle) * r);
        // Stored before the move starts, so that a later "moveBack" already has the final place to
        // go to.
        option->setHomePosition(target);
        run(new Actions::EaseInOut(new Actions::MoveNodeTo(node, 1.0f, false, target), 1.0f));
    }
}

void Knob::fadeIn(void*)
{
    layoutOptions();
    scaleTo(ringNode(), m_ringSize / 3.0f, 1.0f);
    scaleTo(owner(), m_ringSize / 3.0f, 1.0f);
    if (RenderBase2D* r = renderer())
        r->setVisible(true);
    if (Node* label = labelNode())
        run(new Actions::EaseInOut(new Actions::MoveNodeTo(label, 0.2f, false, V2f(0.0f, 0.0f)), 1.0f));
    // As long as the slowest opening animation, so the pointer stays still until the options have
    // arrived.
    setLocked(1.0f);
}

void Knob::fadeOut(void*)
{
    if (Node* ring = ringNode())
        run(new Actions::EaseIn(new Actions::ScaleNodeTo(ring, 0.3f, false, V2f(0.0f, 0.0f)), 1.2f));
    if (Node* label = labelNode())
        run(new Actions::EaseInOut(new Actions::FadeOutNode(label, 0.2f), 1.0f));
    if (RenderBase2D* r = renderer())
        r->setVisible(false);
    // The options are not touched here; the button handler sends them away through their own
    // "fadeOut" event.
    setLocked(1.0f);
}

void Knob::setLocked(float seconds)
{
    // A call during a lock neither extends nor shortens it. When a selection closes the menu,
    // fadeOut() locks for 1 second and the 0.5 seconds asked for afterwards have no effect.
    if (m_locked)
        return;
    m_locked = true;
    Singleton<EventManager>::instance()->emitEventIn(owner(), "finished", nullptr, seconds);
}

bool Knob::canSelect() const
{
    if (m_locked || m_hasSelection || m_selectedNotch >= 0)
        return false;
    // A disabled option under the pointer blocks the selection. That a notch is active at all is
    // not tested here; the button handler turns away a negative one first.
    for (KnobOption* option : options())
        if (option->id() == m_activeNotch && !option->enabled())
            return false;
    return true;
}

void Knob::selectNotch()
{
    if (m_hasSelection)
        return;
    // The state is set before the event goes out, so a listener that asks the knob sees the new
    // selection. Neither the lock nor a disabled option is considered here; that is up to
    // canSelect().
    m_selectedNotch = m_activeNotch;
    m_hasSelection = true;
    emitOnRoot(selectedEvent, this);
}

void Knob::unselectNotch()
{
    if (!m_hasSelection)
        return;
    m_selectedNotch = -1;
    m_hasSelection = false;
    emitOnRoot(unselectedEvent, this);
}

void Knob::animateKnobSelection()
{
    for (KnobOption* option : options()) {
        if (option->id() != m_activeNotch) {
            emitOn(option->owner(), "fadeOut", this);
        } else {
            emitOn(option->owner(), "moveToCenter", this);
            scaleTo(ringNode(), knobSmallerSide(menuNode()) / 1.5f, 0.4f);
        }
    }
    if (RenderBase2D* r = renderer())
        r->setVisible(false);
}

void Knob::onGamepadButtonPressed(unsigned pad, Joy::Button button)
{
    Node* node = owner();
    if (pad != playerID || m_activeNotch < 0 || !node || !node->active())
        return;
    if (button == Joy::Cross) {
        if (!canSelect())
            return;
        // Must come before selectNotch(): once the selection is held, runAction() deletes the
        // options' animations instead of queueing them.
        animateKnobSelection();
        selectNotch();
        if (closeOnSelected) {
            for (KnobOption* option : options())
                if (option->id() != m_activeNotch)
                    emitOn(option->owner(), "fadeOut", this);
            if (!selectionStays)
                fadeOut(nullptr);
        } else {
            for (KnobOption* option : options())
                emitOn(option->owner()->root(), option->id() == m_activeNotch ? "selected" : "deSelected", this);
        }
        emitOn(node, pressedEvent.c_str(), this);
        setLocked(0.5f);
    } else if (button == Joy::Circle) {
        // Only a staying selection in a menu that remains open is taken back by the button; in
        // other setups the caller uses unselectNotch().
        if (!m_hasSelection || closeOnSelected || !selectionStays)
            return;
        if (renderer())
            run(new Actions::EaseOut(new Actions::Fade(m_renderer, 0.25f, KnobWhite, false), 0.8f));
        // Back to the size the opening gave them.
        scaleTo(ringNode(), m_ringSize / 3.0f, 0.4f);
        scaleTo(node, m_ringSize / 3.0f, 0.4f);
        for (KnobOption* option : options()) {
            // The options not chosen were left disabled by their "fadeOut". This works while the
            // selection is still held because setEnabled(true) sets the colour without
            // runAction().
            option->setEnabled(true);
            emitOn(option->owner(), option->id() == m_activeNotch ? "onHighlight" : "onDeHighlight", this);
        }
        if (Node* label = labelNode())
            run(new Actions::EaseInOut(new Actions::MoveNodeTo(label, 0.5f, false, V2f(0.0f, 0.0f)), 1.0f));
        if (RenderBase2D* r = renderer())
            r->setVisible(true);
        unselectNotch();
        setLocked(0.5f);
    }
}

void Knob::onGamepadButtonReleased(unsigned, Joy::Button button)
{
    // Sent even when the press before it was turned away, so a released event does not imply an
    // earlier pressed one.
    if (button == Joy::Cross && owner())
        emitOn(owner(), releasedEvent.c_str(), this);
}

} // namespace KRN
