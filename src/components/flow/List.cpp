/*
 * Runs a menu whose options are found below the parent of the list's node and matched by id, not
 * by their place in the vector. Input reaches the list through handlers connected on "activate"
 * and through sticks polled in update(); both end in setNotch, setSliderValue or selectNotch. The
 * list tells its options what happened by events on their nodes, and the options answer with
 * colours, fades, slider text and arrows. Selection, a timed lock and a repeat timer decide when
 * input counts. Options must be collected before a notch is set, since the option count bounds the
 * highlighted id.
 */
#include "components/flow/List.h"

#include "actions/ActionManager.h"
#include "actions/CoreActions.h"
#include "actions/NodeActions.h"
#include "actions/RendererActions.h"
#include "components/rendering/RenderBase2D.h"
#include "components/rendering/SpriteRenderer.h"
#include "components/ui/LocalizedLabel.h"
#include "components/ui/TouchCamera.h"
#include "core/EditMode.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "input/InputManager.h"
#include "platform/window/InputEvents.h"

#include <cmath>
#include <utility>

namespace KRN {

KRN_REGISTER_COMPONENT(ListOption)
KRN_REGISTER_COMPONENT(List)

namespace {

// Runs a function on a component when reached, nothing once it is gone.
class ListComponentCall : public Actions::Oneshot {
public:
    // The function casts the component to a concrete type without checking, so the handle must
    // belong to a component of that type. A plain function pointer takes no captures, which leaves
    // the handle as the single route to the component.
    ListComponentCall(PoolHandle component, void (*call)(Component*)) : m_component(component), m_call(call) {}
    void trigger() override
    {
        if (Component* c = resolveComponent<Component>(m_component))
            m_call(c);
    }

private:
    PoolHandle m_component;
    void (*m_call)(Component*);
};

// Falls back to a fixed default so that lists and options can be set up while no InputManager
// exists.
float listThrottleInterval()
{
    return Singleton<InputManager>::exists() ? Singleton<InputManager>::instance()->throttleInterval()
                                             : InputManager::DefaultThrottleInterval;
}

// Does nothing for a null node or one without a SpriteRenderer, so callers can pass arrows that
// were never found.
void listSetAlpha(Node* node, float alpha)
{
    if (!node)
        return;
    if (auto* sprite = node->getComponent<SpriteRenderer>())
        sprite->setAlpha(alpha);
}

Node* listNodeOf(PoolHandle handle) { return handle ? Node::get(handle) : nullptr; }

} // namespace

// ---- ListOption

void ListOption::declareProperties(ComponentProperties<ListOption>& p)
{
    p.field("id", &ListOption::m_id, &Def::id);
    p.field("highlightColor", &ListOption::highlightColor, &Def::highlightColor);
    p.field("selectedColor", &ListOption::selectedColor, &Def::selectedColor);
    p.field("isSlider", &ListOption::m_isSlider, &Def::isSlider);
    p.field("wrap", &ListOption::m_wrap, &Def::wrap);
    p.field("sliderValue", &ListOption::m_sliderValue, &Def::sliderValue);
}

void ListOption::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::DefApplied) {
        m_enabled = true;
        m_busy = false;
        m_leftArrow = m_rightArrow = PoolHandle();
        // Fades and nudges last a fraction of the input repeat interval. A nudge is two moves of a
        // third each, so with an interval of 0.3 it takes 0.2 and the option is free again before
        // the next stick step.
        m_fadeDuration = listThrottleInterval();
        m_sliderValue = 0;
    } else if (stage == InitStage::Created) {
        Node* node = owner();
        if (!node)
            return;
        m_renderer = handleOf(node->getComponentByType(RenderBase2D::_info.type, true, EmptySymbol, false, true));
        m_label = static_cast<LocalizedLabel*>(
            node->getComponentByType(LocalizedLabel::_info.type, false, EmptySymbol, false, true));
        Node* parent = node->parent();
        m_list = handleOf(parent ? parent->getComponentByType(List::_info.type, true, EmptySymbol, false, true)
                                 : nullptr);
        if (RenderBase2D* r = renderer()) {
            // Read before any event can recolour the renderer, because plainLook, onDisable and
            // unusable arrows all go back to this colour.
            m_originalColor = r->blendColor();
            r->setVisible(true);
        }
        subscribe();
        if (m_isSlider)
            retrieveSliderOptions();
    }
}

void ListOption::deInit()
{
    m_values.clear();
    Component::deInit();
}

RenderBase2D* ListOption::renderer() const { return resolveComponent<RenderBase2D>(m_renderer); }
List* ListOption::list() const { return resolveComponent<List>(m_list); }

void ListOption::subscribe()
{
    EventManager* events = Singleton<EventManager>::instance();
    auto on = [&](const char* name, auto method) {
        if (Event* e = events->getEvent(owner(), name)) {
            // Dropping an earlier connection first keeps a repeated subscribe from calling the
            // handler twice for one event.
            e->disconnect(this);
            method(e);
            events->addSubscriber(this, e);
        }
    };
    on("selected", [this](Event* e) { e->connectMethod<ListOption, &ListOption::onSelected>(this); });
    on("deSelected", [this](Event* e) { e->connectMethod<ListOption, &ListOption::onDeSelected>(this); });
    on("onHighlighted", [this](Event* e) { e->connectMethod<ListOption, &ListOption::onHighlighted>(this); });
    on("onDeHighlighted", [this](Event* e) { e->connectMethod<ListOption, &ListOption::onDeHighlighted>(this); });
    on("disable", [this](Event* e) { e->connectMethod<ListOption, &ListOption::onDisable>(this); });
    on("fadeIn2", [this](Event* e) { e->connectMethod<ListOption, &ListOption::onFadeIn2>(this); });
    on("fadeOut", [this](Event* e) { e->connectMethod<ListOption, &ListOption::onFadeOut>(this); });
    on("left", [this](Event* e) { e->connectMethod<ListOption, &ListOption::onLeft>(this); });
    on("right", [this](Event* e) { e->connectMethod<ListOption, &ListOption::onRight>(this); });
    on("actionComplete", [this](Event* e) { e->connectMethod<ListOption, &ListOption::onActionComplete>(this); });
}

void ListOption::hideArrows()
{
    listSetAlpha(listNodeOf(m_leftArrow), 0.0f);
    listSetAlpha(listNodeOf(m_rightArrow), 0.0f);
}

// Shared end state for deselecting, losing the highlight and "fadeIn2": the original colour and
// invisible arrows. It sets the colour at once and does not pass through runAction, so a busy or
// disabled option is reset too.
void ListOption::plainLook()
{
    if (RenderBase2D* r = renderer())
        r->setBlendColor(m_originalColor);
    hideArrows();
}

void ListOption::onSelected(void*)
{
    if (RenderBase2D* r = renderer())
        r->setBlendColor(selectedColor);
}

// The fade may be refused by runAction, but the arrows are placed and coloured in either case.
void ListOption::onHighlighted(void*)
{
    runAction(new Actions::EaseOut(new Actions::Fade(m_renderer, m_fadeDuration / 3.0f, highlightColor, false), 0.3f));
    adaptSlider();
}

// Changes the look alone: the colour is halved and the arrows vanish, while m_enabled keeps its
// value.
void ListOption::onDisable(void*)
{
    if (RenderBase2D* r = renderer())
        r->setBlendColor(m_originalColor * 0.5f);
    hideArrows();
}

void ListOption::onFadeOut(void*)
{
    m_enabled = true;
    runAction(new Actions::EaseOut(new Actions::FadeAlpha(m_renderer, m_fadeDuration / 3.0f, 0.0f, false), 0.3f));
    hideArrows();
    // The option ends up disabled, so slider changes and actions are refused until
    // setEnabled(true), which unselectNotch calls when the list has selectionStays.
    m_enabled = false;
}

// Takes ownership of the action in every case: it is either deleted here or handed to the
// ActionManager. Callers must not touch it afterwards.
void ListOption::runAction(Actions::ActionBase* action)
{
    const List* owningList = list();
    if (!m_enabled || m_busy || (owningList && owningList->hasSelection())) {
        delete action;
        return;
    }
    // Stays set until the last step of the sequence clears it, so one action runs at a time and
    // setSliderValue ignores steps meanwhile. The clearing step holds a handle, not a pointer, as
    // the option may be gone by then.
    m_busy = true;
    Singleton<ActionManager>::instance()->runRealtimeSequence(
        {action, new ListComponentCall(handle, [](Component* c) { static_cast<ListOption*>(c)->m_busy = false; })});
}

// Returns the current value unchanged when the option is no slider, is disabled or has no values.
// The emptiness check also protects the modulo and the index below.
int32_t ListOption::selectSliderValue(int32_t value)
{
    if (!m_isSlider || !m_enabled || m_values.empty())
        return m_sliderValue;
    const int32_t n = int32_t(m_values.size());
    // With three values, wrapping turns 3 into 0 and any negative value into 2, so -1 and -3 give
    // the same result. Without wrapping, 3 becomes 2 and -1 becomes 0.
    if (m_wrap) {
        if (value < 0)
            value = n - 1;
        value %= n;
    } else {
        value = value < 0 ? 0 : (value > n - 1 ? n - 1 : value);
    }
    m_sliderValue = value;
    if (LocalizedLabel* l = label())
        l->setText(m_values[size_t(value)]);
    // The first sprite renderer on the node, if there is one, shows the frame whose number equals
    // the value; further ones are left alone.
    if (Node* node = owner())
        for (Component* c : node->components())
            if (c->info() && ComponentManager::implements(c->type(), SpriteRendererBase::_info.type, true)) {
                static_cast<SpriteRendererBase*>(c)->setFrame(u32(value));
                break;
            }
    adaptSlider();
    return value;
}

// Events and the nudge depend on the value that was really stored. Stepping from 2 to 3 in an
// unwrapped slider of three values is clamped back to 2, so neither is sent.
void ListOption::setSliderValue(int32_t value)
{
    if (!m_isSlider || !m_enabled || m_busy)
        return;
    const int32_t old = m_sliderValue;
    selectSliderValue(value);
    adaptSlider();
    const List* owningList = list();
    // The arrow moves along the axis that steps sliders, which is across the list: vertical in a
    // horizontal list, horizontal in a vertical one. An option without a list counts as
    // horizontal.
    const bool horizontal = !owningList || owningList->horizontal;
    EventManager* events = Singleton<EventManager>::instance();
    if (m_sliderValue < old) {
        events->emitNodeEvent(owner(), "sliderL", this);
        nudge(listNodeOf(m_leftArrow), horizontal ? V2f(0.0f, -5.0f) : V2f(-5.0f, 0.0f));
    } else if (m_sliderValue > old) {
        events->emitNodeEvent(owner(), "sliderR", this);
        nudge(listNodeOf(m_rightArrow), horizontal ? V2f(0.0f, 5.0f) : V2f(5.0f, 0.0f));
    }
}

void ListOption::nudge(Node* arrow, V2f offset)
{
    if (!arrow)
        return;
    const float step = m_fadeDuration / 3.0f;
    runAction(new Actions::Sequence({new Actions::MoveNodeBy(arrow, step, offset),
                                     new Actions::MoveNodeBy(arrow, step, V2f(0.0f, 0.0f))}));
}

// The label's text doubles as the source of the values: "Low, High" gives "Low" and "High", and
// the label then shows just "Low". A later call splits whatever text the label holds at that time.
void ListOption::retrieveSliderOptions()
{
    m_sliderValue = 0;
    m_values.clear();
    if (LocalizedLabel* l = label()) {
        const std::string& text = l->text();
        size_t start = 0;
        // The bound is inclusive so that an empty piece at the very end is still visited; the next
        // start is then size + 1, which ends the loop. Pieces of only spaces or tabs are dropped,
        // so "a, ,b" gives two values.
        while (start <= text.size()) {
            size_t end = text.find(',', start);
            if (end == std::string::npos)
                end = text.size();
            std::string piece = text.substr(start, end - start);
            const size_t first = piece.find_first_not_of(" \t");
            const size_t last = piece.find_last_not_of(" \t");
            if (first != std::string::npos)
                m_values.push_back(piece.substr(first, last - first + 1));
            start = end + 1;
        }
        if (!m_values.empty())
            l->setText(m_values.front());
    }
    // The arrows are direct children named "left" and "right"; the first of each name is used and
    // either may be missing.
    m_leftArrow = m_rightArrow = PoolHandle();
    if (Node* node = owner())
        for (Node* child : node->children()) {
            if (!m_leftArrow && child->name() == Symbolize("left"))
                m_leftArrow = child->handle;
            else if (!m_rightArrow && child->name() == Symbolize("right"))
                m_rightArrow = child->handle;
        }
    selectSliderValue(0);
}

// Goes straight to the ActionManager and not through runAction, so arrows are recoloured even
// while the option is busy.
void ListOption::fadeArrow(Node* arrow, bool usable)
{
    if (!arrow)
        return;
    Singleton<ActionManager>::instance()->runRealtimeSequence(
        {new Actions::Delay(m_fadeDuration / 6.0f),
         new Actions::FadeNodeTo(arrow, m_fadeDuration / 3.0f, usable ? selectedColor : m_originalColor)});
}

void ListOption::adaptSlider()
{
    Node* left = listNodeOf(m_leftArrow);
    Node* right = listNodeOf(m_rightArrow);
    if (!left && !right)
        return;
    if (LocalizedLabel* l = label()) {
        const V2f s = l->size();
        auto place = [](Node* arrow, float x) {
            arrow->setPosition(V2f(x, arrow->position().y));
            arrow->setDirty();
        };
        auto width = [](Node* arrow) { return arrow->boundingBox().max.x - arrow->boundingBox().min.x; };
        // For a centred label 100 wide and arrows 20 wide, the centres go to -(10 + 50 + 5) = -65
        // and 65. A left-aligned label starts at 0, so they go to -(10 + 5) = -15 and 10 + 100 +
        // 10 = 120. Other alignments leave the arrows where they are.
        if (l->alignment == Geometry::Center) {
            if (left)
                place(left, -(width(left) / 2.0f + s.x / 2.0f + 5.0f));
            if (right)
                place(right, width(right) / 2.0f + s.x / 2.0f + 5.0f);
        } else if (l->alignment == Geometry::Left) {
            if (left)
                place(left, -(width(left) / 2.0f + 5.0f));
            if (right)
                place(right, width(right) / 2.0f + s.x + 10.0f);
        }
    }
    const int32_t n = int32_t(m_values.size());
    // An arrow gets selectedColor while a step that way is possible. At value 2 of three without
    // wrapping, the left arrow gets it and the right one falls back to the original colour.
    fadeArrow(left, m_wrap || m_sliderValue != 0);
    fadeArrow(right, m_wrap || m_sliderValue != n - 1);
}

// ---- List

void List::declareProperties(ComponentProperties<List>& p)
{
    p.field("pressedEvent", &List::pressedEvent, &Def::pressedEvent);
    p.field("releasedEvent", &List::releasedEvent, &Def::releasedEvent);
    p.field("selectedEvent", &List::selectedEvent, &Def::selectedEvent);
    p.field("unselectedEvent", &List::unselectedEvent, &Def::unselectedEvent);
    p.field("playerID", &List::playerID, &Def::playerID);
    p.field("notches", &List::notches, &Def::notches);
    p.field("padding", &List::padding, &Def::padding);
    p.field("offset", &List::offset, &Def::offset);
    p.field("closeOnSelected", &List::closeOnSelected, &Def::closeOnSelected);
    p.field("selectionStays", &List::selectionStays, &Def::selectionStays);
    p.field("autolayout", &List::autolayout, &Def::autolayout);
    p.field("selectable", &List::selectable, &Def::selectable);
    p.field("horizontal", &List::horizontal, &Def::horizontal);
    p.field("wrap", &List::wrap, &Def::wrap);
}

void List::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    if (stage == InitStage::DefApplied) {
        m_locked = false;
        m_hasSelection = false;
        m_pending = V2f(0.0f, 0.0f);
        m_hasPending = false;
        m_repeatTimer = 0.0f;
        activeNotch = 0;
        m_selectedNotch = -1;
        m_pressedOption = -1;
    } else if (stage == InitStage::Created) {
        // The only place where options are gathered, so one added below the parent after this
        // stage is not part of the list.
        collectOptions();
        subscribe();
    } else if (stage == InitStage::LevelStarted) {
        if (autolayout)
            layout();
    }
}

void List::deInit()
{
    // The input events are shared objects that do not belong to this list, so the handlers must be
    // removed before it goes away.
    disconnectInput();
    m_options.clear();
    Component::deInit();
}

float List::throttleInterval() const { return listThrottleInterval(); }

// Searches from the parent of the list's node, since the options sit beside the list. Also
// replaces the configured notches with the number found.
void List::collectOptions()
{
    m_options.clear();
    Node* parent = owner() ? owner()->parent() : nullptr;
    if (parent) {
        std::vector<Component*> found;
        parent->getComponents(&found, ListOption::_info.type, true, true, true);
        for (Component* c : found)
            m_options.emplace_back(static_cast<ListOption*>(c));
    }
    notches = u32(m_options.size());
}

// Skips references whose option no longer resolves. Such entries still count in m_options.size(),
// which setNotch and layout use.
std::vector<ListOption*> List::options() const
{
    std::vector<ListOption*> out;
    for (const auto& ref : m_options)
        if (ListOption* option = ref.get())
            out.push_back(option);
    return out;
}

// Places options by id, so ids are expected to run from 0 to n - 1 whatever order the options were
// found in.
void List::layout()
{
    Node* parent = owner() ? owner()->parent() : nullptr;
    if (!parent)
        return;
    const AxisAlignedBox2f& box = parent->boundingBox();
    const float w = box.max.x - box.min.x;
    const float h = box.max.y - box.min.y;
    const float n = float(m_options.size());
    for (ListOption* option : options()) {
        Node* node = option->owner();
        if (!node)
            continue;
        const float i = float(option->id());
        V2f position;
        // The space inside the padding is cut into n + 1 steps around the parent's centre. With a
        // width of 400, no padding and three options the step is 100 and x is -100, 0 and 100 for
        // ids 0 to 2. In a column of that height y is 100, 0 and -100, so id 0 is on top.
        if (horizontal) {
            const float step = (w - 2.0f * padding.x) / (n + 1.0f);
            position = V2f(w / 2.0f - (n - i) * step - padding.x, padding.y);
        } else {
            const float step = (h - 2.0f * padding.y) / (n + 1.0f);
            position = V2f(padding.x, h / 2.0f - (i + 1.0f) * step - padding.y);
        }
        node->setPosition(V2f(std::round(position.x), std::round(position.y)));
        node->setDirty();
        node->setBoundingBoxDirty(true, true);
    }
}

void List::subscribe()
{
    EventManager* events = Singleton<EventManager>::instance();
    Node* root = owner() ? owner()->root() : nullptr;
    auto on = [&](Node* node, const char* name, auto connect) {
        if (Event* e = events->getEvent(node, name)) {
            e->disconnect(this);
            connect(e);
            events->addSubscriber(this, e);
        }
    };
    on(owner(), "finished", [this](Event* e) { e->connectMethod<List, &List::onFinished>(this); });
    on(root, "activate", [this](Event* e) { e->connectMethod<List, &List::onActivate>(this); });
    on(root, "deactivate", [this](Event* e) { e->connectMethod<List, &List::onDeactivate>(this); });
    // Shares its handler with "deactivate", so "unselect" also turns the input handlers off.
    on(root, "unselect", [this](Event* e) { e->connectMethod<List, &List::onDeactivate>(this); });
    on(root, "select", [this](Event* e) { e->connectMethod<List, &List::onSelect>(this); });
}

void List::emitOnRoot(Symbol event, void* payload)
{
    if (Node* node = owner())
        Singleton<EventManager>::instance()->emitNodeEvent(node->root(), event.c_str(), payload);
}

// The flag keeps a second "activate" from connecting every handler twice.
void List::connectInput()
{
    if (m_inputConnected)
        return;
    InputEvents::OnGamepadButtonPressed.connectMethod<List, &List::onPadPressed>(this);
    InputEvents::OnGamepadButtonReleased.connectMethod<List, &List::onPadReleased>(this);
    InputEvents::OnKeyDown.connectMethod<List, &List::onKeyDown>(this);
    InputEvents::OnMouseDown.connectMethod<List, &List::onPointerDown>(this);
    InputEvents::OnMouseUp.connectMethod<List, &List::onPointerUp>(this);
    m_inputConnected = true;
}

void List::disconnectInput()
{
    InputEvents::OnGamepadButtonPressed.disconnect(this);
    InputEvents::OnGamepadButtonReleased.disconnect(this);
    InputEvents::OnKeyDown.disconnect(this);
    InputEvents::OnMouseDown.disconnect(this);
    InputEvents::OnMouseUp.disconnect(this);
    m_inputConnected = false;
    // A press begun before the input went off must not be completed by a release after it is back
    // on.
    m_pressedOption = -1;
}

void List::onActivate(void*)
{
    connectInput();
    // A delta of 0 sends "onHighlighted" for the current option again and restarts the repeat
    // timer, without "onNewHighlighted".
    setNotch(0);
}

void List::onDeactivate(void*)
{
    unselectNotch();
    disconnectInput();
}

// Moves the highlight by delta and tells the options and the root about it. It does not ask
// canSelect; callers that react to input do so first.
void List::setNotch(int32_t delta)
{
    const int32_t n = int32_t(m_options.size());
    int32_t next = activeNotch + delta;
    // With three options and wrapping, 2 + 1 gives 0 and 0 - 1 gives 2.
    if (wrap && n > 0) {
        if (next < 0)
            next = n - 1;
        next %= n;
    } else if (wrap) {
        // Nothing to wrap around (no division by 0): no highlight, no events.
        activeNotch = -1;
        m_repeatTimer = -throttleInterval();
        return;
    } else {
        // Without wrapping the id is clamped to 0 to n - 1. In an empty list it stays negative,
        // which the key and pad handlers test before selecting.
        next = next > n - 1 ? n - 1 : next;
        next = next < 0 && n > 0 ? 0 : next;
    }
    EventManager* events = Singleton<EventManager>::instance();
    const int32_t old = activeNotch;
    for (ListOption* option : options()) {
        Node* node = option->owner();
        if (option->id() == next) {
            events->emitNodeEvent(node, "onHighlighted", this);
            if (next != old)
                events->emitNodeEvent(node, "onNewHighlighted", this);
        } else if (option->id() == old || option->isSlider()) {
            // Sliders are told on every move, not just when they held the highlight, which keeps
            // their arrows hidden unless they are the highlighted one.
            events->emitNodeEvent(node, "onDeHighlighted", this);
        }
    }
    activeNotch = next;
    // A member holds the id because the event carries its address; a local would be gone if a
    // receiver kept the pointer past this call.
    m_highlightPayload = next;
    emitOnRoot(Symbolize("highlighted"), &m_highlightPayload);
    // Starts below zero and counts up in update(), so sticks are ignored until one full interval
    // of real time has passed.
    m_repeatTimer = -throttleInterval();
}

ListOption* List::getActiveNotch() const
{
    for (ListOption* option : options())
        if (option->id() == activeNotch)
            return option;
    return nullptr;
}

// Turns the node into a delta from the current id. A null node or one that is no option's owner
// changes nothing.
void List::selectNode(Node* node)
{
    for (ListOption* option : options())
        if (node && option->owner() == node)
            setNotch(option->id() - activeNotch);
}

// Gates moving the highlight and stepping sliders by input as well as selecting, so a locked list
// or one with a selection holds still.
bool List::canSelect() const
{
    if (m_locked || m_hasSelection || m_selectedNotch >= 0)
        return false;
    for (ListOption* option : options())
        if (option->id() == activeNotch && !option->enabled())
            return false;
    return true;
}

void List::selectNotch()
{
    if (m_hasSelection)
        return;
    for (ListOption* option : options())
        if (option->id() == activeNotch && option->isSlider()) {
            // In a list that is not selectable, a slider can be stepped but not chosen. Other
            // options are not affected by this setting.
            if (option->sliderValue() != -1 && !selectable)
                return;
            break;
        }
    // Both are set before any event goes out, so handlers already see the selection and a nested
    // selectNotch returns at once.
    m_selectedNotch = activeNotch;
    m_hasSelection = true;
    emitOnRoot(selectedEvent, this);
    EventManager* events = Singleton<EventManager>::instance();
    const std::vector<ListOption*> all = options();
    if (closeOnSelected) {
        for (ListOption* option : all)
            if (option->id() == activeNotch && !option->enabled())
                return;
        for (ListOption* option : all)
            if (option->id() != activeNotch)
                events->emitNodeEvent(option->owner(), "fadeOut", this);
        // Clears the selection again and turns the input off, so such a list ends with
        // "unselected" sent and nothing selected.
        if (!selectionStays)
            onDeactivate(nullptr);
    } else {
        for (ListOption* option : all) {
            if (option->id() == activeNotch) {
                events->emitNodeEvent(option->owner(), "selected", this);
                // A handler of "selected" may disable the option. The list is then not locked, and
                // options later in the order get no "deSelected".
                if (!option->enabled())
                    return;
            } else {
                events->emitNodeEvent(option->owner(), "deSelected", this);
            }
        }
    }
    setLocked(0.5f);
}

// Does nothing without a selection, so "deactivate" on an idle list sends no "unselected". The
// state is cleared before the event for the same reason as it is set first in selectNotch.
void List::unselectNotch()
{
    if (!m_hasSelection)
        return;
    m_selectedNotch = -1;
    m_hasSelection = false;
    emitOnRoot(unselectedEvent, this);
    if (!selectionStays)
        return;
    EventManager* events = Singleton<EventManager>::instance();
    for (ListOption* option : options()) {
        if (!option->enabled()) {
            option->setEnabled(true);
            option->plainLook();
        }
        events->emitNodeEvent(option->owner(), "onDeHighlight", this);
    }
    setLocked(0.5f);
}

// A call during a lock neither extends nor shortens it: locking for 0.5 s, then again 0.3 s later,
// still opens 0.5 s after the first call. "finished" on the list's node opens it early.
void List::setLocked(float seconds)
{
    if (m_locked)
        return;
    m_locked = true;
    Singleton<ActionManager>::instance()->runRealtimeSequence(
        {new Actions::Delay(seconds),
         new ListComponentCall(handle, [](Component* c) { static_cast<List*>(c)->m_locked = false; })});
}

void List::onKeyDown(Key::Code code, bool, bool, bool)
{
    switch (code) {
    case Key::UP: m_pending.y = 1.0f; m_hasPending = true; break;
    case Key::DOWN: m_pending.y = -1.0f; m_hasPending = true; break;
    case Key::RIGHT: m_pending.x = 1.0f; m_hasPending = true; break;
    case Key::LEFT: m_pending.x = -1.0f; m_hasPending = true; break;
    default: break;
    }
    // Return and Space select only in a list open to any player; a list bound to one pad is
    // selected with that pad.
    if (playerID != AnyPlayer || activeNotch < 0 || !canSelect() || !owner() || !owner()->active())
        return;
    if (code == Key::RETURN || code == Key::SPACE)
        selectNotch();
}

void List::onPadPressed(unsigned pad, Joy::Button button)
{
    switch (button) {
    case Joy::DpadUp: m_pending.y = 1.0f; m_hasPending = true; break;
    case Joy::DpadRight: m_pending.x = 1.0f; m_hasPending = true; break;
    case Joy::DpadDown: m_pending.y = -1.0f; m_hasPending = true; break;
    case Joy::DpadLeft: m_pending.x = -1.0f; m_hasPending = true; break;
    default: break;
    }
    if ((playerID != AnyPlayer && playerID != pad) || activeNotch < 0 || !canSelect() || !owner() ||
        !owner()->active())
        return;
    if (button == Joy::Cross)
        selectNotch();
}

// Sent on the list's own node and not on the root, for a release on whichever pad.
void List::onPadReleased(unsigned, Joy::Button button)
{
    if (button == Joy::Cross && owner())
        Singleton<EventManager>::instance()->emitNodeEvent(owner(), releasedEvent.c_str(), this);
}

bool List::takesInput() const { return owner() && owner()->active() && !the<EditMode>()->editorActive(); }

// The step pointer must not be null, as it is written first. Options that are inactive, or whose
// layer has no touch camera, cannot be hit. Where hit margins overlap, the first option in list
// order wins.
ListOption* List::optionAt(unsigned x, unsigned y, int32_t* arrowStep) const
{
    *arrowStep = 0;
    for (ListOption* option : options()) {
        Node* node = option->owner();
        if (!node || !node->active())
            continue;
        const Camera2D* camera = touchCameraFor(uint32_t(node->effectiveLayer()));
        if (!camera)
            continue;
        // Only the highlighted slider shows its arrows, and only it has
        // them placed beside its text as it reads now.
        if (option->isSlider() && option->id() == activeNotch)
            for (const auto& [arrow, step] : {std::pair{option->m_leftArrow, -1}, std::pair{option->m_rightArrow, 1}}) {
                Node* a = listNodeOf(arrow);
                if (a && a->active() && pointerHitsNode(*camera, a, x, y, PointerHitMargin, true)) {
                    *arrowStep = step;
                    return option;
                }
            }
        if (pointerHitsNode(*camera, node, x, y, PointerHitMargin, true))
            return option;
    }
    return nullptr;
}

void List::onPointerDown(unsigned x, unsigned y, Mouse::Button)
{
    // Cleared before anything else, so a press that misses or is refused cannot pair with a later
    // release.
    m_pressedOption = -1;
    int32_t step = 0;
    ListOption* option = takesInput() ? optionAt(x, y, &step) : nullptr;
    if (!option || !canSelect())
        return;
    // An arrow press steps the slider at once and leaves m_pressedOption at -1, so its release
    // selects nothing.
    if (step != 0) {
        setSliderValue(step);
        return;
    }
    if (option->id() != activeNotch)
        setNotch(option->id() - activeNotch);
    m_pressedOption = option->id();
}

// Selects only if press, release and highlight all agree on one option. If a stick moved the
// highlight in between, or the pointer slid onto an arrow, nothing is selected.
void List::onPointerUp(unsigned x, unsigned y, Mouse::Button)
{
    // Taking the stored id and resetting it in one go makes each press good for at most one
    // selection.
    const int32_t pressed = std::exchange(m_pressedOption, -1);
    int32_t step = 0;
    const ListOption* option = takesInput() ? optionAt(x, y, &step) : nullptr;
    if (option && step == 0 && option->id() == pressed && activeNotch == pressed && canSelect())
        selectNotch();
}

void List::update(UpdateStage::Enum)
{
    if (m_repeatTimer > 0.0f) {
        const InputManager* input = Singleton<InputManager>::exists() ? Singleton<InputManager>::instance() : nullptr;
        if (playerID != AnyPlayer) {
            // The pad number indexes a limited set of sticks, so a playerID beyond MaxGamepads is
            // never passed on.
            if (input && playerID < InputManager::MaxGamepads)
                processStick(input->gamepadStickL(playerID));
            if (m_hasPending)
                processStick(m_pending);
            m_pending = V2f(0.0f, 0.0f);
            m_hasPending = false;
        } else if (input) {
            const unsigned count = input->gamepadCount();
            for (unsigned pad = 0; pad < count && pad < InputManager::MaxGamepads; ++pad)
                processStick(input->gamepadStickL(pad));
        }
    }
    // Real time keeps the repeat rate independent of the game clock's scaling.
    m_repeatTimer += float(Singleton<GameClock>::instance()->realDt());
}

void List::processStick(V2f v)
{
    // The length test is a dead zone around the centre, and each axis must then exceed 0.2 by
    // itself. A push of (0.15, 0.15) has length 0.21 but still does nothing.
    if (std::sqrt(v.x * v.x + v.y * v.y) <= 0.2f || !canSelect())
        return;
    // The list's own axis is tested first, so a diagonal push moves the highlight and leaves the
    // slider alone. In a column, up is a positive y and leads to a lower id, matching the layout
    // with id 0 on top.
    if (horizontal) {
        if (v.x > 0.2f)
            setNotch(1);
        else if (v.x < -0.2f)
            setNotch(-1);
        else if (v.y < -0.2f)
            setSliderValue(-1);
        else if (v.y > 0.2f)
            setSliderValue(1);
    } else {
        if (v.y < -0.2f)
            setNotch(1);
        else if (v.y > 0.2f)
            setNotch(-1);
        else if (v.x > 0.2f)
            setSliderValue(1);
        else if (v.x < -0.2f)
            setSliderValue(-1);
    }
}

void List::setSliderValue(int32_t delta)
{
    if (!active())
        return;
    if (ListOption* option = getActiveNotch())
        option->setSliderValue(option->sliderValue() + delta);
    // Sent on the list's node for each step, even if the value was already at its end; the
    // option's own event goes out only on a real change.
    if (owner())
        Singleton<EventManager>::instance()->emitNodeEvent(owner(), delta < 0 ? "sliderL" : "sliderR", this);
    // Restarts the same timer as setNotch, so a held stick steps the slider once per interval.
    m_repeatTimer = -throttleInterval();
}

// Sets the highlighted option's value directly, without slider events or a nudge; -1 means no
// option has the highlighted id.
int32_t List::selectSliderValue(int32_t value)
{
    ListOption* option = getActiveNotch();
    return option ? option->selectSliderValue(value) : -1;
}

int32_t List::sliderValue() const
{
    const ListOption* option = getActiveNotch();
    return option ? option->sliderValue() : -1;
}

} // namespace KRN
