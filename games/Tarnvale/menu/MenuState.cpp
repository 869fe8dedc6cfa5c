/*
 * Gives menus their common behaviour as states: a panel that slides in and out, a pointer that
 * follows the highlighted option, and the connection to the option list's events. onEnter
 * throttles the input, brings in the panel and schedules an "activate" event; onExit cancels that,
 * sends "deactivate" and takes the panel away. Nodes and actions are kept as handles and resolved
 * at each use instead of being held as pointers. The base onEnter and onExit do not touch the
 * panel's events: derived states call connectPanel and disconnectPanel themselves, or use the
 * "WithFirstOption" pair.
 */
#include "Tarnvale/menu/MenuState.h"

#include "Korrin/Korrin.h"
#include "actions/ActionManager.h"
#include "actions/CoreActions.h"
#include "actions/NodeActions.h"
#include "components/flow/List.h"
#include "components/rendering/FilledPathRenderer.h"
#include "components/rendering/RenderBase2D.h"
#include "components/ui/LocalizedLabel.h"
#include "componentsystem/ComponentRef.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/stateMachine/StateMachine.h"
#include "core/tasks/TaskManager.h"
#include "input/InputManager.h"
#include "platform/window/RenderContext.h"

#include <utility>
#include <vector>

using namespace KRN;

namespace KorrinGames {

namespace {

// Runs a call when reached; the state that made it removes it when it goes.
class MenuCallAction : public Actions::Oneshot {
public:
    explicit MenuCallAction(std::function<void()> call) : m_call(std::move(call)) {}
    void trigger() override { m_call(); }

private:
    std::function<void()> m_call;
};

// A task owning its call: a task killed before it runs (a level unload)
// takes the call with it.
class MenuDeferredTask : public TaskBase {
public:
    explicit MenuDeferredTask(std::function<void()> call) : m_call(std::move(call)) {}
    void complete() override
    {
        if (m_call)
            m_call();
    }

private:
    std::function<void()> m_call;
};

float menuWindowHeight()
{
    return Singleton<RenderContext>::exists() ? float(Singleton<RenderContext>::instance()->windowSize().y) : 0.0f;
}

float menuBoxHeight(Node* node)
{
    const AxisAlignedBox2f& box = node->boundingBox();
    return box.max.y - box.min.y;
}

// Works on the renderers collected from the node and takes effect at once, unlike the fade
// actions; a handle that no longer resolves is skipped.
void menuSetAlpha(Node* node, float alpha)
{
    std::vector<PoolHandle> renderers;
    Actions::collectNodeRenderers(node, &renderers);
    for (PoolHandle h : renderers)
        if (RenderBase2D* r = resolveComponent<RenderBase2D>(h))
            r->setAlpha(alpha);
}

Node* menuFind(const char* name) { return Node::find(FindSymbol(name)); }

} // namespace

// The call runs later, from the task manager, so whatever it captures must still be valid then.
// Capture by value where the caller may be gone.
void scheduleNow(std::function<void()> call)
{
    const PoolHandle task = TaskBase::adopt(new MenuDeferredTask(std::move(call)));
    Singleton<TaskManager>::instance()->addTask(0.0f, task, true, false);
}

MenuState::MenuState(const char* stateName, const char* mainNodeName) : State(stateName)
{
    setMainNode(mainNodeName, false);
}

// The panel's handlers and the delayed activation both hold this object, so they have to go before
// it does. The managers are tested because they may be destroyed earlier.
MenuState::~MenuState()
{
    disconnectPanel();
    if (Singleton<ActionManager>::exists()) {
        Singleton<ActionManager>::instance()->removeAction(m_activation);
        Singleton<ActionManager>::instance()->removeAction(m_pointerAction);
    }
}

// Finds the panel and its pointer at the time of the call; a node that does not exist yet leaves
// its handle empty. The name is kept as well because activate and removeWidgets search by it
// again.
void MenuState::setMainNode(const char* name, bool instant)
{
    m_mainNodeName = (name && *name) ? Symbolize(name) : Symbol();
    m_instant = instant;
    Node* node = m_mainNodeName.empty() ? nullptr : menuFind(name);
    m_mainNode = node ? node->handle : PoolHandle();
    Node* group = node ? node->getChild(Symbolize("knobgroup"), false) : nullptr;
    Node* pointer = group ? group->getChild(Symbolize("pointer"), false) : nullptr;
    m_pointer = pointer ? pointer->handle : PoolHandle();
    m_pointerAction = PoolHandle();
}

Node* MenuState::mainNode() const { return m_mainNode ? Node::get(m_mainNode) : nullptr; }
Node* MenuState::pointer() const { return m_pointer ? Node::get(m_pointer) : nullptr; }

List* MenuState::list() const
{
    Node* panel = mainNode();
    Node* listNode = panel ? panel->getChildByPath("knobgroup.list") : nullptr;
    return listNode ? listNode->getComponent<List>() : nullptr;
}

void MenuState::onEnter()
{
    InputManager* input = Singleton<InputManager>::instance();
    // Kept 0.05 shorter than the input's throttle interval, so an animation ends before the next
    // throttled step: an interval of 0.25 gives 0.2. It must be set before createWidgets, whose
    // fades use it.
    animationDuration = input->throttleInterval() - 0.05f;
    input->setThrottled(true);
    createWidgets();
}

void MenuState::onExit()
{
    removeWidgets();
    State::onExit();
    Singleton<InputManager>::instance()->setThrottled(false);
}

void MenuState::createWidgets()
{
    if (Node* panel = mainNode())
        fadeInNode(panel);
    ActionManager* actions = Singleton<ActionManager>::instance();
    actions->removeAction(m_activation);
    // The action captures this object, so its handle is kept for removeWidgets and the destructor
    // to cancel it. Removing the old one first leaves at most one activation pending.
    m_activation = actions->runRealtimeSequence({new Actions::Delay(0.3f), new MenuCallAction([this] { activate(); })});
}

void MenuState::removeWidgets()
{
    // Cancelled first, so that a menu left within the 0.3 delay does not send "activate" after its
    // "deactivate".
    Singleton<ActionManager>::instance()->removeAction(m_activation);
    m_activation = PoolHandle();
    if (!m_mainNodeName.empty()) {
        EventManager* events = Singleton<EventManager>::instance();
        if (Node* panel = menuFind(m_mainNodeName.c_str()))
            events->emitNodeEvent(panel, "deactivate", this);
        else if (Event* e = events->getEvent(Symbolize("deactivate")))
            e->emit(this);
    }
    if (Node* panel = mainNode())
        fadeOutNode(panel);
}

// A state without a main node name sends nothing. With a name but no such node, the event goes out
// through the general "activate" event instead of the panel's.
void MenuState::activate()
{
    if (m_mainNodeName.empty())
        return;
    EventManager* events = Singleton<EventManager>::instance();
    if (Node* panel = menuFind(m_mainNodeName.c_str()))
        events->emitNodeEvent(panel, "activate", this);
    else if (Event* e = events->getEvent(Symbolize("activate")))
        e->emit(this);
}

void MenuState::fadeInNode(Node* node)
{
    node->setActive(true);
    if (!m_instant) {
        ActionManager* actions = Singleton<ActionManager>::instance();
        if (Node* p = pointer()) {
            menuSetAlpha(p, 0.0f);
            actions->removeAction(m_pointerAction);
            m_pointerAction = actions->runRealtimeAction(new Actions::FadeNodeTo(p, animationDuration, 1.0f));
        }
        // Starts just below the window, taking the node's origin as the middle of both: with a
        // window height of 720 and a box height of 400, y is -200 - 360 = -560, which puts the
        // panel's top edge at -360, the window's bottom.
        node->setPosition(V2f(node->position().x, -0.5f * menuBoxHeight(node) - 0.5f * menuWindowHeight()));
        node->setDirty();
        actions->runRealtimeAction(
            new Actions::EaseIn(new Actions::MoveNodeTo(node, animationDuration, V2f(0.0f, 0.0f)), 2.0f));
    }
    // Sent when the slide starts, not when it ends; an instant panel sends it too.
    Singleton<EventManager>::instance()->emitNodeEvent(node, "fadeIn", this);
}

void MenuState::fadeOutNode(Node* node)
{
    if (m_instant) {
        node->setActive(false);
    } else {
        ActionManager* actions = Singleton<ActionManager>::instance();
        if (Node* p = pointer()) {
            actions->removeAction(m_pointerAction);
            m_pointerAction = actions->runRealtimeAction(new Actions::FadeNodeTo(p, animationDuration, 0.0f));
        }
        // The slide out starts from the resting height 0, wherever the panel stood.
        node->setPosition(V2f(node->position().x, 0.0f));
        node->setDirty();
        const V2f below(0.0f, -0.5f * menuWindowHeight() - 0.5f * menuBoxHeight(node));
        // The node is switched off as the last step of the sequence; doing it earlier would hide
        // the panel before it has left the window.
        actions->runRealtimeSequence(
            {new Actions::EaseIn(new Actions::MoveNodeTo(node, animationDuration, below), 2.0f),
             new Actions::SetNodeActive(node, false)});
    }
    Singleton<EventManager>::instance()->emitNodeEvent(node, "fadeOut", this);
}

// Fades and moves of the pointer share m_pointerAction, so a move replaces whichever was running.
// The pointer's height is read now and kept.
void MenuState::movePointerX(float x)
{
    ActionManager* actions = Singleton<ActionManager>::instance();
    actions->removeAction(m_pointerAction);
    m_pointerAction = PoolHandle();
    // Slightly shorter than the panel's animation: a duration of 0.2 gives a move of 0.17.
    if (Node* p = pointer())
        m_pointerAction = actions->runRealtimeAction(
            new Actions::MoveNodeTo(p, animationDuration - 0.03f, V2f(x, p->position().y)));
}

// The vertical counterpart of movePointerX: x is kept and y moves.
void MenuState::movePointerY(float y)
{
    ActionManager* actions = Singleton<ActionManager>::instance();
    actions->removeAction(m_pointerAction);
    m_pointerAction = PoolHandle();
    if (Node* p = pointer())
        m_pointerAction = actions->runRealtimeAction(
            new Actions::MoveNodeTo(p, animationDuration - 0.03f, V2f(p->position().x, y)));
}

// Opaque at once, without a fade, so the screen is covered by the time a call scheduled afterwards
// runs, as in EditorMenu::choose.
void MenuState::showOverlay()
{
    if (Node* overlay = menuFind("loadingScreen"))
        if (auto* fill = overlay->getComponent<FilledPathRenderer>())
            fill->setAlpha(1.0f);
}

// Slides the bar up from the bottom edge, holds it for the duration and slides it out again. A
// null text shows as an empty one, and without a "popupBar" node nothing happens.
void MenuState::showPopUp(const char* text, float duration)
{
    Node* bar = menuFind("popupBar");
    if (!bar)
        return;
    if (Node* textNode = bar->getChild(Symbolize("text"), false))
        if (auto* label = static_cast<LocalizedLabel*>(
                textNode->getComponentByType(LocalizedLabel::_info.type, false)))
            label->setText(text ? text : "");
    const float h = menuWindowHeight();
    const float barHeight = menuBoxHeight(bar);
    // With a window height of 720 and a bar height of 40 the bar rests at y = 20 - 360 = -340, its
    // lower edge on the window's, and leaves to -360 - 20 = -380, just out of sight.
    Singleton<ActionManager>::instance()->runRealtimeSequence(
        {new Actions::EaseInOut(
             new Actions::MoveNodeTo(bar, animationDuration, V2f(0.0f, 0.5f * barHeight - 0.5f * h)), 2.0f),
         new Actions::Delay(duration),
         new Actions::EaseInOut(
             new Actions::MoveNodeTo(bar, animationDuration, V2f(0.0f, -0.5f * h - 0.5f * barHeight)), 2.0f)});
}

// Repeated calls subscribe only once. Without a panel the flag stays false, so a later call can
// still connect.
void MenuState::connectPanel()
{
    Node* panel = mainNode();
    if (!panel || m_panelConnected)
        return;
    EventManager* events = Singleton<EventManager>::instance();
    if (Event* e = events->getEvent(panel, "selected")) {
        e->connectMethod<MenuState, &MenuState::handleSelected>(this);
        events->addSubscriber(this, e);
    }
    if (Event* e = events->getEvent(panel, "highlighted")) {
        e->connectMethod<MenuState, &MenuState::handleHighlighted>(this);
        events->addSubscriber(this, e);
    }
    m_panelConnected = true;
}

// Does nothing unless connected, so the destructor may call it again after onExit has.
void MenuState::disconnectPanel()
{
    if (!m_panelConnected)
        return;
    m_panelConnected = false;
    if (!Singleton<EventManager>::exists())
        return;
    EventManager* events = Singleton<EventManager>::instance();
    Node* panel = mainNode();
    // The events are looked up through their node; when it is gone, every subscription of this
    // state is dropped instead, including those a derived menu made.
    if (!panel) {
        events->unsubscribeAll(this);
        return;
    }
    for (const char* name : {"selected", "highlighted"})
        if (Event* e = events->findEvent(panel, name)) {
            // Undoes both halves of connectPanel: the method bound to the event and the subscriber
            // entry.
            e->disconnect(this);
            events->removeSubscriber(this, e);
        }
}

void MenuState::enterWithFirstOption()
{
    // The qualified call runs the base version, so a derived onEnter can use this method without
    // calling itself.
    MenuState::onEnter();
    connectPanel();
    if (List* l = list())
        l->activateNotch(0);
}

void MenuState::exitWithFirstOption()
{
    if (List* l = list())
        l->activateNotch(0);
    disconnectPanel();
    MenuState::onExit();
}

int MenuState::highlightedIndex() const
{
    const List* l = list();
    return l ? l->activeNotch : -1;
}

// Moves the pointer along one axis to the highlighted option; without a list, an active option or
// its node it stays where it is.
void MenuState::followHighlight(bool horizontal)
{
    const List* l = list();
    const ListOption* option = l ? l->getActiveNotch() : nullptr;
    Node* node = option ? option->owner() : nullptr;
    if (!node)
        return;
    if (horizontal)
        movePointerX(node->position().x);
    else
        movePointerY(node->position().y);
}

// Returns to the state the machine came from; without a machine or a previous state the menu stays
// open.
void MenuState::back()
{
    if (machine() && machine()->previousState())
        machine()->changeState(machine()->previousState());
}

// Goes to the machine's default state and leaves the pause alone; MainMenu::onSelected lifts that
// itself before closing.
void MenuState::close()
{
    if (machine() && machine()->defaultState())
        machine()->changeState(machine()->defaultState());
}

void MenuState::setPaused(bool paused)
{
    if (Singleton<Korrin>::exists())
        Singleton<Korrin>::instance()->setPaused(paused);
}

} // namespace KorrinGames
